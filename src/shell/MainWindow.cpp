/*
 * Joins the application object to what the user sees: device tree, desktop with its labels,
 * animations and monitor panels, serial panel, menu and status bar. The constructor builds the
 * widgets and connects the signals, then starts the application, and only after that uses the
 * device list and the settings. Replies from the poll scheduler are gathered first and reach
 * labels and panels later, in batches, while a once-a-second tick updates the counters and marks
 * silent stations. The tree and animations wait for the first showing. However the window ends,
 * shutdown does its work once, and a close from inside a nested event loop is put off.
 */
#include "MainWindow.h"

#include "BatchWindow.h"
#include "Bus.h"
#include "DesktopItems.h"
#include "DeviceList.h"
#include "FaultBanner.h"
#include "FaultNameEditor.h"
#include "Frames.h"
#include "MainMenu.h"
#include "MainStatusBar.h"
#include "MainWindowPlacement.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "MonitorPanels.h"
#include "MonitorRowEditor.h"
#include "OfflineMarks.h"
#include "OperationPanel.h"
#include "OscilloscopeWindow.h"
#include "ParamDb.h"
#include "PollScheduler.h"
#include "PortSwitch.h"
#include "PortWatch.h"
#include "Preferences.h"
#include "QtCommPort.h"
#include "ReplyFrames.h"
#include "SelectedDevice.h"
#include "SerialMonitorPanel.h"
#include "ShellWindowRules.h"
#include "ShellWindows.h"
#include "ShellWorld.h"
#include "TreeRules.h"
#include "WidgetHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using shellui::fromWindowsColour;
// The desktop's plain colour, set when the layout is built and again by finish; a stored colour
// replaces it when the window is shown.
const QColor kSilver(0xC0, 0xC0, 0xC0);

} // namespace

MainWindow::MainWindow(DriveDeskApp& app, QWidget* parent)
    : QMainWindow(parent), ForwardedHost(app), m_app(app) {
    setObjectName(QStringLiteral("MainF"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    buildLayout();
    buildMenu();
    // Passes the raw received bytes to the serial panel as they come in, apart from the decoded
    // replies that arrive through bindEvents.
    m_app.portSwitch()->onDataSeen = [this](const uint8_t* data, int len) {
        m_serialPanel->onChunk(data, len);
    };
    // The panel is where the user opens and closes the port; what follows is the application's.
    connect(m_serialPanel, &SerialMonitorPanel::portOpened, &m_app, &DriveDeskApp::onPortOpened);
    // The signal carries no reason, so the panel is asked for its last open error at the moment of
    // the failure.
    connect(m_serialPanel, &SerialMonitorPanel::portOpenFailed, this,
            [this] { m_app.onPortOpenFailed(m_serialPanel->lastOpenError()); });
    connect(m_serialPanel, &SerialMonitorPanel::portClosed, &m_app, &DriveDeskApp::onPortClosed);
    connect(&m_app, &DriveDeskApp::portStateChanged, this, [this] {
        m_serialPanel->setOpenState(m_app.port()->isOpen());
        updateLinkStatus();
    });
    connect(&m_app, &DriveDeskApp::driveValuesForgotten, this, &MainWindow::markSilent);
    connect(&m_app, &DriveDeskApp::secondTick, this, &MainWindow::showSecond);
    connect(m_serialPanel, &SerialMonitorPanel::pollingPausedChanged, this, [this] { updateLinkStatus(); });
    connect(m_serialPanel, &SerialMonitorPanel::countersZeroed, this,
            [this] { status(StatusSlot::Notice, QString()); });
    // The window passes itself for both arguments. Widgets, menu and the connections above must
    // exist by now, because the application calls back into this window while it starts. The
    // device list, the caption and the layout settings are read only below this call.
    m_app.start(*this, *this);
    m_tree->setDevices(devices());
    // The list may be null after the start; the window then runs without device signals, and the
    // other uses of devices() that can meet this case check it too.
    if (devices()) {
        connect(devices(), &DeviceList::deviceAboutToBeRemoved, this, &MainWindow::detachDevice);
        connect(devices(), &DeviceList::deviceAdded, this, &MainWindow::attachDevice);
        connect(devices(), &DeviceList::deviceChanged, this, &MainWindow::applyDeviceRecord);
        connect(devices(), &DeviceList::statusChanged, this, &MainWindow::showDriveStatus);
    }

    // The site caption from the settings, then the program's own name.
    setWindowTitle(shellWorld().caption() + QStringLiteral(" · DriveDesk"));
    m_panels->oscill = shellWorld().settings.layout->showOscilloscope;
    m_panels->fontFamily = font().family();
    updateLinkStatus();
    // Logging out or any other end of the event loop still saves everything.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::shutdown);
}

// Covers a window destroyed without being closed. It runs while the child widgets still exist,
// since Qt deletes them only in the base class destructor, so their positions and contents can
// still be read.
MainWindow::~MainWindow() {
    shutdown();
}

// Creation order matters: the desktop must exist before the picture, serial panel, desktop items
// and monitor panels, which take it as their parent. The signals at the end need the tree and the
// status bar.
void MainWindow::buildLayout() {
    auto* PanS = new QWidget(this);
    PanS->setObjectName(QStringLiteral("PanS"));
    auto* v = new QVBoxLayout(PanS);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_topBar = new QWidget(PanS);
    m_topBar->setObjectName(QStringLiteral("Pa_bar"));
    m_topBar->setFixedHeight(41);
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->addStretch(1);
    m_faultBanner = new FaultBanner(m_topBar);
    connect(m_faultBanner, &FaultBanner::doubleClicked, &m_app, &DriveDeskApp::openFaultLog);
    bar->addWidget(m_faultBanner, 3);
    v->addWidget(m_topBar);

    auto* splitter = new QSplitter(Qt::Horizontal, PanS);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    m_tree = new DeviceTree(splitter);
    m_tree->hide();
    m_desktop = new QWidget(splitter);
    m_desktop->setObjectName(QStringLiteral("DetailPan"));
    m_desktop->setAutoFillBackground(true);
    QPalette pal = m_desktop->palette();
    pal.setColor(QPalette::Window, kSilver);
    m_desktop->setPalette(pal);
    // The picture label is in no layout, so eventFilter has to resize it whenever the desktop
    // changes size.
    m_desktop->installEventFilter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_desktop);
    // With stretch 0 for the tree and 1 for the desktop, a wider window gives its extra width to
    // the desktop and the tree keeps its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    v->addWidget(splitter, 1);

    m_background = new QLabel(m_desktop);
    m_background->setObjectName(QStringLiteral("Img_BK"));
    m_background->hide();
    m_serialPanel = new SerialMonitorPanel(*this, m_desktop);
    // The collector calls back with one device, its station and the addresses that were gathered;
    // that goes to the three-argument showReplies, while the one without arguments forces delivery
    // at once.
    m_replyFrames =
        new ReplyFrames([this](Device* dev, uint8_t station,
                               const QList<uint16_t>& addresses) { showReplies(dev, station, addresses); },
                        this);
    m_desktopItems = new DesktopItems(m_desktop, this);
    m_panels = std::make_unique<MonitorPanels>(m_desktop, m_app);
    // A moved label only sets a flag here; writing the labels file is left to saveLabels.
    m_desktopItems->onMoved = [] { shellWorld().labelsChanged = true; };

    setCentralWidget(PanS);

    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);

    connect(m_tree, &DeviceTree::deviceSelected, this, [this](Device* dev) { setSelectedDevice(dev); });
    connect(m_tree, &DeviceTree::panelWanted, this, &MainWindow::showPanelOf);
    connect(m_tree, &DeviceTree::compareWanted, &m_app, &DriveDeskApp::openCompare);
    connect(m_tree, &DeviceTree::reportWanted, &m_app, &DriveDeskApp::openReport);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it) { onTreeDoubleClick(it); });
    connect(m_tree, &DeviceTree::nodeExpanded, this, [this](const QString& text, int index) {
        status(StatusSlot::Activity, text + QStringLiteral(" index= ") + QString::number(index) +
                                         QStringLiteral(" Expanded ") +
                                         QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        m_tree->fitWidth();
    });
}

void MainWindow::buildMenu() {
    m_menu = new MainMenu(menuBar());
    connect(m_menu->serialPanel, &QAction::triggered, this, [this] { m_serialPanel->toggle(); });
    connect(m_menu->deviceManagement, &QAction::triggered, this,
            [this] { shellWindows()->openDeviceManagement(); });
    connect(m_menu->desktopLabels, &QAction::triggered, this, [this] { shellWindows()->openLabels(); });
    connect(m_menu->exit, &QAction::triggered, this, &QWidget::close);
    connect(m_menu->desktopLayout, &QAction::triggered, this, [this] { shellWindows()->openLayout(); });
    connect(m_menu->deviceTree, &QAction::triggered, this, &MainWindow::onToggleDeviceTree);
    connect(m_menu->faultLog, &QAction::triggered, &m_app, &DriveDeskApp::openFaultLog);
    connect(m_menu->registers, &QAction::triggered, this, [this] { shellWindows()->openRegisterWindow(); });
    connect(m_menu->report, &QAction::triggered, this, [this] { m_app.openReport(selectedDevice()); });
    connect(m_menu->about, &QAction::triggered, this, [this] { shellWindows()->openAbout(); });
    connect(m_menu->help, &QAction::triggered, this, [this] { shellWindows()->openHelp(); });
}

// The link status is refreshed as well, because the pause notice takes its translated text only
// when showPaused runs.
void MainWindow::applyLanguageCaptions() {
    m_menu->applyLanguage();
    m_statusBar->applyLanguage();
    m_serialPanel->applyLanguage();
    updateLinkStatus();
}

bool MainWindow::english() const {
    return preferences().english;
}

QString MainWindow::portStatusText() const {
    return m_statusBar->portText();
}

QString MainWindow::pausedStatusText() const {
    return m_statusBar->pausedText();
}

// Reads both states afresh on each call, so any signal that may have changed the port or the pause
// can simply call it.
void MainWindow::updateLinkStatus() {
    m_statusBar->showPort(m_app.portWatch()->statusText(),
                          m_app.portWatch()->state() == PortWatch::State::Open);
    m_statusBar->showPaused(m_serialPanel->pollingPaused());
}

void MainWindow::markSilent() {
    markSilentStations(devices(), scheduler(), m_desktop, m_desktopItems, m_tree);
}

// The scheduler's hooks capture this window and use the serial panel, so they must not be called
// once the window is gone. Replies go through onReply to both the serial panel and the views;
// requests, timeouts and monitor lines go to the panel alone.
void MainWindow::bindEvents(PollScheduler& s) {
    s.onReplyForMain = [this](const ReplyEvent& event) { onReply(event); };
    s.onRequestSent = [this](std::span<const uint8_t> request) { m_serialPanel->onRequestSent(request); };
    s.onTimeoutForMain = [this](std::span<const uint8_t> request) { m_serialPanel->onTimeout(request); };
    s.monitorVisible = [this] { return m_serialPanel->isVisible(); };
    s.onLateStation = [this](uint8_t station, int lateMs) {
        status(StatusSlot::Notice,
               tr("Station %1 answers late (%2 ms): raise TimeMs").arg(station).arg(lateMs));
    };
    s.onMonitorLine = [this](const QString& line) { m_serialPanel->addLine(line); };
    m_serialPanel->bind(m_app.port(), &s);
}

void MainWindow::showLinkSettings() {
    // The name from the command line has to be in place before the panel shows the link settings.
    // It replaces the name only for this run; collect keeps it out of the stored settings.
    if (!m_app.options().portOverride.isEmpty()) m_app.portSwitch()->portName = m_app.options().portOverride;
    m_serialPanel->showLinkSettings();
}

void MainWindow::applyTree() {
    m_tree->applyStoredPane();
}

// A picture that cannot be loaded returns false before anything is touched, so the earlier
// background stays. Otherwise the label is fitted to the desktop and lowered behind the labels and
// panels that share the same parent.
bool MainWindow::loadBackground(const QString& path) {
    QPixmap pix;
    if (!pix.load(path)) return false;
    m_background->setPixmap(pix);
    m_background->setScaledContents(shellWorld().settings.layout->stretchBackground);
    m_background->setGeometry(m_desktop->rect());
    m_background->show();
    m_background->lower();
    // A serial panel shown because the port failed stays in front of the reopened panels.
    if (m_serialPanel->isVisible()) m_serialPanel->raise();
    return true;
}

// Only remembers the number; showEvent paints it, and only when it is above 0 and no picture is
// visible. With 0 the desktop stays silver.
void MainWindow::applyDesktopColour(int colour) {
    // Painted when the window is shown.
    m_desktopColour = colour;
}

void MainWindow::loadLabels() {
    m_desktopItems->loadLabels(shellWorld().lstPath(QStringLiteral("DisplayLab.dll")));
}

// The place is noted right after it is set, so that notePlacement has something to compare with
// even before the first move or resize event.
void MainWindow::applyWindowGeometry() {
    placeMainWindow(*this, *shellWorld().settings.mainWindow, shellWorld().settings.layout->startMaximised);
    m_settledPlace = normalPlace();
}

void MainWindow::placeSerialPanel() {
    m_serialPanel->move(shellWorld().settings.mainWindow->serialPanelLeft,
                        shellWorld().settings.mainWindow->serialPanelTop);
}

void MainWindow::applyFont(const QString& fontFile) {
    const int id = QFontDatabase::addApplicationFont(fontFile);
    // A negative id means Qt could not load the font file; the window then keeps the font it has.
    if (id < 0) return;
    QFont f = font();
    f.setFamily(shellWorld().settings.branding->fontFile);
    setFont(f);
}

void MainWindow::fixedFonts() {
    m_faultBanner->applyFixedFont();
    m_serialPanel->applyFixedFonts();
}

void MainWindow::finish() {
    m_desktopItems->dragMode = false;
    m_serialPanel->showTraffic = false;
    QPalette pal = m_desktop->palette();
    pal.setColor(QPalette::Window, kSilver);
    m_desktop->setPalette(pal);
}

bool MainWindow::openPort() {
    return m_serialPanel->openPort();
}

void MainWindow::showSerialPanel() {
    // toggle would hide a panel that is already open, so it is called only for a hidden one.
    if (!m_serialPanel->isVisible()) m_serialPanel->toggle();
}

// The parameter line is added only if the text is all digits, the database opens and a row is
// found for that address; the tree and device counts are added in any case.
QString MainWindow::diagnostics(const QString& sendText) {
    QString out;
    if (isDigitText(sendText) && ::openParamDb()) {
        const uint16_t addr = static_cast<uint16_t>(sendText.toUInt());
        if (paramDbWorld().query.opened && locateParamRow(addr) > 0) {
            if (const ParamRow* r = paramDbWorld().query.current())
                out += QString::asprintf("Len %s CMD:%x\n", qPrintable(r->FunctNo), r->ID);
        }
    }
    out += QString::asprintf("Tree1 Count %d DevList Count:%d", m_tree->nodeCount(),
                             devices() ? devices()->count() : 0);
    return out;
}

QStringList MainWindow::portNames() {
    // Stable names first: stored, they follow the adapter wherever it comes back.
    return QtCommPort::stablePortNames() + QtCommPort::availablePortNames();
}

QString MainWindow::stablePortName(const QString& name) {
    // Only serial ports have a stable name to look up; names of any other kind come back
    // unchanged.
    if (PortSwitch::kindOf(name) != PortSwitch::Kind::Serial) return name;
    return QtCommPort::stableNameOf(name);
}

void MainWindow::setBackgroundStretch(bool stretch) {
    m_background->setScaledContents(stretch);
}

// Runs while the device is still in the list, which is why the loop below skips dev itself. The
// order counts: waiting replies are shown first, then what belongs to this device goes, and last
// what belongs to its station. If two devices use station 5 and one is removed, the loop finds the
// other and returns, so the tree node, panel and labels of station 5 stay.
void MainWindow::detachDevice(Device* dev) {
    showReplies(); // no refresh after its labels were marked
    const uint8_t station = dev->station();
    m_desktopItems->removeAnimation(dev);
    // The selection must not keep a pointer to a device that is about to be deleted.
    if (selectedDevice() == dev) setSelectedDevice(nullptr);
    // Another device with the same station (a hand-edited list) keeps the station's views.
    for (int i = 0; i < devices()->count(); ++i)
        if (devices()->at(i) != dev && devices()->at(i)->station() == station) return;
    m_tree->removeStation(station);
    m_panels->remove(station);
    // Its labels stay (they are the user's), but show no value that nothing refreshes.
    m_desktopItems->setStationOffline(station, true);
}

void MainWindow::attachDevice(Device* dev) {
    if (m_firstShow) return; // the tree and animations are built at first showing
    if (!m_tree->isHidden()) {
        m_tree->addDeviceNode(dev);
        m_tree->fitWidth();
    }
    m_desktopItems->applyAnimation(dev, shellWorld().programDir);
}

void MainWindow::applyDeviceRecord(Device* dev) {
    // Replies gathered so far are delivered to the panel as it stands, before it is rebuilt from
    // the changed record.
    showReplies();
    const uint8_t station = dev->station();
    m_tree->renameStation(station, dev->name);
    if (!m_tree->isHidden()) m_tree->fitWidth();
    m_panels->rebuild(dev);
    if (!m_firstShow) m_desktopItems->applyAnimation(dev, shellWorld().programDir);
}

void MainWindow::showDriveStatus(Device* dev, int bits) {
    // The model decoded it whatever is open: the tree, the drive's animation and its panel (shown
    // or not) follow.
    m_tree->showStatus(dev);
    // The mask 6 covers the bits with values 2 and 4, so bits 1 leaves the animation alone, while
    // 2, 4 or 5 refresh it. The tree and the panel are told in every case.
    if (bits & 6) m_desktopItems->refreshAnimation(dev);
    m_panels->showStatus(dev, bits);
}

void MainWindow::paintDesktop(int colour) {
    QPalette pal = m_desktop->palette();
    pal.setColor(QPalette::Window, fromWindowsColour(colour));
    m_desktop->setPalette(pal);
}

// The colour is applied at each showing, the rest only at the first. m_firstShow is cleared before
// the tree is built, so a showing that comes in meanwhile does not build it twice, and
// attachDevice adds nodes itself from then on.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_desktopColour > 0 && !m_background->isVisible()) paintDesktop(m_desktopColour);
    if (m_firstShow && !m_shutDown) {
        m_firstShow = false;
        // While this is set, inNestedLoop reports true, so a close that arrives during the
        // building is put off instead of tearing down the tree and animations under construction.
        m_inFirstShow = true;
        buildTree();
        // The shutdown flag is tested again because the program may have ended while the tree was
        // being built; the animations are then not started.
        if (devices() && !m_shutDown) m_desktopItems->showAnimations(*devices(), shellWorld().programDir);
        m_inFirstShow = false;
        m_background->lower();
        // A serial panel shown because the port failed stays in front of the reopened panels.
        if (m_serialPanel->isVisible()) m_serialPanel->raise();
        // Once this window is up, so that the window manager stacks them above it.
        QTimer::singleShot(0, shellWindows(), &ShellWindows::reopenRegisterWindows);
    }
}

QString MainWindow::statusText(StatusSlot slot) const {
    return m_statusBar->text(slot);
}

void MainWindow::status(StatusSlot slot, const QString& text) {
    m_statusBar->setText(slot, text);
}

void MainWindow::buildTree() {
    m_tree->build();
    m_tree->fitWidth();
}

MonitorPanel* MainWindow::findPanel(const QString& station) const {
    return m_panels->find(station);
}

MonitorPanel* MainWindow::showPanelOf(Device* dev) {
    return m_panels->show(dev);
}

const QList<MonitorPanel*>& MainWindow::panels() const {
    return m_panels->all();
}

// The node's caption decides the action, but the device is the selected one, not one read from the
// item. Without a selection nothing opens, not even the windows that take no device.
void MainWindow::onTreeDoubleClick(QTreeWidgetItem* item) {
    if (!item) return;
    const NodeAction action = nodeActionFor(item->text(0));
    Device* dev = selectedDevice();
    if (!dev) return;
    // The other nodes' windows do not exist yet; their nodes are greyed out.
    switch (action) {
    case NodeAction::Monitor:
        showPanelOf(dev);
        break;
    case NodeAction::ParamList:
        m_app.openParameterList(dev);
        break;
    case NodeAction::Keyboard:
        m_app.operationPanel()->openFor(dev);
        break;
    case NodeAction::FaultLog:
        m_app.openFaultLog();
        break;
    case NodeAction::Oscilloscope:
        m_app.openOscilloscope();
        break;
    case NodeAction::ImportParams:
        m_app.batchWindow()->open();
        break;
    default:
        break;
    }
}

void MainWindow::onToggleDeviceTree() {
    m_tree->toggleShown();
}

// For a maximised window this gives the place it returns to when restored, so the full-screen size
// is never stored as its normal size.
QRect MainWindow::normalPlace() const {
    return isMaximized() ? normalGeometry() : geometry();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    notePlacement();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    notePlacement();
}

// Called after both moves and resizes. If the window settled at x 100 and is dragged to x 120, the
// settings are marked as changed; dragging it back does not take the mark away.
void MainWindow::notePlacement() {
    // Until the window has settled, a move or resize is the start-up placement being carried
    // out (the window system places the frame, a screen too small shrinks the window): that is
    // the place the program chose, no change of the user's. Afterwards the window's place counts
    // as changed when it differs from where it settled.
    if (m_secondsShown < kPlacementSettleTicks)
        m_settledPlace = normalPlace();
    else if (normalPlace() != m_settledPlace)
        shellWorld().settings.mainWindow.markChanged(); // collect() hands it over
}

// The application's one-second tick. Errors are logged here and do not travel on into Qt's event
// handling, which does not support exceptions; the next tick simply tries again.
void MainWindow::showSecond() {
    if (m_shutDown) return;
    try {
        // Ticks count only after the first showing, so a slow start does not use up the time the
        // window is given to settle. The count stops at the limit.
        if (!m_firstShow && m_secondsShown < kPlacementSettleTicks) ++m_secondsShown;
        m_faultBanner->advance(messageLog());
        const LinkCounters& c = bus().counters;
        status(StatusSlot::SentCount, QString::number(c.sent));
        // The status bar shows the good replies, while the serial panel below gets the separate
        // received counter, and only when it is visible.
        status(StatusSlot::ReceivedCount, QString::number(c.good));
        status(StatusSlot::TimeoutCount, QString::number(c.timeouts));
        if (m_serialPanel->isVisible()) m_serialPanel->setReceiveCount(c.received);
        // Replies not shown yet come first: a refresh after the off-line mark would undo it.
        showReplies();
        markSilent();
    } catch (const std::exception& e) {
        logMessage(QString::fromLocal8Bit(e.what()), QStringLiteral("Timer"), 0, 100);
    } catch (...) {
        logMessage(QStringLiteral("unknown error"), QStringLiteral("Timer"), 0, 100);
    }
}

// The serial panel sees every reply, whatever its size. The views skip those longer than 100 bytes
// and those without a device, so a reply of 100 bytes is still passed on and one of 101 is not.
// The rest are only gathered here and shown later by showReplies.
void MainWindow::onReply(const ReplyEvent& event) {
    m_serialPanel->onReply(event.reply);
    if (event.reply.size() > 100 || !event.device) return;
    m_replyFrames->add(event.device, event.device->station(), event.address);
}

void MainWindow::showReplies() {
    m_replyFrames->showNow();
}

bool MainWindow::repliesPending() const {
    return m_replyFrames->pending();
}

// Receives one gathered batch. Labels are refreshed for the whole device, panels only for the
// addresses that were answered. An error is logged here so that it does not reach the timer or
// caller that delivered the batch.
void MainWindow::showReplies(Device* dev, uint8_t station, const QList<uint16_t>& addresses) {
    try {
        m_desktopItems->refreshLabels(dev);
        m_panels->refresh(station, addresses);
    } catch (const std::exception& e) {
        logMessage(QString::fromLocal8Bit(e.what()), QStringLiteral("APPRecPro"), 0, 100);
    } catch (...) {
        logMessage(QStringLiteral("unknown error"), QStringLiteral("APPRecPro"), 0, 100);
    }
}

// Copies the state of the widgets into the settings, so it must run while they still exist. It
// writes no file itself. An oscilloscope window adds its layout first, if there is one.
void MainWindow::collect() {
    StoredSettings& settings = shellWorld().settings;
    if (OscilloscopeWindow* scope = m_app.oscilloscope()) scope->collectLayout();
    const QRect g = normalPlace();
    settings.mainWindow.remember([&](MainWindowSettings& m) {
        m.treeShown = !m_tree->isHidden();
        // A hidden tree leaves the stored width as it was, so the pane can return at the width the
        // user last gave it.
        if (!m_tree->isHidden()) m.treeWidth = m_tree->width();
        m.serialPanelLeft = m_serialPanel->x();
        m.serialPanelTop = m_serialPanel->y();
        m.height = g.height();
        m.width = g.width();
        m.left = g.x();
        m.top = g.y();
    });
    // Link settings are read from the panel only if something marked them as changed; otherwise
    // the stored ones stay untouched.
    if (settings.link.isChanged()) {
        const LinkSettings link = m_serialPanel->linkSettings();
        // A --port given for this run is never stored: the file keeps its own port then.
        const bool ownPort =
            m_app.options().portOverride.isEmpty() || link.portName != m_app.options().portOverride.trimmed();
        settings.link.remember([&](StoredLinkSettings& s) {
            // With an override of COM5 and the panel still on COM5, the stored port is kept while
            // baud rate and the rest are saved. If the user has switched to COM7, the names differ
            // and COM7 is stored.
            if (ownPort) s.port = link.portName;
            s.baudRate = link.baudRate;
            s.parity = parityText(link.parity);
            s.stopBits = stopBitsText(link.stopBits);
            s.pollIntervalMs = link.pollIntervalMs; // the main window always has a port, so a scheduler
            s.readIntervalMs = link.readIntervalMs;
            s.fastSend = link.fastSend;
        });
    }
}

// Uses the same path as loadLabels; the two must stay alike or moved labels would not come back.
void MainWindow::saveLabels() {
    m_desktopItems->saveLabels(shellWorld().lstPath(QStringLiteral("DisplayLab.dll")));
}

std::vector<bool> MainWindow::treeExpansion(int deviceCount) {
    return m_tree->expansion(deviceCount);
}

// Reached from closeEvent, the end of the event loop, the deferred close and the destructor. The
// flag is set before any work, so a second call, even one made during the first, returns at once.
// Gathered replies are dropped, not shown, so that no view is refreshed while things are being
// taken down.
void MainWindow::shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    m_replyFrames->clear();
    m_app.shutdown(*this);
}

// True while some code further up the stack is still using this window: the first showing, or a
// modal window with its own event loop.
bool MainWindow::inNestedLoop() const {
    return m_inFirstShow || QApplication::activeModalWidget() != nullptr;
}

// An ordinary close shuts down first and then reports failed saves, since the failures are known
// only afterwards. In both branches the event is accepted, so the window disappears even when the
// teardown itself is put off.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_shutDown && inNestedLoop()) {
        // Closed from inside a message box's loop (a signal, a timer): the code that opened the
        // box goes on with this window when the box returns, so nothing is torn down now.
        m_closePending = true;
        m_app.stopBoxes();
        QTimer::singleShot(0, this, &MainWindow::finishDeferredClose);
        event->accept();
        return;
    }
    shutdown();
    // Shutdown has run; the window is still up to tell what was not saved.
    if (isVisible()) m_app.tellFailedSaves(this);
    event->accept();
}

// The zero timer can fire while the box's loop is still running, so the test is repeated every 50
// ms until that code has returned. A box that takes 200 ms to go away costs about four more tries.
// If the event loop ended meanwhile, shutdown has already run and nothing is left to do.
void MainWindow::finishDeferredClose() {
    if (m_shutDown) return;
    if (inNestedLoop()) {
        QTimer::singleShot(50, this, &MainWindow::finishDeferredClose);
        return;
    }
    shutdown();
}

// Follows only a visible picture; a hidden one gets its size in loadBackground. The event is
// passed on, so the desktop still handles its own resize.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_desktop && event->type() == QEvent::Resize && m_background->isVisible())
        m_background->setGeometry(m_desktop->rect());
    return QMainWindow::eventFilter(watched, event);
}
