/*
 * Turns clicks, slider moves and menu choices into commands for one drive and reports what the
 * link or the drive did not take. Run, stop and jog go through the Device and then reportRefusal;
 * a frequency goes from the box through the range check and computeFrequencySetting to the bus
 * queue. Run and stop also start a delayed comparison with the drive's reported state. The box and
 * slider are filled both by the user and by code, so m_userEditing, m_debounce and m_trackFromCode
 * keep the two apart.
 */
#include "DriveControls.h"

#include "AppWindows.h"
#include "Bus.h"
#include "CommandNotices.h"
#include "DeviceFamilies.h"
#include "Dialogs.h"
#include "MonitorDisplay.h"
#include "ParseDecimal.h"
#include "Preferences.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

DriveControls::DriveControls(MonitorContext* ctx, Device* device, MonitorDisplay* display, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_device(device), m_display(display) {
    setObjectName(QStringLiteral("Panel1"));
    setFixedHeight(kHeight);
    auto* pl = new QVBoxLayout(this);
    pl->setContentsMargins(3, 3, 3, 3);
    pl->setSpacing(3);
    // The build steps need the layout made above, and connectCommands and applyCaptions use the
    // widgets and actions they create, so this order must stay.
    buildButtons();
    buildFrequencyLine();
    buildMenu();
    connectCommands();
    applyCaptions();
    m_runCheck.setSingleShot(true);
    m_runCheck.setInterval(kRunCheckMs);
    connect(&m_runCheck, &QTimer::timeout, this, &DriveControls::checkRunState);
    m_menuJog.setSingleShot(true);
    m_menuJog.setInterval(kMenuJogMs);
    connect(&m_menuJog, &QTimer::timeout, this, &DriveControls::onJogReleased);
    frequencySource = kNoValue;
    // Unlike the two timers above this one repeats; Timer1Timer stops it once the debounce is no
    // longer active.
    Timer1.setInterval(280);
    connect(&Timer1, &QTimer::timeout, this, &DriveControls::Timer1Timer);
}

void DriveControls::buildButtons() {
    auto* line1 = new QHBoxLayout;
    line1->setSpacing(2);
    auto makeButton = [&](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog, Enter presses an auto-default button; here that could start or stop a
        // drive.
        b->setAutoDefault(false);
        b->setMinimumWidth(40);
        line1->addWidget(b);
        return b;
    };
    m_moreButton = makeButton("Button3");
    m_runForwardButton = makeButton("Button1");
    m_stopButton = makeButton("Button2");
    m_runReverseButton = makeButton("Button4");
    m_jogForwardButton = makeButton("Button5");
    m_jogReverseButton = makeButton("Button6");
    m_freeStopButton = makeButton("Button7");
    line1->addStretch(1);
    // layout() returns the base class, which has no addLayout; the cast holds because the
    // constructor installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(line1);
}

void DriveControls::buildFrequencyLine() {
    m_frequencyLine = new QWidget(this);
    auto* line2 = new QHBoxLayout(m_frequencyLine);
    line2->setContentsMargins(0, 0, 0, 0);
    line2->setSpacing(4);
    m_frequencyLabel = new QLabel(m_frequencyLine);
    m_frequencyLabel->setObjectName(QStringLiteral("Label1"));
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release that opens the
    // fault code prompt.
    m_frequencyLabel->installEventFilter(this);
    m_frequencyEdit = new QLineEdit(m_frequencyLine);
    m_frequencyEdit->setObjectName(QStringLiteral("Ed_Hz"));
    m_frequencyEdit->setFixedWidth(70);
    m_setFrequencyButton = new QPushButton(m_frequencyLine);
    m_setFrequencyButton->setObjectName(QStringLiteral("But_Hz"));
    m_setFrequencyButton->setAutoDefault(false);
    m_frequencySlider = new QSlider(Qt::Horizontal, m_frequencyLine);
    m_frequencySlider->setObjectName(QStringLiteral("TrackBar1"));
    m_frequencySlider->setRange(0, 100);
    // Set before connectCommands links valueChanged, so this starting position does not reach
    // onTrackBarMoved and sends nothing.
    m_frequencySlider->setValue(20);
    m_frequencySlider->setTickPosition(QSlider::NoTicks);
    line2->addWidget(m_frequencyLabel);
    line2->addWidget(m_frequencyEdit);
    line2->addWidget(m_setFrequencyButton);
    line2->addWidget(m_frequencySlider, 1);
    layout()->addWidget(m_frequencyLine);
}

void DriveControls::buildMenu() {
    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("PMenu"));
    // This is the order on screen. The number is the action's identity for its caption and its
    // connection, so entries can be moved here without touching either. Index 0 stays null.
    for (int i : {1, 2, 6, 7, 3, 4, 5}) {
        m_moreActions[i] = m_moreMenu->addAction(QString());
        m_moreActions[i]->setObjectName(QStringLiteral("N%1").arg(i));
    }
}

void DriveControls::connectCommands() {
    connect(m_runForwardButton, &QPushButton::clicked, this, &DriveControls::onRunForward);
    connect(m_stopButton, &QPushButton::clicked, this, &DriveControls::onStop);
    connect(m_moreButton, &QPushButton::pressed, this, [this] {
        m_moreMenu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
        // The open menu takes the mouse release, so the button would stay drawn as pressed without
        // this.
        m_moreButton->setDown(false);
    });
    connect(m_runReverseButton, &QPushButton::clicked, this, &DriveControls::onRunReverseOrLoad);
    connect(m_jogForwardButton, &QPushButton::pressed, this, &DriveControls::onJogForward);
    connect(m_jogReverseButton, &QPushButton::pressed, this, &DriveControls::onJogReverse);
    connect(m_jogForwardButton, &QPushButton::released, this, &DriveControls::onJogReleased);
    connect(m_jogReverseButton, &QPushButton::released, this, &DriveControls::onJogReleased);
    connect(m_freeStopButton, &QPushButton::clicked, this, &DriveControls::onFreeStop);
    connect(m_moreActions[1], &QAction::triggered, this, &DriveControls::onResetFault);
    connect(m_moreActions[2], &QAction::triggered, this, &DriveControls::onFactoryDefaults);
    connect(m_moreActions[3], &QAction::triggered, this, [this] {
        onJogForward();
        // m_jogging is set only when the jog was queued. The timer then ends it through
        // onJogReleased, the same path as letting go of a button.
        if (m_jogging) m_menuJog.start();
    });
    connect(m_moreActions[4], &QAction::triggered, this, [this] {
        onJogReverse();
        if (m_jogging) m_menuJog.start();
    });
    connect(m_moreActions[5], &QAction::triggered, this, &DriveControls::onSelfLearning);
    connect(m_moreActions[6], &QAction::triggered, this, &DriveControls::onFreeStop);
    connect(m_moreActions[7], &QAction::triggered, this, &DriveControls::onRunReverseOrLoad);
    connect(m_setFrequencyButton, &QPushButton::clicked, this, &DriveControls::onSetFrequency);
    connect(m_frequencyEdit, &QLineEdit::returnPressed, this, &DriveControls::onSetFrequency);
    // What the user types is never overwritten by a poll; leaving the box ends the edit.
    connect(m_frequencyEdit, &QLineEdit::textEdited, this, [this] { m_userEditing = true; });
    connect(m_frequencyEdit, &QLineEdit::editingFinished, this, [this] { m_userEditing = false; });
    // valueChanged also fires when code moves the slider; m_trackFromCode tells the two cases
    // apart.
    connect(m_frequencySlider, &QSlider::valueChanged, this, &DriveControls::onTrackBarMoved);
}

void DriveControls::applyCaptions() {
    // With the function switch off, the Chinese buttons start and load a compressor; the English
    // ones keep their names.
    const bool load = !m_ctx->oscill;
    m_runForwardButton->setText(load ? tr("FWD", "start") : tr("FWD"));
    m_stopButton->setText(tr("Stop"));
    m_moreButton->setText(tr("More▼"));
    m_runReverseButton->setText(load ? tr("REV", "load") : tr("REV"));
    m_jogForwardButton->setText(tr("P_FWD"));
    m_jogReverseButton->setText(tr("P_REV"));
    m_freeStopButton->setText(tr("FStop"));
    m_moreButton->setToolTip(tr("Shortcuts to commonly used actions"));
    m_frequencyLabel->setText(tr("Set frequency"));
    m_setFrequencyButton->setText(tr("Set"));
    const QString more[8] = {QString(),         tr("Reset"),      tr("Default set"),  tr("Jog forward"),
                             tr("Jog reverse"), tr("Self-learn"), tr("Free parking"), tr("Reverse")};
    for (int i = 1; i <= 7; ++i)
        m_moreActions[i]->setText(more[i]);
    // Both entries open a window through windows(); without it they would do nothing, so they are
    // greyed out.
    m_moreActions[2]->setEnabled(m_ctx->windows() != nullptr);
    m_moreActions[5]->setEnabled(m_ctx->windows() != nullptr);
}

// Each option bit shows one button, and 0x80 keeps the frequency line. With 0x8A, reverse (0x02)
// and jog forward (0x08) are visible, jog reverse and free stop are hidden and the line stays.
// With 0x0A the buttons are the same but the line goes. That shrinking is done once and is not
// undone by later options.
void DriveControls::showDeviceOptions() {
    const uint8_t opts = m_device->imageByte(devdata::kOptions);
    m_runReverseButton->setVisible(opts & 0x02);
    m_jogReverseButton->setVisible(opts & 0x04);
    m_jogForwardButton->setVisible(opts & 0x08);
    m_freeStopButton->setVisible(opts & 0x10);
    if (!(opts & 0x80) && !m_bottomShrunk) {
        m_bottomShrunk = true;
        m_frequencyLine->hide();
        setFixedHeight(36);
    }
}

void DriveControls::followSetPoint() {
    // The box and the slider show the drive's own set-point whenever the user is not editing
    // (focused, typed into, or the slider just moved); a poll never overwrites an edit, and
    // nothing is shown that the drive has not said.
    if (m_frequencyEdit->hasFocus() || m_userEditing || m_debounce.active()) return;
    const auto pos = m_display->pairs().frequencyPosition();
    if (!pos) return;
    const QString text = cellValueOrEmpty(m_display->gridCellText(*pos));
    if (text.isEmpty() || text == m_frequencyEdit->text()) return; // not read (yet): left as it is
    m_frequencyEdit->setText(text);
    // Remembered so that restoreFrequencyBox can return to it after a rejected entry.
    m_boxShown = text;
    double value = 0;
    if (parseDecimal(text, &value)) {
        // Without the flag, moving the slider here would count as a user's move and send the
        // drive's own set-point back to it.
        m_trackFromCode = true;
        m_frequencySlider->setValue(trackPositionFor(value, m_device->imageWord(devdata::kMaxHz)));
        m_trackFromCode = false;
    }
}

void DriveControls::setStatus(StatusSlot slot, const QString& text) {
    m_ctx->status(slot, text);
}

void DriveControls::showMessage(const QString& text) {
    m_ctx->dialogs().inform(this, text);
}

// Reached from the Set button, from Enter in the box and from Timer1Timer after a slider move. In
// each case the value is read from the box, so whoever calls this must have put the text there
// first.
void DriveControls::onSetFrequency() {
    // m_device is a QPointer and turns null when the device is destroyed, which can happen while
    // this panel still exists; the command handlers test it for that reason.
    if (!m_device) return;
    double value = 0;
    if (!parseDecimal(m_frequencyEdit->text(), &value)) {
        // Text that is not a number stays in the box to be corrected, whereas a number out of
        // range is replaced below.
        showMessage(QStringLiteral("input error"));
        return;
    }
    FreqRequest req;
    req.value = value;
    req.max = m_device->imageWord(devdata::kMaxHz);
    req.type = m_device->typeCode;
    // The previously sent value and the register values last known for the device go into the
    // calculation; nothing is read from the drive here.
    req.last = m_lastSent;
    req.reg101 = m_device->valueOf(101);
    req.regF004 = m_device->valueOf(0xF004);
    req.regF003 = m_device->valueOf(0xF003);
    setStatus(StatusSlot::Activity, QStringLiteral("MAX HZ ") + QString::number(req.max));
    if (auto why = frequencyRangeMessage(value, req.max)) {
        // Outside 0 .. maximum: say the limit, put the box back, send nothing.
        restoreFrequencyBox();
        showMessage(*why);
        return;
    }
    const FreqOutcome out = computeFrequencySetting(req);
    // Taken over before the send, so the source is kept even when the link refuses the write.
    if (out.hzSource) frequencySource = *out.hzSource;
    if (!out.logText.isEmpty()) logMessage(out.logText, QStringLiteral("parameter"), 0, 15);
    // Function 6 writes a single register. When the calculation yields no write, the queue is not
    // touched and the code goes on as after a successful send.
    if (out.write &&
        !m_ctx->bus().queueRequest(m_device->station(), 6, out.write->reg, out.write->value, 0)) {
        // Not sent: "last" stays, so the same value can be sent once the link takes it.
        showMessage(commandNotSentText(m_ctx->bus().lastRefusal()));
        return;
    }
    m_lastSent = out.last;
    m_userEditing = false;
    if (!out.showResult) return;
    m_frequencyEdit->setText(out.boxText);
    m_boxShown = out.boxText;
    // Without the flag, setValue would reach onTrackBarMoved, which rewrites the box and starts
    // the debounce, ending in a second send.
    m_trackFromCode = true;
    m_frequencySlider->setValue(out.trackPos);
    m_trackFromCode = false;
    setStatus(StatusSlot::Notice, QStringLiteral("Send CMD ") + QString::number(m_lastSent));
}

void DriveControls::restoreFrequencyBox() {
    m_userEditing = false;
    m_frequencyEdit->setText(m_boxShown);
    double shown = 0;
    // If the remembered text is not a number, the slider stays where it is.
    if (m_device && parseDecimal(m_boxShown, &shown)) {
        m_trackFromCode = true;
        m_frequencySlider->setValue(trackPositionFor(shown, m_device->imageWord(devdata::kMaxHz)));
        m_trackFromCode = false;
    }
}

// Call it straight after a device command, as it asks the device about its refusal and the bus for
// the latest reason. True means the user has been told, so callers skip whatever belongs to a
// command that went out.
bool DriveControls::reportRefusal() {
    if (!m_device || !m_device->commandRefused()) return false;
    showMessage(commandNotSentText(m_ctx->bus().lastRefusal()));
    return true;
}

// A user's move only fills the box and restarts the debounce; the value goes out later, when
// Timer1Timer finds the wait over and calls onSetFrequency.
void DriveControls::onTrackBarMoved(int pos) {
    if (m_trackFromCode || !m_device) return;
    m_frequencyEdit->setText(trackBarText(m_device->imageWord(devdata::kMaxHz), pos));
    m_debounce.restart();
    Timer1.start();
}

void DriveControls::Timer1Timer() {
    // tick() advances the debounce and must come before the active() test, so that the timer stops
    // in the same pass that sends the value.
    if (m_debounce.tick()) onSetFrequency();
    if (!m_debounce.active()) Timer1.stop();
}

void DriveControls::onRunForward() {
    if (!m_device) return;
    // Two kinds of failure are kept apart: runForward returns its own reason as text, while a
    // refusal by the link is found by reportRefusal. The run check starts only when neither
    // occurred.
    const QString why = m_device->runForward();
    if (!why.isEmpty()) {
        logMessage(why, QStringLiteral("parameter"), 0, 15);
        showMessage(why);
        return;
    }
    if (!reportRefusal()) expectRunning(true);
}

void DriveControls::onStop() {
    if (!m_device) return;
    // Cleared first, so that releasing a jog button afterwards, or the menu jog's timer running
    // out, does not send a second stop.
    m_jogging = false;
    m_device->stop();
    if (!reportRefusal()) expectRunning(false);
}

void DriveControls::onRunReverseOrLoad() {
    if (!m_device) return;
    // The same condition applies to the menu entry, which shares this handler. Loading is not a
    // run command, so no run check follows.
    if (!m_ctx->oscill && !preferences().english) { // the button loads the compressor
        m_device->loadCompressor();
        reportRefusal();
        return;
    }
    m_device->runReverse();
    if (!reportRefusal()) expectRunning(true);
}

void DriveControls::onJogForward() {
    startJog(true);
}

void DriveControls::onJogReverse() {
    startJog(false);
}

void DriveControls::startJog(bool forward) {
    if (!m_device) return;
    const bool queued = forward ? m_device->jogForward() : m_device->jogReverse();
    // A jog that was not queued leaves this false, and the release then sends no stop.
    m_jogging = queued;
    reportRefusal();
}

void DriveControls::onJogReleased() {
    // Stopped before the test below, so a menu jog ended early by a button release leaves no timer
    // that could cut short a later jog.
    m_menuJog.stop();
    if (!m_jogging || !m_device) return;
    m_jogging = false;
    m_device->stop();
    reportRefusal();
}

void DriveControls::expectRunning(bool running) {
    if (!m_device || m_device->commandRefused()) return;
    // A newer command replaces the expectation and restarts the wait: with a run at 0 s and a stop
    // at 1 s, the check comes at 4 s and asks only whether the drive stopped.
    m_expectRunning = running;
    m_runCheck.start();
}

QString DriveControls::runStateProblem() const {
    // An empty result means there is nothing to complain about: no device, no command being
    // checked or, below, a state that agrees with the command.
    if (!m_device || !m_expectRunning) return {};
    const bool running = m_device->runningValue != 0;
    if (running == *m_expectRunning) return {};
    if (!*m_expectRunning) return tr("The drive did not stop within %1 s").arg(kRunCheckMs / 1000);
    // The usual cause: the drive takes its run commands from the keypad or terminals.
    const uint16_t source = m_device->valueOf(0xF002);
    // A source that was not read proves nothing, so it gets the general text below, as does 2, the
    // bus. A known value of 1 gives the message ending in "P0.02 = 1".
    if (source != kNoValue && source != 2)
        return tr("The drive did not start: its command source is not the bus (P0.02 = %1)").arg(source);
    return tr("The drive did not start within %1 s").arg(kRunCheckMs / 1000);
}

void DriveControls::checkRunState() {
    // Must be worked out before the reset, since runStateProblem reads m_expectRunning.
    const QString problem = runStateProblem();
    m_expectRunning.reset();
    if (problem.isEmpty()) return;
    logMessage(problem, QStringLiteral("RunCheck"), 0, 20);
    showMessage(problem);
}

void DriveControls::onFreeStop() {
    if (!m_device) return;
    m_device->freeStop();
    if (reportRefusal()) return;
    // The displayed fault is cleared only once the command was not refused.
    clearFault();
}

void DriveControls::onResetFault() {
    if (!m_device) return;
    if (m_device->resetFault()) {
        clearFault();
        return;
    }
    // resetFault returns false both when the link refused and when there was nothing to reset;
    // only the second case gets this text.
    if (!reportRefusal()) showMessage(tr("not faults and cannot be reset button！"));
}

void DriveControls::onFactoryDefaults() {
    // For the excluded family, or without windows, the choice does nothing and shows no message.
    if (m_device && !isInFamily(m_device->typeCode, family::kWQ) && m_ctx->windows())
        m_ctx->windows()->openFactoryDefaults(m_device);
}

void DriveControls::onSelfLearning() {
    if (!m_device) return;
    if (isInFamily(m_device->typeCode, "KR31E MV3E KR31PE AC60E MV5E")) {
        showMessage(tr("This converter not support motor self-learning"));
        return;
    }
    if (AppWindows* windows = m_ctx->windows()) windows->openSelfLearning(m_device);
}

// A lookup by number: the code typed is stored as the device's fault and its name appears in the
// state bar. No command is sent to the drive.
void DriveControls::onFindFaultCode() {
    if (!m_device) return;
    QString answer;
    const bool ok = m_ctx->dialogs().prompt(this, QStringLiteral("find fault"),
                                            QStringLiteral("input fault code"), &answer);
    if (!ok || answer.isEmpty()) return;
    for (QChar c : answer)
        if (!c.isDigit()) return;
    bool num = false;
    const uint v = answer.toUInt(&num);
    // The fault field has 16 bits; without this limit 70000 would be cut to 4464 and show another
    // fault's name.
    if (!num || v > 65535) return;
    m_device->fault = static_cast<uint16_t>(v);
    m_display->setStateBarText(3, m_ctx->faultName(m_device));
}

void DriveControls::clearFault() {
    m_display->clearFault();
}

bool DriveControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_frequencyLabel && event->type() == QEvent::MouseButtonRelease) {
        onFindFaultCode();
        // True ends the handling of this release; other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
