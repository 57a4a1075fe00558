/*
 * Ties the bus, the port, the device list and the shared windows together for the life of the
 * program. start() stores the view, runs the start-up sequence and then connects the device list,
 * so that later changes to it adjust the polling queues. Two timers drive the rest: one ticks the
 * clock, the other lets the port watch look for a lost or returned port. Port events from the user
 * and from the watch lead to the same steps: forget old values, queue start commands, tell the
 * views. shutdown() sets a flag that silences ticks and boxes, hands the runtime over and closes
 * the port last.
 */
#include "DriveDeskApp.h"

#include "BatchWindow.h"
#include "Bus.h"
#include "CompareWindow.h"
#include "DevTypes.h"
#include "DeviceList.h"
#include "DriveFaultAlarms.h"
#include "FactoryDefaultsDialog.h"
#include "FaultLogWindow.h"
#include "FaultNameEditor.h"
#include "MonitorRowEditor.h"
#include "OperationPanel.h"
#include "OscilloscopeWindow.h"
#include "ParamDb.h"
#include "ParamRecordEditorDialog.h"
#include "ParameterListWindow.h"
#include "PollScheduler.h"
#include "PortSwitch.h"
#include "PortWatch.h"
#include "QtCommPort.h"
#include "ReadoutWindow.h"
#include "ReportDialog.h"
#include "SelectedDevice.h"
#include "SelfLearningDialog.h"
#include "ShellWindowRules.h"
#include "ShellWindows.h"
#include "ShellWorld.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

DriveDeskApp::DriveDeskApp(const AppOptions& options, QObject* parent) : QObject(parent), m_options(options) {
    // A callback and not a fixed flag, because the answer changes during the run: once closing
    // begins, boxes are no longer allowed.
    m_boxes.allowed = [this] { return boxesAllowed(); };
    m_port = std::make_unique<PortSwitch>(m_options.portFactory);
    // The watch is given a plain pointer to the port, so the port is made first. The member order
    // also makes the watch go before the port on destruction.
    m_portWatch = std::make_unique<PortWatch>(m_port.get());
    m_portWatch->failureReason = [this] {
        auto* real = dynamic_cast<QtCommPort*>(m_port->backend());
        // A backend of another kind than QtCommPort gives an empty reason; onPortOpenFailed then
        // falls back to its general text.
        return real ? portFailureText(real->lastError()) : QString();
    };
    m_portWatch->present = [this] {
        const QString name = m_port->portName.trimmed();
        if (PortSwitch::kindOf(name) != PortSwitch::Kind::Serial) return true; // tried on open
        // A name such as "/dev/ttyS0" is a path and is tested as a file; a name such as "COM3" is
        // looked up in the list of ports the system reports.
        if (name.startsWith(u'/')) return QFileInfo::exists(name);
        return QtCommPort::availablePortNames().contains(name);
    };
}

DriveDeskApp::~DriveDeskApp() {
    if (m_port) {
        // The callbacks are dropped before the close, so that nothing arriving during it is passed
        // on to receivers that are being taken down. After shutdown() this merely repeats what was
        // done there.
        m_port->onData = nullptr;
        m_port->onDataSeen = nullptr;
        m_port->close();
    }
}

void DriveDeskApp::start(StartupView& startup, AppView& view) {
    // Stored before anything else: windowParent() and status() go through the view, and the
    // start-up sequence may already call back into the application.
    m_view = &view;
    m_shellWindows = new ShellWindows(*this, view.windowParent());
    const QString dir = ShellStartup::programDirOf(m_options.programDir);
    // The port is opened by the start-up sequence (the view's step, so that the serial panel
    // shows it), before the runtime with the device list is handed over here.
    m_runtime = ShellStartup::run(dir, m_bus, m_port.get(), startup, m_options.startTimers);
    // The connections are made after the sequence has run, so drives added while the list was
    // loading do not reach pollDevice; their requests are not queued from here.
    if (DeviceList* list = devices()) {
        connect(list, &DeviceList::deviceAdded, this, &DriveDeskApp::pollDevice);
        connect(list, &DeviceList::deviceChanged, this, &DriveDeskApp::repollDevice);
        connect(list, &DeviceList::deviceAboutToBeRemoved, this, &DriveDeskApp::stopPolling);
        m_faultAlarms = new DriveFaultAlarms(
            *list, [](const Device& dev) { return faultText(dev); }, this);
    }
    if (m_port->isOpen()) queuePortOpenCommands();
    startClock();
}

void DriveDeskApp::startClock() {
    m_secondTimer.setInterval(1000);
    connect(&m_secondTimer, &QTimer::timeout, this, &DriveDeskApp::onSecondTick);
    m_portTimer.setInterval(PortWatch::kRetryMs);
    connect(&m_portTimer, &QTimer::timeout, this, &DriveDeskApp::checkPort);
    // Intervals and connections are in place either way; without timers the same slots are called
    // by hand. A second call of this method would connect them twice.
    if (!m_options.startTimers) return;
    m_secondTimer.start();
    m_portTimer.start();
}

void DriveDeskApp::onSecondTick() {
    if (m_shutDown) return;
    // An exception must not escape from a slot into Qt's event loop. It is logged instead, and
    // secondTick is still emitted, so the views keep their clock when the settings file has
    // trouble.
    try {
        const QString closed = shellWorld().file.idleTick();
        if (!closed.isEmpty()) status(StatusSlot::Notice, closed);
    } catch (const std::exception& e) {
        logMessage(QString::fromLocal8Bit(e.what()), QStringLiteral("Timer"), 0, 100);
    } catch (...) {
        logMessage(QStringLiteral("unknown error"), QStringLiteral("Timer"), 0, 100);
    }
    emit secondTick();
}

void DriveDeskApp::queuePortOpenCommands() {
    if (DeviceList* list = devices()) queueStartCommands(*list);
}

void DriveDeskApp::forgetDriveValues() {
    if (m_view) m_view->showPendingReplies(); // what came before is shown before it is forgotten
    if (DeviceList* list = devices()) list->forgetReadValues(); // each drive's views are told
    emit driveValuesForgotten();
}

void DriveDeskApp::onPortOpened() {
    // During start-up the sequence opens the port before the device list is here; start()
    // queues the start commands once it is.
    if (devices()) {
        forgetDriveValues();
        queuePortOpenCommands();
    }
    m_portWatch->setOpened();
    emit portStateChanged();
}

void DriveDeskApp::onPortOpenFailed(const QString& reason) {
    // The port's own account first: it names the remedy (the group to join, the program that
    // holds the port).
    QString why = reason;
    // The first text that is not empty wins: the caller's reason, then the backend's last error,
    // then the general words.
    if (why.isEmpty()) why = m_portWatch->failureReason();
    if (why.isEmpty()) why = tr("cannot open");
    m_portWatch->setFailed(why);
    emit portStateChanged();
}

void DriveDeskApp::onPortClosed() {
    m_portWatch->setClosed();
    emit portStateChanged();
}

void DriveDeskApp::checkPort() {
    if (m_shutDown) return;
    // Read before check(), which can change it: a port closed here and open afterwards was
    // reopened by the watch, so its drives need their start commands.
    const bool wasOpen = m_port->isOpen();
    if (!m_portWatch->check()) return;
    const bool lostOrBack = m_portWatch->state() == PortWatch::State::Lost || m_portWatch->reconnected();
    // Lost (and maybe back at once): what the screens hold is from before and, after a reconnect,
    // possibly from another bus; off-line until each drive answers again.
    if (lostOrBack && devices()) forgetDriveValues();
    if (!wasOpen && m_port->isOpen()) queuePortOpenCommands();
    emit portStateChanged();
}

void DriveDeskApp::pollDevice(Device* dev) {
    // Only bit 0 counts: an options byte of 0x05 lets the drive be polled, 0x04 does not.
    if (!(dev->imageByte(devdata::kOptions) & 0x01)) return; // not enabled: not polled
    queueCyclicRequests(m_bus, dev->typeCode, dev->station(), SectionRequests::Cyclic);
    // Cyclic requests may wait in the queue while the port is closed. The one-shot ones are left
    // out then, and follow through queuePortOpenCommands at the next open.
    if (m_port->isOpen()) queueCyclicRequests(m_bus, dev->typeCode, dev->station(), SectionRequests::OneShot);
}

void DriveDeskApp::repollDevice(Device* dev) {
    // Removal comes first, or the new requests would be queued beside the old ones. If the edit
    // cleared the enable bit, pollDevice returns early and the station is left without cyclic
    // requests.
    removeCyclicOf(m_bus.queues, dev->station());
    pollDevice(dev);
}

void DriveDeskApp::stopPolling(Device* dev) {
    // Requests belong to a station, not to a drive. With two drives on station 3, removing the
    // first leaves the requests for the second; removing that one clears them. The drive itself is
    // skipped because it can still be in the list at this moment.
    for (Device* other : devices()->all())
        if (other != dev && other->station() == dev->station()) return;
    removeCyclicOf(m_bus.queues, dev->station());
}

void DriveDeskApp::shutdown(ShutdownView& view) {
    if (m_shutDown) return;
    // Set before any teardown: from here on the ticks return at once, boxesAllowed() is false and
    // a second call does nothing.
    m_shutDown = true;
    m_secondTimer.stop();
    m_portTimer.stop();
    // Every other window goes with the main window: none keeps the process alive or shows a
    // frozen picture of a link that is gone.
    if (m_oscilloscope) m_oscilloscope->endForShutdown();
    QWidget* main = windowParent();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && !w->isModal()) w->hide();
    // The runtime is given up while the port object still exists, since the scheduler works on it;
    // the port is closed only afterwards.
    ShellShutdown::run(std::move(m_runtime), view);
    if (m_port) {
        m_port->onData = nullptr;
        m_port->onDataSeen = nullptr;
        m_port->close();
    }
}

void DriveDeskApp::tellFailedSaves(QWidget* parent) {
    const QStringList& failed = shellWorld().failedSaves;
    if (failed.isEmpty()) return;
    const QString text = tr("Not saved (the old files are kept): ") + failed.join(QStringLiteral(", "));
    logMessage(text, QStringLiteral("Message"), 0, 100);
    // The real box is called directly and not through m_boxes, which would ask boxesAllowed() and
    // get false after shutdown. With noMessageBoxes set and no dialogs supplied, the log entry is
    // all that remains.
    if (m_options.dialogs)
        m_options.dialogs->inform(parent, text);
    else if (!m_options.noMessageBoxes)
        QMessageBox::warning(parent, QString(), text);
}

bool DriveDeskApp::boxesAllowed() const {
    return !m_options.noMessageBoxes && !m_boxesStopped && !m_shutDown;
}

CommPort* DriveDeskApp::port() const {
    return m_port.get();
}

ShellWindows* DriveDeskApp::shellWindows() const {
    return m_shellWindows;
}

ReportDialog* DriveDeskApp::reportDialog() const {
    return m_report;
}

OscilloscopeWindow* DriveDeskApp::oscilloscope() const {
    return m_oscilloscope;
}

QWidget* DriveDeskApp::windowParent() const {
    // Null until start() has stored the view, so a shared window created earlier would have no
    // parent to close it.
    return m_view ? m_view->windowParent() : nullptr;
}

PollScheduler* DriveDeskApp::scheduler() const {
    return m_runtime.scheduler.get();
}

DeviceList* DriveDeskApp::devices() const {
    return m_runtime.devices.get();
}

Dialogs& DriveDeskApp::dialogs() {
    if (m_options.dialogs) return *m_options.dialogs;
    return m_boxes;
}

void DriveDeskApp::status(StatusSlot slot, const QString& text) {
    // Without a view the text is dropped, not kept for later.
    if (m_view) m_view->status(slot, text);
}

Device* DriveDeskApp::selectedDevice() {
    // The leading :: is essential: without it the name would find this method itself and recurse
    // without end.
    return ::selectedDevice();
}

void DriveDeskApp::setSelectedDevice(Device* dev) {
    ::setSelectedDevice(dev);
}

DesktopItems* DriveDeskApp::desktopItems() {
    return m_view ? m_view->desktopItems() : nullptr;
}

void DriveDeskApp::setBackgroundStretch(bool stretch) {
    if (m_view) m_view->setBackgroundStretch(stretch);
}

OperationPanel* DriveDeskApp::operationPanel() {
    // The pattern of all the shared windows: the main window owns them as parent, and the guarded
    // pointer turns null if one is deleted, so the next request makes a new one instead of using a
    // dead pointer.
    if (!m_operationPanel) m_operationPanel = new OperationPanel(this, windowParent());
    return m_operationPanel;
}

ParamRecordEditor* DriveDeskApp::recordEditor() {
    if (!m_recordEditor) m_recordEditor = new ParamRecordEditorDialog(*this, windowParent());
    return m_recordEditor;
}

MonitorRowEditor* DriveDeskApp::monitorRowEditor() {
    if (!m_monitorRowEditor) m_monitorRowEditor = new MonitorRowEditor(*this, windowParent());
    return m_monitorRowEditor;
}

FaultNameEditor* DriveDeskApp::faultNameEditor() {
    if (!m_faultNameEditor) m_faultNameEditor = new FaultNameEditor(*this, windowParent());
    return m_faultNameEditor;
}

BatchWindow* DriveDeskApp::batchWindow() {
    if (!m_batchWindow) m_batchWindow = new BatchWindow(this, windowParent());
    return m_batchWindow;
}

void DriveDeskApp::openParameterList(Device* dev) {
    if (!m_parameterList) m_parameterList = new ParameterListWindow(this, windowParent());
    // One window serves all drives; each call points the existing window at the drive given.
    m_parameterList->openFor(dev);
}

void DriveDeskApp::openReadout(Device* dev) {
    if (!m_readout) m_readout = new ReadoutWindow(this, windowParent());
    m_readout->openFor(dev);
}

void DriveDeskApp::openCompare(Device* dev) {
    if (!m_compareWindow) m_compareWindow = new CompareWindow(this, windowParent());
    m_compareWindow->openFor(dev);
}

void DriveDeskApp::openFactoryDefaults(Device* dev) {
    if (!m_factoryDefaults) m_factoryDefaults = new FactoryDefaultsDialog(this, windowParent());
    m_factoryDefaults->openFor(dev);
}

void DriveDeskApp::openSelfLearning(Device* dev) {
    if (!m_selfLearning) m_selfLearning = new SelfLearningDialog(this, windowParent());
    m_selfLearning->openFor(dev);
}

void DriveDeskApp::openReport(Device* dev) {
    if (!m_report) m_report = new ReportDialog(this, windowParent());
    m_report->openFor(dev);
}

void DriveDeskApp::openFaultLog() {
    if (!m_faultLog) m_faultLog = new FaultLogWindow(this, windowParent());
    // The selection is read once, at opening, and may be null, so FaultLogWindow has to accept
    // having no drive.
    m_faultLog->openFor(selectedDevice());
}

void DriveDeskApp::openOscilloscope() {
    if (!m_oscilloscope) m_oscilloscope = new OscilloscopeWindow(this, windowParent());
    m_oscilloscope->open();
}

QImage DriveDeskApp::scopePicture() {
    // Asking for the picture does not create the oscilloscope; if it was never opened, the caller
    // gets a null image and must allow for that.
    return m_oscilloscope ? m_oscilloscope->recordingPicture().toImage() : QImage();
}
