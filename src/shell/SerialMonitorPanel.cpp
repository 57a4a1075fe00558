/*
 * Drives a movable panel that sets up and opens the serial port, lists bus traffic as text and
 * sends hand-typed frames. The port and the scheduler come in through bind, and the code checks
 * both for null before using them. Traffic enters through onRequestSent, onReply, onChunk and
 * onTimeout, and ends in addLine, which drops lines while the panel is not visible. Sending a raw
 * frame pauses the cyclic polling, and hiding the panel resumes it. Port choices take effect when
 * the port is opened, the two intervals when they are saved.
 */
#include "SerialMonitorPanel.h"

#include "Bus.h"
#include "CommPort.h"
#include "Dialogs.h"
#include "Frames.h"
#include "PollScheduler.h"
#include "SerialPanelContext.h"
#include "SerialPanelRules.h"
#include "ShellWorld.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace {
// Lists its entries on the first drop-down only, like the port box always has.
class PortCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs before the list drops down, so entries added by it already appear in the popup that is
    // about to open.
    std::function<void()> beforePopup;
    void showPopup() override {
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
};
} // namespace

SerialMonitorPanel::SerialMonitorPanel(SerialPanelContext& context, QWidget* parent)
    : QFrame(parent), m_context(context) {
    setObjectName(QStringLiteral("Pa_Debug"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    // A child widget does not paint its own background by default; without this the window colour
    // set below would not show and the parent would shine through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1)); // info-tip colour
    setPalette(pal);
    // An explicit hide keeps the panel closed when its parent is shown; otherwise Qt would show it
    // along with the parent.
    hide();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 4, 6, 6);
    lay->setSpacing(4);

    // Makes an empty caption and keeps it under its index; applyLanguage fills in the text by the
    // same index, so the numbers 0 to 4 must agree in both places.
    auto label = [this](int i) {
        auto* l = new QLabel(this);
        m_captions[i] = l;
        return l;
    };
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(4);
    auto* combo = new PortCombo(this);
    combo->beforePopup = [this] { fillPortList(); };
    portBox = combo;
    portBox->setObjectName(QStringLiteral("CB_Port"));
    portBox->setEditable(true);
    portBox->setMinimumWidth(140);
    baudBox = new QComboBox(this);
    baudBox->setObjectName(QStringLiteral("CB_Baud"));
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        baudBox->addItem(QString::number(b));
    parityBox = new QComboBox(this);
    parityBox->setObjectName(QStringLiteral("CB_Parity"));
    // These texts stay untranslated because they double as keys: showLinkSettings selects an entry
    // by parityText, and linkSettings turns the chosen text back with parityFromText.
    parityBox->addItems({"NO check", "Even parity", "Odd parity"});
    parityBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    stopBitsBox = new QComboBox(this);
    stopBitsBox->setObjectName(QStringLiteral("CB_Stop"));
    stopBitsBox->addItems({"1", "1.5", "2"});
    ledLabel = new QLabel(QStringLiteral("●"), this);
    ledLabel->setObjectName(QStringLiteral("La_Led"));
    openButton = new QPushButton(this);
    openButton->setObjectName(QStringLiteral("But_Open"));
    closePanelButton = new QPushButton(QStringLiteral("X"), this);
    closePanelButton->setObjectName(QStringLiteral("But_X"));
    closePanelButton->setFixedWidth(28);
    row1->addWidget(label(0));
    row1->addWidget(portBox);
    row1->addWidget(label(1));
    row1->addWidget(baudBox);
    row1->addWidget(label(2));
    row1->addWidget(parityBox);
    row1->addWidget(label(3));
    row1->addWidget(stopBitsBox);
    row1->addWidget(ledLabel);
    row1->addWidget(openButton);
    row1->addStretch(1);
    row1->addWidget(closePanelButton);
    lay->addLayout(row1);

    auto* row2 = new QGridLayout;
    row2->setHorizontalSpacing(4);
    row2->setVerticalSpacing(2);
    showSentBox = new QCheckBox(this);
    showSentBox->setObjectName(QStringLiteral("ChB_Send"));
    showSentBox->setChecked(true);
    showReceivedBox = new QCheckBox(this);
    showReceivedBox->setObjectName(QStringLiteral("ChB_Rec"));
    showReceivedBox->setChecked(true);
    readIntervalEdit = new QLineEdit(this);
    readIntervalEdit->setObjectName(QStringLiteral("Ed_ReadMs"));
    readIntervalEdit->setFixedWidth(60);
    fastSendBox = new QCheckBox(this);
    fastSendBox->setObjectName(QStringLiteral("ChB_Fast"));
    pollIntervalEdit = new QLineEdit(this);
    pollIntervalEdit->setObjectName(QStringLiteral("Ed_SendMs"));
    pollIntervalEdit->setFixedWidth(60);
    saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("But_Save"));
    row2->addWidget(showSentBox, 0, 0);
    row2->addWidget(showReceivedBox, 1, 0);
    row2->addWidget(readIntervalEdit, 1, 1);
    row2->addWidget(fastSendBox, 2, 0);
    row2->addWidget(pollIntervalEdit, 2, 1);
    row2->addWidget(saveButton, 2, 2);
    row2->setColumnStretch(3, 1);
    lay->addLayout(row2);

    trafficMemo = new QPlainTextEdit(this);
    trafficMemo->setObjectName(QStringLiteral("Memo1"));
    trafficMemo->setReadOnly(true);
    trafficMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    lay->addWidget(trafficMemo, 1);

    auto* row3 = new QHBoxLayout;
    row3->setSpacing(4);
    receivedCaption = label(4);
    receivedCaption->setObjectName(QStringLiteral("La_Rec"));
    // A QLabel has no double-click signal, so eventFilter watches this caption for one.
    receivedCaption->installEventFilter(this);
    receivedCount = new QLabel(QStringLiteral("0"), this);
    receivedCount->setObjectName(QStringLiteral("La_RecNum"));
    receivedCount->setMinimumWidth(40);
    sendEdit = new QLineEdit(this);
    sendEdit->setObjectName(QStringLiteral("Ed_Send"));
    decimalBox = new QCheckBox(this);
    decimalBox->setObjectName(QStringLiteral("CkB_Dec"));
    appendCrcBox = new QCheckBox(this);
    appendCrcBox->setObjectName(QStringLiteral("CkB_CRC"));
    appendCrcBox->setChecked(true);
    sendButton = new QPushButton(this);
    sendButton->setObjectName(QStringLiteral("But_Send"));
    clearButton = new QPushButton(this);
    clearButton->setObjectName(QStringLiteral("But_Clear"));
    zeroButton = new QPushButton(this);
    zeroButton->setObjectName(QStringLiteral("But_Zero"));
    row3->addWidget(receivedCaption);
    row3->addWidget(receivedCount);
    row3->addWidget(sendEdit, 1);
    row3->addWidget(decimalBox);
    row3->addWidget(appendCrcBox);
    row3->addWidget(sendButton);
    row3->addWidget(clearButton);
    row3->addWidget(zeroButton);
    lay->addLayout(row3);

    // Inside a dialog, Enter in an edit field would otherwise press one of these buttons, for
    // example opening or closing the port.
    for (auto* b : {openButton, closePanelButton, saveButton, sendButton, clearButton, zeroButton})
        b->setAutoDefault(false);
    connect(openButton, &QPushButton::clicked, this, &SerialMonitorPanel::onOpenClose);
    connect(saveButton, &QPushButton::clicked, this, &SerialMonitorPanel::onSaveSettings);
    connect(sendButton, &QPushButton::clicked, this, &SerialMonitorPanel::onSendRaw);
    connect(closePanelButton, &QPushButton::clicked, this, &SerialMonitorPanel::onClosePanel);
    connect(clearButton, &QPushButton::clicked, trafficMemo, &QPlainTextEdit::clear);
    connect(zeroButton, &QPushButton::clicked, this, &SerialMonitorPanel::onZeroCounters);
    // textEdited fires for typing only, not for setText, so text put in by the program does not
    // pause polling.
    connect(sendEdit, &QLineEdit::textEdited, this, &SerialMonitorPanel::onSendTextChanged);

    applyLanguage();
}

// Keeps plain pointers without taking ownership. The controls are not refreshed here;
// showLinkSettings brings in the link values and applyLanguage the open state.
void SerialMonitorPanel::bind(CommPort* port, PollScheduler* scheduler) {
    m_port = port;
    m_scheduler = scheduler;
}

void SerialMonitorPanel::applyLanguage() {
    m_captions[0]->setText(tr("Serial port"));
    m_captions[1]->setText(tr("Baud rate"));
    m_captions[2]->setText(tr("check"));
    m_captions[3]->setText(tr("stop bit"));
    m_captions[4]->setText(tr("Receive"));
    showSentBox->setText(tr("Display sent data"));
    showReceivedBox->setText(tr("Display receive data Overtime(ms)"));
    fastSendBox->setText(tr("send not interval Set time(ms)"));
    saveButton->setText(tr("Save"));
    decimalBox->setText(tr("Send Dec"));
    appendCrcBox->setText(tr("CRC check"));
    clearButton->setText(tr("Clear"));
    zeroButton->setText(tr("Zero"));
    sendButton->setText(tr("Send"));
    // The On/Off caption is translated too, and onOpenClose compares it with tr("On"), so it has
    // to be renewed together with the language.
    setOpenState(m_port && m_port->isOpen());
    fitToContents();
}

void SerialMonitorPanel::fitToContents() {
    // Captions differ in length between the languages; the panel grows so that nothing is cut.
    layout()->invalidate();
    // Recomputes the layout at once; the size hints read below would otherwise still belong to the
    // old captions or fonts.
    layout()->activate();
    const QSize hint = layout()->sizeHint().expandedTo(layout()->totalMinimumSize());
    setMinimumSize(layout()->totalMinimumSize());
    // The panel is at least 700 by 330: a hint of 820 by 300 gives 820 by 330.
    resize(std::max(hint.width(), 700), std::max(hint.height(), 330));
}

// Starts from each widget's own font and changes only the point size, then fits the panel again
// because larger text needs more room.
void SerialMonitorPanel::applyFixedFonts() {
    auto sized = [](QWidget* w, int pt) {
        QFont f = w->font();
        f.setPointSize(pt);
        w->setFont(f);
    };
    for (QWidget* w : std::initializer_list<QWidget*>{trafficMemo, appendCrcBox, decimalBox, readIntervalEdit,
                                                      pollIntervalEdit, portBox, baudBox})
        sized(w, 10);
    for (QWidget* w :
         std::initializer_list<QWidget*>{openButton, saveButton, clearButton, zeroButton, sendButton})
        sized(w, 11);
    fitToContents();
}

// Shows the state it is given without asking the port. The caption names the action a click will
// take, so "On" stands for a closed port, and onOpenClose relies on that.
void SerialMonitorPanel::setOpenState(bool open) {
    ledLabel->setStyleSheet(open ? "color: #00FF00;" : "color: #800000;");
    openButton->setText(open ? tr("Off") : tr("On"));
}

void SerialMonitorPanel::showLinkSettings() {
    if (!m_port) return;
    portBox->setEditText(m_port->portName);
    const QString baud = QString::number(m_port->baudRate);
    // setCurrentText on a box that is not editable ignores a text missing from its list, so an
    // unlisted rate such as 14400 is added first.
    if (baudBox->findText(baud) < 0) baudBox->addItem(baud);
    baudBox->setCurrentText(baud);
    parityBox->setCurrentText(parityText(m_port->parity));
    stopBitsBox->setCurrentText(stopBitsText(m_port->stopBits));
    if (m_scheduler) fastSendBox->setChecked(m_scheduler->fastSend);
}

// Reads port name, baud rate, parity, stop bits and fast send from the controls, but takes the
// intervals from the scheduler and the port. An interval typed and not yet saved is therefore not
// included; without a bound object the default of LinkSettings stays.
LinkSettings SerialMonitorPanel::linkSettings() const {
    LinkSettings out;
    out.portName = portBox->currentText().trimmed();
    out.baudRate = baudBox->currentText().toInt();
    out.parity = parityFromText(parityBox->currentText());
    out.stopBits = stopBitsFromText(stopBitsBox->currentText());
    if (m_scheduler) out.pollIntervalMs = m_scheduler->pollIntervalMs;
    if (m_port) out.readIntervalMs = m_port->readIntervalMs;
    out.fastSend = fastSendBox->isChecked();
    return out;
}

// Opens the port with the settings it already holds; onOpenClose copies the controls into it
// beforehand. A missing port takes the failure path too, with an empty reason. Either way the
// button state is set before the signal goes out, so a receiver finds the panel up to date.
bool SerialMonitorPanel::openPort() {
    QString error;
    // Cleared before the attempt, so that a successful opening leaves no reason from an earlier
    // failure.
    m_lastOpenError.clear();
    if (m_port && m_port->open(&error)) {
        setOpenState(true);
        emit portOpened();
        return true;
    }
    // The reason (and its remedy, such as joining the dialout group) is kept for the status bar.
    m_lastOpenError = error;
    logMessage(tr("Serial port failed to open! Please check wiring or reset"), QStringLiteral("Creat"), 0,
               20);
    if (!error.isEmpty()) logMessage(error, QStringLiteral("Creat"), 0, 20);
    setOpenState(false);
    emit portOpenFailed();
    return false;
}

// The button's caption decides the direction. When opening, the chosen values are put into the
// port first, because openPort takes no settings itself; they stay there even if the opening
// fails.
void SerialMonitorPanel::onOpenClose() {
    if (!m_port) return;
    const QString cap = openButton->text();
    if (cap != tr("On")) {
        m_port->close();
        setOpenState(false);
        emit portClosed();
    } else {
        const LinkSettings chosen = linkSettings();
        // A USB adapter is opened and stored under its stable name, so that a reconnect
        // reaches the same adapter even when it comes back under another number.
        m_port->portName = m_context.stablePortName(chosen.portName);
        // The box then shows the name that is really used, and the next linkSettings returns the
        // same one.
        if (m_port->portName != chosen.portName) portBox->setEditText(m_port->portName);
        m_port->baudRate = chosen.baudRate;
        m_port->parity = chosen.parity;
        m_port->stopBits = chosen.stopBits;
        openPort();
    }
    shellWorld().settings.link.markChanged(); // the main window hands the link over at shutdown
}

// Showing reloads the intervals and the fast-send box from the values in use, so edits left
// unsaved at the last hiding are discarded. Hiding goes through hideEvent and so resumes paused
// polling.
void SerialMonitorPanel::toggle() {
    if (isVisible()) {
        hide();
        return;
    }
    if (m_scheduler) {
        pollIntervalEdit->setText(QString::number(m_scheduler->pollIntervalMs));
        fastSendBox->setChecked(m_scheduler->fastSend);
    }
    if (m_port) readIntervalEdit->setText(QString::number(m_port->readIntervalMs));
    show();
    // The panel lies over its sibling widgets and could otherwise appear behind them.
    raise();
}

// Both boxes are parsed before anything is changed, so one bad entry or a declined question leaves
// the scheduler and the port as they were.
void SerialMonitorPanel::onSaveSettings() {
    int sendMs = 0, readMs = 0;
    if (!parseIntervalBoxes(pollIntervalEdit->text(), readIntervalEdit->text(), &sendMs, &readMs)) {
        const QString text = tr("The input must be a number！");
        m_context.dialogs().warn(this, text);
        return;
    }
    const QString question = tr("sure to save the configuration？");
    if (!m_context.dialogs().confirm(this, question)) return;
    if (m_scheduler) {
        m_scheduler->pollIntervalMs = static_cast<uint16_t>(sendMs);
        m_scheduler->fastSend = fastSendBox->isChecked();
    }
    if (m_port) m_port->readIntervalMs = readMs;
    shellWorld().settings.link.markChanged(); // the main window hands the link over at shutdown
}

// Builds the frame from the typed text, hands it to the scheduler, and pauses polling only once it
// was accepted. A text that makes no frame, or a refused send, just adds a line to the memo and
// leaves polling as it is.
void SerialMonitorPanel::onSendRaw() {
    std::array<uint8_t, linkframe::kMaxRequest> buf{};
    const bool withCrc = appendCrcBox->isChecked();
    const RawFrame f = buildRawFrame(sendEdit->text(), decimalBox->isChecked(), withCrc, buf);
    if (!f.ok) {
        addLine(f.memoLine);
        return;
    }
    // With the CRC box ticked, f.len counts the two CRC bytes, while sendRaw takes the length
    // without them and the flag beside it: a frame of 8 bytes is passed on as 6.
    const int entered = withCrc ? f.len - 2 : f.len;
    // Bytes left from an earlier exchange must not be joined to the answer to this frame.
    m_replyBytes.clear();
    // The memo lists only what was really written to the port.
    if (!m_scheduler || !m_scheduler->sendRaw(buf.data(), entered, withCrc)) {
        const bool open = m_port && m_port->isOpen();
        const QString why = open ? tr("not sent: the port refused ") : tr("not sent: port closed ");
        addLine(why + f.memoLine);
        return;
    }
    addLine(f.memoLine);
    // From now on onReply also lists each reply as plain hex, until resumePolling switches this
    // off.
    showTraffic = true;
    pausePolling();
}

// Pauses as soon as the text reaches ten characters, as with "01 03 00 0", so that polling is
// already quiet while a frame is being typed. Deleting the text again does not resume it.
void SerialMonitorPanel::onSendTextChanged(const QString& text) {
    if (text.size() > 9) pausePolling();
}

bool SerialMonitorPanel::pollingPaused() const {
    return m_scheduler && !m_scheduler->pollingEnabled();
}

// Does nothing when polling is already off, so pollingPausedChanged is emitted only for a real
// change; resumePolling keeps the same rule.
void SerialMonitorPanel::pausePolling() {
    if (!m_scheduler || !m_scheduler->pollingEnabled()) return;
    m_scheduler->setPollingEnabled(false);
    emit pollingPausedChanged(true);
}

void SerialMonitorPanel::resumePolling() {
    if (!m_scheduler || m_scheduler->pollingEnabled()) return;
    m_scheduler->setPollingEnabled(true);
    showTraffic = false;
    emit pollingPausedChanged(false);
}

void SerialMonitorPanel::onClosePanel() {
    hide(); // hideEvent resumes polling
}

void SerialMonitorPanel::hideEvent(QHideEvent* e) {
    QFrame::hideEvent(e);
    // Only a hide of the panel itself; the main window being minimised leaves it shown.
    if (isHidden()) resumePolling();
}

// Resets the counts held by the bus, not the number shown on the panel; that one changes through
// setReceiveCount.
void SerialMonitorPanel::onZeroCounters() {
    m_context.bus().counters.zero();
    emit countersZeroed();
}

void SerialMonitorPanel::fillPortList() {
    if (m_portsListed) return;
    // Set before the names are fetched, so the list is filled once per panel and a port plugged in
    // later does not join it; its name can still be typed, as the box is editable.
    m_portsListed = true;
    const QString current = portBox->currentText();
    QStringList names = m_context.portNames();
    if (!names.contains(QStringLiteral("SIM"))) names << QStringLiteral("SIM");
    portBox->addItems(names);
    // Adding entries to an empty combo box selects the first of them and overwrites the edit text,
    // so the text from before is put back.
    portBox->setEditText(current);
}

void SerialMonitorPanel::addLine(const QString& line) {
    if (!isVisible()) return;
    // A full memo is emptied as a whole rather than trimmed from the top, so the new line then
    // stands alone.
    if (trafficMemo->document()->blockCount() > kMemoMaxLines) trafficMemo->clear();
    trafficMemo->appendPlainText(line);
}

void SerialMonitorPanel::onRequestSent(std::span<const uint8_t> request) {
    // Done even while the panel is hidden: a new request starts a new reply, and onChunk must not
    // join it to the bytes of the last one.
    m_replyBytes.clear();
    if (!isVisible() || !showSentBox->isChecked()) return;
    addLine(sentLine(m_port && m_port->allWritten(), QTime::currentTime(), request.data(),
                     static_cast<int>(request.size())));
}

// May add two lines for one reply: the plain hex after a raw send, whatever the box says, and the
// received line, which needs the box ticked and at most 100 bytes.
void SerialMonitorPanel::onReply(std::span<const uint8_t> reply) {
    if (!isVisible()) return;
    const int len = static_cast<int>(reply.size());
    if (showTraffic) addLine(toLoggedHex(reply.data(), len));
    if (len <= 100 && showReceivedBox->isChecked())
        addLine(receivedLine(m_port && m_port->allWritten(), QTime::currentTime(), reply.data(), len));
}

// Collects the pieces in which a reply arrives until together they read as an exception reply. The
// line is then shown and the buffer emptied, so one exception is not reported again with the next
// piece.
void SerialMonitorPanel::onChunk(const uint8_t* data, int len) {
    if (!data || len <= 0) return;
    // Drops the old bytes rather than the new ones: with 250 held and 10 arriving, the sum of 260
    // exceeds 256, and only the 10 are kept.
    if (m_replyBytes.size() + len > 256) m_replyBytes.clear();
    m_replyBytes.append(reinterpret_cast<const char*>(data), len);
    const auto* bytes = reinterpret_cast<const uint8_t*>(m_replyBytes.constData());
    const QString line = exceptionReplyLine(bytes, static_cast<int>(m_replyBytes.size()));
    if (line.isEmpty()) return;
    m_replyBytes.clear();
    addLine(line);
}

// Follows the box for sent data, not the one for received data, since the line is made from the
// request that went unanswered.
void SerialMonitorPanel::onTimeout(std::span<const uint8_t> request) {
    if (!isVisible() || !showSentBox->isChecked()) return;
    addLine(outTimeLine(request.data(), static_cast<int>(request.size())));
}

void SerialMonitorPanel::setReceiveCount(int n) {
    receivedCount->setText(QString::number(n));
}

void SerialMonitorPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        // The mouse is in screen coordinates and pos() in those of the parent; their difference
        // stays fixed during the drag. Pressed at (400, 300) with the panel at (100, 50), it is
        // (300, 250), and a move to (410, 305) puts the panel at (110, 55).
        m_dragOffset = e->globalPosition().toPoint() - pos();
        raise();
    }
    QFrame::mousePressEvent(e);
}

void SerialMonitorPanel::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging) {
        QPoint p = e->globalPosition().toPoint() - m_dragOffset;
        if (parentWidget()) {
            const QRect area = parentWidget()->rect();
            // Keeps a strip of about 60 pixels within the parent at either side. For a parent 800
            // wide and a panel 700 wide, x runs from -640 to 739. std::max keeps the upper limit
            // from falling below the left edge when the parent is very narrow.
            p.setX(std::clamp(p.x(), area.left() - width() + 60, std::max(area.left(), area.right() - 60)));
            // The top edge cannot leave the parent upwards, and about 30 pixels stay above its
            // bottom, so the panel can still be grabbed and dragged back.
            p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - 30)));
        }
        move(p);
    }
    QFrame::mouseMoveEvent(e);
}

void SerialMonitorPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (m_dragging) {
        m_dragging = false;
        const QPoint at = pos();
        // Stored once at the end of a drag instead of on every move. A plain click on the panel
        // ends here too and stores the unchanged position.
        shellWorld().settings.mainWindow.update([at](MainWindowSettings& m) {
            m.serialPanelLeft = at.x();
            m.serialPanelTop = at.y();
        });
    }
    QFrame::mouseReleaseEvent(e);
}

// A double-click on the receive caption passes the text of the send field to the context's
// diagnostics and lists the answer line by line. Returning true ends the event here; everything
// else goes on to QFrame.
bool SerialMonitorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == receivedCaption && event->type() == QEvent::MouseButtonDblClick) {
        const QString text = m_context.diagnostics(sendEdit->text());
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
            addLine(line);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
