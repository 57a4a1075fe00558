/*
 * Shows, reads and writes one drive parameter at a time. selectParam loads the parameter's record
 * from the device model and sets the target register and format code, readCurrent queues a read of
 * that register, and the reply comes back through the scheduler's window handlers to onReply,
 * which fills the value box. onWrite sends the box's text, and onWriteOutcome handles the drive's
 * answer. showFor borrows the scheduler's handlers and release gives them back, so both ways of
 * closing go through release.
 */
#include "OperationPanel.h"

#include "AppWindows.h"
#include "Bus.h"
#include "CommandNotices.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "Frames.h"
#include "ParamDb.h"
#include "ParamValues.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "WindowHost.h"
#include "WriteJournal.h"

#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// Milliseconds between two reads while the timer runs; it runs until the value box changes.
constexpr int kRereadMs = 2000;

QLabel* namedLabel(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

OperationPanel::OperationPanel(WindowHost* host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("UpdateParamF"));
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(kRereadMs);
    connect(&m_timer, &QTimer::timeout, this, &OperationPanel::onReadTick);
    buildLayout();
    // Has to follow buildLayout, which creates the widgets that get their texts here.
    applyLanguage();
}

void OperationPanel::buildLayout() {
    QFont big = font();
    big.setBold(true);
    big.setPointSize(16);

    m_functionLabel = namedLabel("Label1", this);
    m_functionLabel->setFont(big);
    m_functionEdit = new QLineEdit(this);
    m_functionEdit->setObjectName(QStringLiteral("Ed_Input"));
    m_functionEdit->setFont(big);
    // The limit also cuts texts set by code, so a function number of more than eight characters
    // would not survive setText.
    m_functionEdit->setMaxLength(8);
    m_previousButton = new QPushButton(QStringLiteral("<<<"), this);
    m_previousButton->setObjectName(QStringLiteral("Button1"));
    m_nextButton = new QPushButton(QStringLiteral(">>>"), this);
    m_nextButton->setObjectName(QStringLiteral("Button3"));

    m_valueLabel = namedLabel("Label2", this);
    m_accessMarker = namedLabel("Lab_Read", this);
    QFont marker = font();
    marker.setBold(true);
    marker.setPointSize(13);
    m_accessMarker->setFont(marker);
    // Reserves the width of one marker plus 4 pixels, so the value box keeps its place when the
    // marker is empty.
    m_accessMarker->setMinimumWidth(QFontMetrics(marker).horizontalAdvance(QStringLiteral("●")) + 4);
    m_valueEdit = new QLineEdit(this);
    m_valueEdit->setObjectName(QStringLiteral("Ed_Val"));
    m_unitLabel = namedLabel("Lab_Unit", this);
    m_unitLabel->setMinimumWidth(40);
    m_writeButton = new QPushButton(this);
    m_writeButton->setObjectName(QStringLiteral("Bt_Update"));

    m_maxLabel = namedLabel("Label3", this);
    m_maxEdit = new QLineEdit(this);
    m_maxEdit->setObjectName(QStringLiteral("Ed_Max"));
    m_maxEdit->setReadOnly(true);
    m_minLabel = namedLabel("Label4", this);
    m_minEdit = new QLineEdit(this);
    m_minEdit->setObjectName(QStringLiteral("Ed_Min"));
    m_minEdit->setReadOnly(true);
    m_editDatabaseButton = new QPushButton(this);
    m_editDatabaseButton->setObjectName(QStringLiteral("Button2"));

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("Memo1"));
    m_description->setReadOnly(true);
    QFont memo = font();
    memo.setPointSize(11);
    m_description->setFont(memo);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("SBar1"));
    status->setSizeGripEnabled(false);
    m_nameStatus = new QLabel(status);
    m_nameStatus->setMinimumWidth(260);
    m_defaultStatus = new QLabel(status);
    m_defaultStatus->setMinimumWidth(150);
    m_writeStatus = new QLabel(status);
    m_writeStatus->setObjectName(QStringLiteral("Lab_WriteState"));
    status->addWidget(m_nameStatus, 1);
    status->addWidget(m_defaultStatus);
    status->addWidget(m_writeStatus);

    auto* grid = new QGridLayout;
    grid->addWidget(m_functionLabel, 0, 0);
    auto* fnRow = new QHBoxLayout;
    fnRow->addWidget(m_functionEdit, 1);
    fnRow->addWidget(m_previousButton);
    fnRow->addWidget(m_nextButton);
    grid->addLayout(fnRow, 0, 1, 1, 3);
    grid->addWidget(m_valueLabel, 1, 0);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(m_accessMarker);
    valueRow->addWidget(m_valueEdit, 1);
    valueRow->addWidget(m_unitLabel);
    valueRow->addWidget(m_writeButton);
    grid->addLayout(valueRow, 1, 1, 1, 3);
    grid->addWidget(m_maxLabel, 2, 0);
    grid->addWidget(m_maxEdit, 2, 1);
    grid->addWidget(m_minLabel, 2, 2);
    grid->addWidget(m_minEdit, 2, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_editDatabaseButton);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    outer->addWidget(m_description, 1);
    outer->addWidget(status);
    resize(520, 380);

    connect(m_previousButton, &QPushButton::clicked, this, &OperationPanel::onPrevious);
    connect(m_nextButton, &QPushButton::clicked, this, &OperationPanel::onNext);
    connect(m_functionEdit, &QLineEdit::returnPressed, this, &OperationPanel::onFunctionEntered);
    connect(m_writeButton, &QPushButton::clicked, this, &OperationPanel::onWrite);
    connect(m_editDatabaseButton, &QPushButton::clicked, this, &OperationPanel::onEditDatabase);
    // Return writes only if each character could belong to a number, date or ratio: "-12.5" goes
    // to onWrite, "12a" is ignored. The write button has no such filter and leaves the judgement
    // to planWrite.
    connect(m_valueEdit, &QLineEdit::returnPressed, this, [this] {
        static const QString allowed = QStringLiteral("0123456789-./");
        for (const QChar c : m_valueEdit->text())
            if (!allowed.contains(c)) return;
        onWrite();
    });
    // Any change of the value, typed or read back, ends the re-reading.
    connect(m_valueEdit, &QLineEdit::textChanged, &m_timer, &QTimer::stop);
    // Push buttons in a QDialog are auto-default unless told otherwise. Left that way, Return in
    // the function or value box would also click one of them, on top of the returnPressed handler.
    m_writeButton->setAutoDefault(false);
    m_previousButton->setAutoDefault(false);
    m_nextButton->setAutoDefault(false);
    m_editDatabaseButton->setAutoDefault(false);
}

void OperationPanel::applyLanguage() {
    m_functionLabel->setText(tr("F.Code"));
    m_valueLabel->setText(tr("param value"));
    m_writeButton->setText(tr("modifiable"));
    m_maxLabel->setText(tr("Max: "));
    m_minLabel->setText(tr("Min: "));
    m_editDatabaseButton->setText(tr("edit database"));
    // The record editor comes later.
    m_editDatabaseButton->setEnabled(appWindows(m_host) && appWindows(m_host)->recordEditor());
    if (!m_editDatabaseButton->isEnabled()) m_editDatabaseButton->setToolTip(tr("not available yet"));
}

// Drops the mode and callback of an earlier openForReturn, so a write made now is not handed to
// that caller.
void OperationPanel::openFor(Device* dev) {
    m_returnMode = false;
    m_onWritten = nullptr;
    // Set before showing, because Qt ignores a modality change on a visible window.
    setWindowModality(Qt::NonModal);
    showFor(dev);
}

// Fills the boxes before showFor, which selects whatever function number it finds there. The panel
// is shown, not executed, so this returns at once and the result arrives later through onWritten.
void OperationPanel::openForReturn(Device* dev, const QString& functionNumber, const QString& valueText,
                                   std::function<void(const QString&)> onWritten) {
    m_functionEdit->setText(functionNumber);
    m_valueEdit->setText(valueText);
    m_returnMode = true;
    m_onWritten = std::move(onWritten);
    setWindowModality(Qt::ApplicationModal);
    showFor(dev);
}

void OperationPanel::showFor(Device* dev) {
    if (!dev) return;
    m_dev = dev;
    applyLanguage();
    loadParamList(*dev);
    // A number already in the box, from openForReturn or from the last showing, is looked up again
    // on this device. With an empty box the panel steps to a parameter by itself.
    if (!m_functionEdit->text().isEmpty())
        selectParam(m_functionEdit->text());
    else
        selectParam(QStringLiteral(">"));
    if (PollScheduler* s = m_host ? m_host->scheduler() : nullptr) {
        // Saves the handlers only when the panel does not hold them yet. Showing it again while
        // open would otherwise save the panel's own handlers, and release would put those back
        // instead of the earlier ones.
        if (!m_bound) {
            m_previousReply = s->onReplyForWindow;
            m_previousTimeout = s->onTimeoutForWindow;
        }
        // The scheduler keeps this handler and may outlive the panel; the guarded pointer turns
        // null when the panel is destroyed, and the handler then does nothing.
        QPointer<OperationPanel> self(this);
        s->onReplyForWindow = [self](const ReplyEvent& e) {
            if (self) self->onReply(e);
        };
        s->onTimeoutForWindow = [] {}; // a time-out leaves the value box as it is
        m_bound = true;
    }
    // Comes after the handlers are in place, so that the reply finds its way to onReply.
    readCurrent();
    const QString caption = deviceCaption(*dev);
    setWindowTitle(tr("Operation panel ") + caption);
    show();
    raise();
    activateWindow();
    m_valueEdit->setFocus();
}

// Takes a function number, or "<" and ">" for a step back or forward from the device's current
// parameter. A hit fills the boxes and sets register, format code and write property; a miss
// empties them. The value box keeps its text either way until a read-back replaces it.
void OperationPanel::selectParam(const QString& key) {
    if (!m_dev) return;
    Device& dev = *m_dev;
    uint16_t pos = kNotFound;
    if (key == QLatin1String("<") || key == QLatin1String(">")) {
        // The position of a successful step is taken from the device's currentIndex. An empty
        // answer leaves pos at kNotFound, so the boxes are emptied below.
        const QString fno = stepFunction(dev, key == QLatin1String("<") ? -1 : +1);
        if (!fno.isEmpty()) {
            m_functionEdit->setText(fno);
            pos = dev.currentIndex;
        }
    } else {
        pos = dev.findValue(QStringLiteral("FNo"), key);
    }
    // Rejects kNotFound and the number just below it as well as positions past the end of the
    // list.
    if (pos < kNotFound - 1 && pos < dev.values.size()) {
        const RegisterValue& r = dev.values[pos];
        m_code = r.formatCode;
        m_defaultStatus->setText(tr("default : ") + dev.valueText(pos, QString(), true));
        m_description->setPlainText(r.description);
        m_target = r.address;
        m_minEdit->setText(r.minText);
        m_maxEdit->setText(r.maxText);
        m_unitLabel->setText(r.unit);
        m_nameStatus->setText(r.name);
        m_accessMarker->setText(accessMarker(r.writeProperty));
        m_writeProperty = r.writeProperty;
        // Needs the write property assigned on the line before, since it decides from it whether
        // the value may be typed.
        applyEditable();
    } else {
        m_writeProperty.reset();
        m_nameStatus->clear();
        m_defaultStatus->clear();
        m_minEdit->clear();
        m_maxEdit->clear();
        m_description->clear();
        m_accessMarker->clear();
        m_unitLabel->clear();
        m_code = 0;
        m_valueEdit->setReadOnly(false);
    }
    // Lets step tell a number typed since then from the one already selected.
    m_selectedText = m_functionEdit->text();
}

// Takes the register from the text in the function box at each call, and sends nothing if the text
// names no register. The number of registers comes from m_code, so selectParam has to run first
// when the parameter changes.
void OperationPanel::readCurrent() {
    if (!m_dev) return;
    const auto reg = registerOfFunction(*m_dev, m_functionEdit->text());
    if (!reg) return;
    // Set before the request goes out, because onReply drops replies for any other register.
    m_target = *reg;
    // A refused read is not told: the next tick or step reads again.
    m_host->bus().queueRequest(m_dev->station(), kReadHoldingRegisters, m_target,
                               uint16_t(registersOf(m_code)), 0);
}

// An arrow first honours a number typed but not yet selected. With "F0.05" selected and "F0.12"
// typed, either arrow goes to F0.12 and the next press steps on from there. Texts of up to four
// characters count as unfinished and are replaced by the step.
void OperationPanel::step(int direction) {
    const QString typed = m_functionEdit->text();
    if (typed.size() > 4 && typed != m_selectedText) {
        selectParam(typed);
    } else {
        // If the step finds nothing, selectParam does not fill this box, so it stays empty instead
        // of showing a number that no longer fits the other boxes.
        m_functionEdit->clear();
        selectParam(direction < 0 ? QStringLiteral("<") : QStringLiteral(">"));
    }
    readCurrent();
    // Repeats the read in case the first one is refused or gets no answer; the first change of the
    // value box stops it.
    m_timer.start();
    // The caller of openForReturn asked about one parameter. After a step the panel may show
    // another, whose value must not be handed back.
    m_returnMode = false;
}

void OperationPanel::onPrevious() {
    step(-1);
}

void OperationPanel::onNext() {
    step(+1);
}

void OperationPanel::onFunctionEntered() {
    if (m_functionEdit->text().size() <= 4) return;
    selectParam(m_functionEdit->text());
    readCurrent();
    m_timer.start();
}

void OperationPanel::onEditDatabase() {
    ParamRecordEditor* editor = appWindows(m_host) ? appWindows(m_host)->recordEditor() : nullptr;
    if (!editor || !m_dev) return;
    // Kept aside because selectParam below may move m_target, while update and delete need the
    // address the editor was opened for.
    const uint16_t address = m_target;
    uint16_t newAddress = address;
    QString functionNumber;
    const auto result = editor->edit(this, m_dev, address, &newAddress, &functionNumber);
    // The editor runs its own event loop, during which the device may be destroyed; the guarded
    // pointer is then null.
    if (!m_dev) return;
    QString error;
    bool saved = true;
    // By now the editor has changed the device model. Each case brings the panel in line and then
    // the database; a failed database write is told but does not undo the model.
    switch (result) {
    case ParamRecordEditor::Result::Changed:
        if (m_dev->indexOfAddress(address) == kNotFound) return;
        m_functionEdit->setText(functionNumber);
        selectParam(functionNumber);
        saved = updateParamRow(*m_dev, address, &error);
        break;
    case ParamRecordEditor::Result::Added:
        m_functionEdit->setText(functionNumber);
        selectParam(functionNumber);
        saved = addParamRow(*m_dev, newAddress, &error);
        break;
    case ParamRecordEditor::Result::Deleted:
        m_maxEdit->clear();
        m_minEdit->clear();
        m_functionEdit->clear();
        m_description->clear();
        saved = deleteParamRow(*m_dev, address, &error);
        break;
    case ParamRecordEditor::Result::Cancelled:
        return;
    }
    if (!saved) m_host->dialogs().inform(this, error);
}

QString OperationPanel::writeBlockedNow() const {
    if (!m_dev || !m_writeProperty) return {};
    return m_dev->writeBlockedReason(accessText(*m_writeProperty));
}

void OperationPanel::applyEditable() {
    m_valueEdit->setReadOnly(!writeBlockedNow().isEmpty());
}

void OperationPanel::onReadTick() {
    // The drive may have started or stopped since the parameter was chosen.
    applyEditable();
    readCurrent();
}

void OperationPanel::onReply(const ReplyEvent& event) {
    if (!m_dev || event.device != m_dev || event.address != m_target) return;
    // The second byte of a request is the function code. A write to the same register is answered
    // too, but only a read's reply carries a value to show, and the size is checked before the
    // byte is touched.
    if (event.request.size() < 2 || event.request[1] != kReadHoldingRegisters) return;
    const auto rb = decodeReadBack(event.reply, m_code);
    if (!rb) return;
    // A new text fires textChanged, which stops the re-reading. Setting the text already there
    // fires nothing, so the timer goes on.
    m_valueEdit->setText(readBackText(*rb, m_code, !m_defaultStatus->text().isEmpty()));
    // Kept as the box shows it: planWrite gets it beside the typed text, and it becomes the old
    // value in the journal.
    m_lastRead = m_valueEdit->text();
}

void OperationPanel::onWrite() {
    if (!m_dev) return;
    // Checked again at the moment of writing: the drive's status is decoded with every reply.
    if (const QString blocked = writeBlockedNow(); !blocked.isEmpty()) {
        if (m_host) m_host->dialogs().inform(this, blocked);
        return;
    }
    WriteRefusal why = WriteRefusal::None;
    const auto w = planWrite(m_valueEdit->text(), m_lastRead, m_code, &why);
    if (!w) {
        if (m_host) m_host->dialogs().inform(this, writeRefusalText(why));
        return;
    }
    // Has to name the function really sent below, single or multiple registers, because the watch
    // is given it to know the answer and the journal line records it.
    const uint8_t function = w->wide ? kWriteMultipleRegisters : kWriteSingleRegister;
    const bool queued =
        w->wide ? m_host->bus().queueWrite32(m_dev->station(), m_target, w->wideValue, 0)
                : m_host->bus().queueRequest(m_dev->station(), kWriteSingleRegister, m_target, w->word, 0);
    if (!queued) {
        if (m_host) m_host->dialogs().inform(this, commandNotSentText(m_host->bus().lastRefusal()));
        return;
    }
    // The panel waits for the drive's answer: a refusal or a time-out is said and the panel
    // stays open; in return mode the value goes back only once the drive has taken it.
    m_writes.setScheduler(m_host ? m_host->scheduler() : nullptr);
    // Copied now, because by the time the drive answers the box and the last reading may have
    // changed, while the journal needs the values as they were at sending.
    const QString written = m_valueEdit->text();
    const QString before = m_lastRead;
    const bool returning = m_returnMode;
    m_writeStatus->setText(tr("writing %1…").arg(written));
    m_writes.expect(m_dev->station(), function, m_target,
                    [this, before, written, function, returning](const WriteOutcome& o) {
                        onWriteOutcome(o, before, written, function, returning);
                    });
}

// Runs once the fate of a write is known. Refusals and time-outs are journalled like successes, as
// long as the device still exists; only a taken value can close the panel.
void OperationPanel::onWriteOutcome(const WriteOutcome& outcome, const QString& oldValue,
                                    const QString& written, uint8_t function, bool returning) {
    if (m_dev)
        appendWriteJournal(dataFolder(shellWorld().programDir),
                           journalLineOf(*m_dev, deviceTypeName(*m_dev), function, outcome.address, oldValue,
                                         written, QStringLiteral("operation panel"), outcome));
    const QString text = writeOutcomeText(outcome);
    if (outcome.kind == WriteOutcome::Kind::Written) {
        m_writeStatus->setText(text + QStringLiteral(": ") + written);
        // Needs return mode both at sending and now: a step made while the answer was pending has
        // switched it off, and the panel then stays open.
        if (returning && m_returnMode) {
            m_returnMode = false;
            // Called before accept, which leads through done to release, where the callback is
            // cleared.
            if (m_onWritten) m_onWritten(written);
            accept();
            return;
        }
        readCurrent(); // the value box shows what the drive holds now
        return;
    }
    m_writeStatus->setText(text);
    if (m_host) m_host->dialogs().inform(this, text);
}

QString OperationPanel::statusText() const {
    return m_writeStatus->text();
}

// Stops reading and waiting and gives the scheduler's handlers back. Closing by the window frame
// gets here twice, from closeEvent and from the done that QDialog::closeEvent leads to; m_bound
// keeps the second call from overwriting the restored handlers with empty ones.
void OperationPanel::release() {
    m_timer.stop();
    m_writes.clear();
    m_returnMode = false;
    m_onWritten = nullptr;
    if (!m_bound) return;
    m_bound = false;
    if (PollScheduler* s = m_host ? m_host->scheduler() : nullptr) {
        // Puts back what was there when the panel took over. A window that takes the handlers
        // while the panel is open must therefore return them before the panel closes, or its own
        // are overwritten here.
        s->onReplyForWindow = std::move(m_previousReply);
        s->onTimeoutForWindow = std::move(m_previousTimeout);
    }
    // Also drops the saved handlers when there is no scheduler to return them to, and a moved-from
    // std::function is not guaranteed to be empty.
    m_previousReply = nullptr;
    m_previousTimeout = nullptr;
}

void OperationPanel::done(int result) {
    release();
    QDialog::done(result);
}

void OperationPanel::closeEvent(QCloseEvent* event) {
    release();
    QDialog::closeEvent(event);
}
