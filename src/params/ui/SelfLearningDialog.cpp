/*
 * Lets the user choose static or rotating self-learning for a motor, writes the choice to the
 * drive and starts the run. Opening the dialog loads the device's parameter list and queues one
 * read of the motor data; the reply fills the motor type and the nameplate boxes. A choice goes
 * out as a register write, and m_mode changes only when that write is reported as done, which is
 * what running checks for. The reply subscription and the expected write belong to one opening and
 * are dropped when the dialog finishes.
 */
#include "SelfLearningDialog.h"

#include "AppWindows.h"
#include "Bus.h"
#include "CommandNotices.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "FaultRecordChain.h"
#include "Frames.h"
#include "ModalWindow.h"
#include "OperationPanel.h"
#include "ParamDb.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "WindowHost.h"
#include "WriteJournal.h"
#include "ui_SelfLearningDialog.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>

namespace {
constexpr int kWarningPointSize = 13;
// Register of each nameplate box, relative to the base.
constexpr int kBoxOffset = 1;
} // namespace

SelfLearningDialog::SelfLearningDialog(WindowHost* host, QWidget* parent)
    : QDialog(parent), m_host(host), m_ui(std::make_unique<Ui::SelfLearningDialog>()) {
    m_ui->setupUi(this);
    // The order is the register order: box i shows the register at base + 1 + i, so the boxes
    // cannot be rearranged alone.
    m_boxes = {m_ui->powerEdit, m_ui->voltageEdit, m_ui->currentEdit, m_ui->frequencyEdit, m_ui->speedEdit};
    // The filter catches double clicks on the boxes, which open the operation panel.
    for (QLineEdit* box : m_boxes)
        box->installEventFilter(this);
    // The selector only shows what the drive holds; the motor type is changed on the drive.
    m_ui->motorTypeCombo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ui->motorTypeCombo->setFocusPolicy(Qt::NoFocus);
    m_ui->staticButton->setCheckable(true);
    m_ui->rotatingButton->setCheckable(true);
    connect(m_ui->staticButton, &QPushButton::clicked, this, &SelfLearningDialog::onStatic);
    connect(m_ui->rotatingButton, &QPushButton::clicked, this, &SelfLearningDialog::onRotating);
    connect(m_ui->runButton, &QPushButton::clicked, this, &SelfLearningDialog::onRun);
}

// Covers a dialog destroyed without being finished, so that the scheduler does not keep its
// handler.
SelfLearningDialog::~SelfLearningDialog() {
    m_events.giveBack();
}

void SelfLearningDialog::applyLanguage() {
    m_ui->retranslateUi(this);
    // Refilling the list loses the selection, so the index is saved and put back. The order of the
    // items has to match what motorTypeIndex returns.
    const int current = m_ui->motorTypeCombo->currentIndex();
    m_ui->motorTypeCombo->clear();
    m_ui->motorTypeCombo->addItems(
        {tr("Motor(ACIM)"), tr("InverterMotor(ACIM)"), tr("PM Synchronous Motor")});
    m_ui->motorTypeCombo->setCurrentIndex(current);
}

// Resets the dialog for a device, starts the read and subscribes to the replies. Fonts and colours
// are set once, the captions on each call.
void SelfLearningDialog::prepare(Device* dev) {
    if (m_firstShow) {
        m_firstShow = false;
        QFont warn = m_ui->loadWarningLabel->font();
        warn.setBold(true);
        warn.setPointSize(kWarningPointSize);
        for (QLabel* l : {m_ui->loadWarningLabel, m_ui->dynamicWarningLabel}) {
            l->setFont(warn);
            l->setStyleSheet(QStringLiteral("color: red;"));
        }
    }
    applyLanguage();
    m_dev = dev;
    // An earlier choice does not carry over: each opening needs a newly confirmed mode before the
    // run starts.
    m_mode = SelfLearningMode::None;
    showMode();
    if (!m_dev) return;
    // Comes before the base address and the run length, since the registers are looked up in the
    // device's list.
    loadParamList(*m_dev);
    m_base = motorDataBase(*m_dev);
    const int count = m_dev->readRunLength(shellWorld().settings.layout->maxRegistersPerRead, m_base);
    // No request goes out when no registers can be read from the base.
    if (count > 0)
        m_host->bus().queueRequest(m_dev->station(), kReadHoldingRegisters, m_base, uint16_t(count), 0);
    QPointer<SelfLearningDialog> self(this);
    m_events.take(m_host->scheduler(), [self](const ReplyEvent& e) {
        if (self) self->onReply(e);
    });
}

void SelfLearningDialog::openFor(Device* dev) {
    prepare(dev);
    adjustSize(); // the captions of the other language may be longer
    showModalWithoutLoop(this);
}

// Accepts only holding-register replies of this station for the base address; other traffic on the
// bus passes through the same subscription.
void SelfLearningDialog::onReply(const ReplyEvent& event) {
    if (!m_dev || event.address != m_base || event.reply.size() < 2 || event.reply[0] != m_dev->station() ||
        event.reply[1] != kReadHoldingRegisters)
        return;
    Device& dev = *m_dev;
    const uint16_t basePos = dev.indexOfAddress(m_base);
    if (basePos == kNotFound) return;
    // An unknown motor type shows no item rather than a wrong one.
    m_ui->motorTypeCombo->setCurrentIndex(motorTypeIndex(dev.values[basePos].raw));
    for (int i = 0; i < motordata::kNameplateCount; ++i) {
        const uint16_t pos = dev.indexOfAddress(uint16_t(m_base + kBoxOffset + i));
        if (pos == kNotFound) continue;
        // The value is taken from the device, not from the reply frame, so the device must have
        // stored the reply before this handler runs.
        const RegisterValue& v = dev.values[pos];
        m_boxes[size_t(i)]->setText(Device::formatValue(v.raw, v.formatCode));
    }
}

// Opens the operation panel for the register behind a box; with base 500, box 2 is register 503.
// The returned text goes into the box through a guarded pointer, as the panel may outlast the
// dialog.
void SelfLearningDialog::onEditNameplate(int box) {
    if (!m_dev || box < 0 || box >= motordata::kNameplateCount) return;
    OperationPanel* panel = appWindows(m_host) ? appWindows(m_host)->operationPanel() : nullptr;
    if (!panel) return;
    QLineEdit* edit = m_boxes[size_t(box)];
    const uint16_t reg = uint16_t(m_base + kBoxOffset + box);
    QPointer<QLineEdit> target(edit);
    panel->openForReturn(m_dev, nameplateFunctionNumber(reg), edit->text(), [target](const QString& text) {
        if (target) target->setText(text);
    });
}

// Asks for confirmation, queues the write and waits for its outcome. Until the drive confirms, the
// buttons keep showing the previous mode.
void SelfLearningDialog::choose(SelfLearningMode mode) {
    showMode(); // a click toggles the button; it shows the chosen mode only once confirmed
    if (!m_dev) return;
    const bool isStatic = mode == SelfLearningMode::Static;
    const QString question = isStatic
                                 ? tr("inverter must connected to motor! sure want static self-learning？")
                                 : tr("The motor must be unloaded! Determine dynamic self-learning？");
    if (!m_host->dialogs().confirm(this, question)) return;
    // The numeric value of the enumerator is what the drive receives, so renumbering
    // SelfLearningMode would change the command.
    const uint16_t reg = selfLearningRegister(m_base);
    if (!m_host->bus().queueRequest(m_dev->station(), kWriteSingleRegister, reg, uint16_t(mode), 0)) {
        // The drive did not get the selection: running now would not self-learn.
        m_host->dialogs().warn(this, commandNotSentText(m_host->bus().lastRefusal()));
        return;
    }
    // The mode shows as chosen once the drive has taken it; a refusal or a time-out is said.
    m_writes.setScheduler(m_host->scheduler());
    // Drops the expectation of an earlier click, so its late outcome cannot set the mode of this
    // one.
    m_writes.clear();
    m_writes.expect(m_dev->station(), kWriteSingleRegister, reg, [this, mode](const WriteOutcome& o) {
        // Journalled before the outcome is examined, so failed writes are recorded as well as
        // successful ones.
        if (m_dev)
            appendWriteJournal(dataFolder(shellWorld().programDir),
                               journalLineOf(*m_dev, deviceTypeName(*m_dev), kWriteSingleRegister, o.address,
                                             QString(), QString::number(int(mode)),
                                             QStringLiteral("self-learning"), o));
        if (o.kind != WriteOutcome::Kind::Written) {
            m_host->dialogs().warn(this, writeOutcomeText(o));
            return;
        }
        m_mode = mode;
        showMode();
    });
}

// With None both buttons are released. setChecked does not emit clicked, so this cannot start
// another choice.
void SelfLearningDialog::showMode() {
    m_ui->staticButton->setChecked(m_mode == SelfLearningMode::Static);
    m_ui->rotatingButton->setChecked(m_mode == SelfLearningMode::Rotating);
}

// Starts the drive only after a confirmed mode; a plain run command without one would just turn
// the motor.
void SelfLearningDialog::onRun() {
    if (!m_dev) return;
    if (m_mode == SelfLearningMode::None) {
        m_host->dialogs().inform(this, tr("Please select static or dynamic self-learning first"));
        return;
    }
    // Two failures are told apart: a returned text says why the drive may not run, while an empty
    // text with commandRefused means the bus did not take the command.
    const QString why = m_dev->runForward();
    if (!why.isEmpty())
        m_host->dialogs().warn(this, why);
    else if (m_dev->commandRefused())
        m_host->dialogs().warn(this, commandNotSentText(m_host->bus().lastRefusal()));
}

bool SelfLearningDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (size_t i = 0; i < m_boxes.size(); ++i)
            if (watched == m_boxes[i]) {
                onEditNameplate(int(i));
                // The event is consumed, so the box does not also select the word under the mouse.
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// Accepting and rejecting both end here. The expected write is cleared because its callback uses
// this dialog.
void SelfLearningDialog::done(int result) {
    m_events.giveBack();
    m_writes.clear();
    QDialog::done(result);
}

void SelfLearningDialog::closeEvent(QCloseEvent* event) {
    // QDialog's close handling can lead to done, and the destructor gives back once more, so
    // giveBack has to tolerate repeated calls.
    m_events.giveBack();
    QDialog::closeEvent(event);
}
