#include "MainWindow.h"

#include "BatchWindow.h"
#include "DesktopItems.h"
#include "DevTypes.h"
#include "DeviceList.h"
#include "FaultNameEditor.h"
#include "Frames.h"
#include "LinkWorld.h"
#include "MainStatusBar.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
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
#include "SelectedDevice.h"
#include "SerialMonitorPanel.h"
#include "ShellWindowRules.h"
#include "ShellWindows.h"
#include "ShellWorld.h"
#include "TreeRules.h"
#include "WidgetHelpers.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using shellui::fromWindowsColour;
const QColor kSilver(0xC0, 0xC0, 0xC0);

} // namespace

MainWindow::MainWindow(DriveDeskApp& app, QWidget* parent) : QMainWindow(parent), m_app(app) {
    setObjectName(QStringLiteral("MainF"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    buildLayout();
    buildMenu();
    m_app.portSwitch()->onDataSeen = [this](const uint8_t* data, int len) {
        m_serialPanel->onChunk(data, len);
    };
    connect(m_serialPanel, &SerialMonitorPanel::portOpened, this, [this] {
        // Opened by the user, maybe another port: nothing read before is shown as this bus's.
        forgetDriveValues();
        m_app.portWatch()->setOpened();
        if (devices()) queueStartCommands(*devices());
        updateLinkStatus();
    });
    connect(m_serialPanel, &SerialMonitorPanel::portOpenFailed, this, [this] {
        // The port's own account first: it names the remedy (the group to join, the program
        // that holds the port).
        QString reason = m_serialPanel->lastOpenError();
        if (reason.isEmpty()) reason = m_app.portWatch()->failureReason();
        if (reason.isEmpty()) reason = tr("cannot open");
        m_app.portWatch()->setFailed(reason);
        updateLinkStatus();
    });
    connect(m_serialPanel, &SerialMonitorPanel::portClosed, this, [this] {
        m_app.portWatch()->setClosed();
        updateLinkStatus();
    });
    connect(m_serialPanel, &SerialMonitorPanel::pollingPausedChanged, this, [this] { updateLinkStatus(); });
    connect(m_serialPanel, &SerialMonitorPanel::countersZeroed, this,
            [this] { status(StatusSlot::Notice, QString()); });
    m_app.start(*this, *this);
    m_tree->setDevices(devices());
    if (devices()) {
        connect(devices(), &DeviceList::deviceAboutToBeRemoved, this, &MainWindow::detachDevice);
        connect(devices(), &DeviceList::deviceAdded, this, &MainWindow::attachDevice);
        connect(devices(), &DeviceList::deviceChanged, this, &MainWindow::applyDeviceRecord);
    }

    // The site caption from the settings, then the program's own name.
    setWindowTitle(shellWorld().caption() + QStringLiteral(" · DriveDesk"));
    MonitorContext::oscill = shellWorld().settings.layout->showOscilloscope;
    MonitorContext::fontFamily = font().family();

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &MainWindow::showReplies);
    if (m_app.options().startTimers) Timer1.start();
    m_portTimer.setInterval(PortWatch::kRetryMs);
    connect(&m_portTimer, &QTimer::timeout, this, &MainWindow::checkPort);
    if (m_app.options().startTimers) m_portTimer.start();
    updateLinkStatus();
    // Logging out or any other end of the event loop still saves everything.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::shutdown);
}

MainWindow::~MainWindow() {
    shutdown();
}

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
    auto* p3 = new QFrame(m_topBar);
    p3->setFrameShape(QFrame::Panel);
    p3->setFrameShadow(QFrame::Sunken);
    m_bannerPanel = p3;
    m_bannerPanel->setObjectName(QStringLiteral("Panel3"));
    m_bannerPanel->setMinimumWidth(420);
    m_bannerPanel->installEventFilter(this);
    auto* p3l = new QHBoxLayout(m_bannerPanel);
    p3l->setContentsMargins(8, 0, 8, 0);
    m_faultBanner = new QLabel(m_bannerPanel);
    m_faultBanner->setObjectName(QStringLiteral("La_Fault"));
    m_faultBanner->setStyleSheet(QStringLiteral("color: #C00000;"));
    m_faultBanner->installEventFilter(this);
    p3l->addWidget(m_faultBanner);
    bar->addWidget(m_bannerPanel, 3);
    m_bannerPanel->hide();
    v->addWidget(m_topBar);

    m_splitter = new QSplitter(Qt::Horizontal, PanS);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(false);
    m_tree = new DeviceTree(m_splitter);
    m_tree->hide();
    m_desktop = new QWidget(m_splitter);
    m_desktop->setObjectName(QStringLiteral("DetailPan"));
    m_desktop->setAutoFillBackground(true);
    QPalette pal = m_desktop->palette();
    pal.setColor(QPalette::Window, kSilver);
    m_desktop->setPalette(pal);
    m_desktop->installEventFilter(this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_desktop);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    v->addWidget(m_splitter, 1);

    m_background = new QLabel(m_desktop);
    m_background->setObjectName(QStringLiteral("Img_BK"));
    m_background->hide();
    m_serialPanel = new SerialMonitorPanel(*this, m_desktop);
    m_desktopItems = new DesktopItems(m_desktop, this);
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
        fitTreeWidth();
    });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const int width = m_tree->width();
        shellWorld().settings.mainWindow.update([width](MainWindowSettings& m) { m.treeWidth = width; });
    });
}

void MainWindow::buildMenu() {
    auto add = [this](QMenu* menu, const char* name) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        m_menuActions[QString::fromLatin1(name)] = a;
        return a;
    };
    auto* mb = menuBar();
    mb->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* n1 = mb->addMenu(QString());
    m_menuActions[QStringLiteral("N1")] = n1->menuAction();
    QMenu* n16 = mb->addMenu(QString());
    m_menuActions[QStringLiteral("N16")] = n16->menuAction();
    QMenu* n9 = mb->addMenu(QString());
    m_menuActions[QStringLiteral("N9")] = n9->menuAction();
    for (auto& [name, a] : m_menuActions)
        a->setObjectName(name);
    connect(add(n1, "N8"), &QAction::triggered, this, [this] { m_serialPanel->toggle(); });
    connect(add(n1, "N2"), &QAction::triggered, this, [this] { shellWindows()->openDeviceManagement(); });
    connect(add(n1, "N3"), &QAction::triggered, this, [this] { shellWindows()->openLabels(); });
    connect(add(n1, "N5"), &QAction::triggered, this, &QWidget::close);
    connect(add(n16, "N17"), &QAction::triggered, this, [this] { shellWindows()->openLayout(); });
    connect(add(n16, "N14"), &QAction::triggered, this, &MainWindow::onToggleDeviceTree);
    connect(add(n16, "N13"), &QAction::triggered, this, [this] { m_app.openFaultLog(); });
    connect(add(n16, "N_Registers"), &QAction::triggered, this,
            [this] { shellWindows()->openRegisterWindow(); });
    connect(add(n16, "MenuReport"), &QAction::triggered, this,
            [this] { m_app.openReport(selectedDevice()); });
    connect(add(n9, "N10"), &QAction::triggered, this, [this] { shellWindows()->openAbout(); });
    connect(add(n9, "N11"), &QAction::triggered, this, [this] { shellWindows()->openHelp(); });
}

void MainWindow::applyLanguageCaptions() {
    const std::pair<const char*, QString> captions[] = {
        {"N1", tr("Settings")},
        {"N8", tr("Monitor Serial Port")},
        {"N2", tr("Device Management")},
        {"N3", tr("Desktop Data Display")},
        {"N5", tr("Exit")},
        {"N16", tr("Window")},
        {"N17", tr("Desktop Layout Settings")},
        {"N14", tr("Left Menu Bar")},
        {"N13", tr("Display Fault Information")},
        {"N_Registers", tr("Register Window")},
        {"MenuReport", tr("Commissioning Report")},
        {"N9", tr("Help")},
        {"N10", tr("About")},
        {"N11", tr("Help")},
    };
    for (const auto& [name, text] : captions)
        m_menuActions[QString::fromLatin1(name)]->setText(text);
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

void MainWindow::updateLinkStatus() {
    m_statusBar->showPort(m_app.portWatch()->statusText(),
                          m_app.portWatch()->state() == PortWatch::State::Open);
    m_statusBar->showPaused(m_serialPanel->pollingPaused());
}

void MainWindow::checkPort() {
    if (m_shutDown) return;
    const CommPort* port = m_app.port();
    const bool wasOpen = port->isOpen();
    if (m_app.portWatch()->check()) {
        const bool lostOrBack =
            m_app.portWatch()->state() == PortWatch::State::Lost || m_app.portWatch()->reconnected();
        if (lostOrBack && devices()) {
            // Lost (and maybe back at once): what the screens hold is from before and, after a reconnect,
            // possibly from another bus; off-line until each drive answers again.
            forgetDriveValues();
        }
        // Reopened on its own: the drives may have been powered anew, so they get their
        // start-up commands again.
        if (!wasOpen && port->isOpen() && devices()) queueStartCommands(*devices());
        m_serialPanel->setOpenState(port->isOpen());
        updateLinkStatus();
    }
}

void MainWindow::forgetDriveValues() {
    showReplies(); // what came before is shown before it is forgotten, never after
    if (!devices()) return;
    for (int i = 0; i < devices()->count(); ++i)
        devices()->at(i)->forgetReadValues();
    markSilentStations(devices(), scheduler(), m_desktop, m_desktopItems, m_tree);
}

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
    if (!m_app.options().portOverride.isEmpty()) m_app.portSwitch()->portName = m_app.options().portOverride;
    m_serialPanel->showLinkSettings();
}

void MainWindow::applyTree() {
    const MainWindowSettings& stored = *shellWorld().settings.mainWindow;
    m_tree->setVisible(stored.treeShown);
    m_splitter->setSizes({stored.treeWidth, 1000});
}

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

void MainWindow::applyDesktopColour(int colour) {
    // Painted when the window is shown.
    m_desktopColour = colour;
}

void MainWindow::loadLabels() {
    m_desktopItems->loadLabels(shellWorld().lstPath(QStringLiteral("DisplayLab.dll")));
}

void MainWindow::applyWindowGeometry() {
    const MainWindowSettings& stored = *shellWorld().settings.mainWindow;
    const bool placed =
        stored.left != MainWindowSettings::kNoPlace && stored.top != MainWindowSettings::kNoPlace;
    if (shellWorld().settings.layout->startMaximised) {
        // Maximised on the screen it was last on.
        if (placed) setGeometry(QRect(storedPlace(size()), size()));
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // The title bar and borders are not known before the window is shown: an estimate
        // that covers common window managers keeps them on the screen.
        const QSize frame(16, 40);
        const QRect available = screen() ? screen()->availableGeometry() : QRect();
        resize(fitToScreen(QSize(stored.width, stored.height), available, frame));
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        if (placed)
            setGeometry(QRect(storedPlace(size()), size()));
        else if (!available.isEmpty())
            move(centredOnScreen(size(), available, frame));
    }
}

QPoint MainWindow::storedPlace(QSize size) const {
    std::vector<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens.push_back(s->availableGeometry());
    const MainWindowSettings& stored = *shellWorld().settings.mainWindow;
    return placeOnScreens(QRect(QPoint(stored.left, stored.top), size), screens);
}

void MainWindow::placeSerialPanel() {
    m_serialPanel->move(shellWorld().settings.mainWindow->serialPanelLeft,
                        shellWorld().settings.mainWindow->serialPanelTop);
}

void MainWindow::applyFont(const QString& fontFile) {
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0) return;
    QFont f = font();
    f.setFamily(shellWorld().settings.branding->fontFile);
    setFont(f);
}

void MainWindow::fixedFonts() {
    QFont f = m_faultBanner->font();
    f.setBold(true);
    f.setPointSize(18);
    m_faultBanner->setFont(f);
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
    if (!m_serialPanel->isVisible()) m_serialPanel->toggle();
}

QString MainWindow::gridWidths() const {
    return shellWorld().settings.monitor->columnWidths;
}

void MainWindow::setGridWidths(const QString& text) {
    // Handed over at shutdown; a dragged column marked the group when it happened.
    shellWorld().settings.monitor.remember([&text](MonitorSettings& m) { m.columnWidths = text; });
}

// The monitoring grids' only stored value is their column widths (the monitor group).
void MainWindow::setChangeBit(uint16_t) {
    shellWorld().settings.monitor.markChanged();
}

bool MainWindow::changeBitSet(uint16_t) const {
    return shellWorld().settings.monitor.isChanged();
}

bool MainWindow::openParamDb() {
    return ::openParamDb();
}

bool MainWindow::loadRows(const QString& type, std::vector<MonitorRow>* rows, QString* error) {
    bool ok = false;
    const QList<GridRow> found = monitorRows(type, &ok, error);
    for (const GridRow& r : found)
        rows->push_back(MonitorRow{r.Name, r.Ind, r.dot});
    return ok;
}

QString MainWindow::faultName(Device* dev) {
    return dev ? faultText(*dev, preferences().english) : QString();
}

void MainWindow::flashAnimation(Device* dev) {
    m_desktopItems->refreshAnimation(dev);
}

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
    if (PortSwitch::kindOf(name) != PortSwitch::Kind::Serial) return name;
    return QtCommPort::stableNameOf(name);
}

void MainWindow::setBackgroundStretch(bool stretch) {
    m_background->setScaledContents(stretch);
}

void MainWindow::detachDevice(Device* dev) {
    showReplies(); // no refresh after its labels were marked
    const uint8_t station = dev->station();
    m_desktopItems->removeAnimation(dev);
    if (selectedDevice() == dev) setSelectedDevice(nullptr);
    // Another device with the same station (a hand-edited list) keeps the station's views.
    for (int i = 0; i < devices()->count(); ++i)
        if (devices()->at(i) != dev && devices()->at(i)->station() == station) return;
    m_tree->removeStation(station);
    if (MonitorPanel* p = findPanel(QString::number(station))) {
        m_panels.removeOne(p);
        p->hide();
        p->deleteLater();
    }
    // Its labels stay (they are the user's), but show no value that nothing refreshes.
    m_desktopItems->setStationOffline(station, true);
}

void MainWindow::attachDevice(Device* dev) {
    if (m_firstShow) return; // the tree and animations are built at first showing
    if (!m_tree->isHidden()) {
        m_tree->addDeviceNode(dev);
        fitTreeWidth();
    }
    m_desktopItems->applyAnimation(dev, shellWorld().programDir);
}

void MainWindow::applyDeviceRecord(Device* dev) {
    showReplies();
    const uint8_t station = dev->station();
    m_tree->renameStation(station, dev->name);
    if (!m_tree->isHidden()) fitTreeWidth();
    // The panel is built for a type and its buttons: an open one is built anew.
    if (MonitorPanel* p = findPanel(QString::number(station))) {
        const bool shown = p->isVisible();
        m_panels.removeOne(p);
        p->hide();
        p->deleteLater();
        if (shown) showPanelOf(dev);
    }
    if (!m_firstShow) m_desktopItems->applyAnimation(dev, shellWorld().programDir);
}

void MainWindow::paintDesktop(int colour) {
    QPalette pal = m_desktop->palette();
    pal.setColor(QPalette::Window, fromWindowsColour(colour));
    m_desktop->setPalette(pal);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_desktopColour > 0 && !m_background->isVisible()) paintDesktop(m_desktopColour);
    if (m_firstShow && !m_shutDown) {
        m_firstShow = false;
        m_inFirstShow = true;
        buildTree();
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
    fitTreeWidth();
}

void MainWindow::fitTreeWidth() {
    // Node texts are never cut: a tree narrower than its widest visible node grows to fit it (up
    // to a third of the window). The stored width changes only when the user moves the splitter.
    const int needed = m_tree->neededWidth();
    const int limit = width() / 3;
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() < 2 || sizes[0] >= needed || sizes[0] >= limit) return;
    const int grown = std::min(needed, limit);
    m_splitter->setSizes({grown, std::max(0, sizes[0] + sizes[1] - grown)});
}

MonitorPanel* MainWindow::findPanel(const QString& station) const {
    for (MonitorPanel* p : m_panels)
        if (p->stationKey() == station) return p;
    return nullptr;
}

MonitorPanel* MainWindow::showPanelOf(Device* dev) {
    if (!dev) return nullptr;
    MonitorPanel* p = findPanel(QString::number(dev->station()));
    if (!p) {
        p = new MonitorPanel(m_desktop, static_cast<int>(m_panels.size()) + 1, dev, this);
        m_panels.append(p);
    }
    p->showPanel();
    return p;
}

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

bool MainWindow::monitorGridEdit() const {
    return shellWorld().monitorGridEdit;
}

bool MainWindow::editMonitorRow(MonitorFrame* frame, const QString& title, int position, uint16_t addr,
                                uint16_t code) {
    if (!frame) return false;
    return m_app.monitorRowEditor()->edit(frame->gridType, title, position, addr, code);
}

void MainWindow::editFaultName(MonitorFrame*, const QString& family) {
    m_app.faultNameEditor()->edit(family);
}

void MainWindow::onToggleDeviceTree() {
    auto& stored = shellWorld().settings.mainWindow;
    if (!m_tree->isHidden()) {
        // The width it had comes back with it.
        const int treeWidth = m_tree->width();
        stored.update([treeWidth](MainWindowSettings& m) {
            m.treeWidth = treeWidth;
            m.treeShown = false;
        });
        m_tree->hide();
    } else {
        m_tree->show();
        const QList<int> sizes = m_splitter->sizes();
        const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : width();
        m_splitter->setSizes({stored->treeWidth, std::max(0, total - stored->treeWidth)});
        stored.update([](MainWindowSettings& m) { m.treeShown = true; });
        buildTree();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Remembered whenever it changes, not only when the splitter moved; start-up's own sizing
    // (before the first show) is no change.
    if (!m_firstShow && isVisible())
        shellWorld().settings.mainWindow.markChanged(); // collect() hands it over
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (!m_firstShow && isVisible()) shellWorld().settings.mainWindow.markChanged();
}

void MainWindow::Timer1Timer() {
    try {
        const QString closed = shellWorld().file.idleTick();
        if (!closed.isEmpty()) status(StatusSlot::Notice, closed);
        MessageLog& log = linkWorld().log;
        if (log.advanceBanner()) {
            if (LogEntry* m = log.entry(log.bannerIndex)) m_faultBanner->setText(m->text);
            m_bannerPanel->show();
        } else {
            m_bannerPanel->hide();
        }
        const LinkCounters& c = linkWorld().counters;
        status(StatusSlot::SentCount, QString::number(c.sent));
        status(StatusSlot::ReceivedCount, QString::number(c.good));
        status(StatusSlot::TimeoutCount, QString::number(c.timeouts));
        if (m_serialPanel->isVisible()) m_serialPanel->setReceiveCount(c.received);
        // Replies not shown yet come first: a refresh after the off-line mark would undo it.
        showReplies();
        markSilentStations(devices(), scheduler(), m_desktop, m_desktopItems, m_tree);
    } catch (const std::exception& e) {
        logMessage(QString::fromLocal8Bit(e.what()), QStringLiteral("Timer"), 0, 100);
    } catch (...) {
        logMessage(QStringLiteral("unknown error"), QStringLiteral("Timer"), 0, 100);
    }
}

void MainWindow::onReply(const ReplyEvent& event) {
    m_serialPanel->onReply(event.reply);
    Device* dev = event.device;
    if (event.reply.size() > 100 || !dev) return;
    PendingReplies& pending = m_pendingReplies[dev->station()];
    pending.device = dev;
    if (!pending.addresses.contains(event.address)) pending.addresses.append(event.address);
    if (!m_frameTimer.isActive()) m_frameTimer.start();
}

void MainWindow::showReplies() {
    m_frameTimer.stop();
    std::map<uint8_t, PendingReplies> pending;
    pending.swap(m_pendingReplies);
    for (const auto& [station, replies] : pending) {
        Device* dev = replies.device.data();
        if (!dev) continue; // removed since: nothing of it is shown any more
        try {
            m_desktopItems->refreshLabels(dev);
            MonitorPanel* p = findPanel(QString::number(station));
            if (p && p->isVisible())
                for (const uint16_t address : replies.addresses)
                    p->refresh(address);
        } catch (const std::exception& e) {
            logMessage(QString::fromLocal8Bit(e.what()), QStringLiteral("APPRecPro"), 0, 100);
        } catch (...) {
            logMessage(QStringLiteral("unknown error"), QStringLiteral("APPRecPro"), 0, 100);
        }
    }
}

void MainWindow::collect() {
    StoredSettings& settings = shellWorld().settings;
    if (OscilloscopeWindow* scope = m_app.oscilloscope()) scope->collectLayout();
    const QRect g = isMaximized() ? normalGeometry() : geometry();
    settings.mainWindow.remember([&](MainWindowSettings& m) {
        m.treeShown = !m_tree->isHidden();
        if (!m_tree->isHidden()) m.treeWidth = m_tree->width();
        m.serialPanelLeft = m_serialPanel->x();
        m.serialPanelTop = m_serialPanel->y();
        m.height = g.height();
        m.width = g.width();
        m.left = g.x();
        m.top = g.y();
    });
    if (settings.link.isChanged()) {
        const LinkSettings link = m_serialPanel->linkSettings();
        // A --port given for this run is never stored: the file keeps its own port then.
        const bool ownPort =
            m_app.options().portOverride.isEmpty() || link.portName != m_app.options().portOverride.trimmed();
        settings.link.remember([&](StoredLinkSettings& s) {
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

void MainWindow::saveLabels() {
    m_desktopItems->saveLabels(shellWorld().lstPath(QStringLiteral("DisplayLab.dll")));
}

std::vector<bool> MainWindow::treeExpansion(int deviceCount) {
    return m_tree->expansion(deviceCount);
}

void MainWindow::shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    Timer1.stop();
    m_portTimer.stop();
    m_frameTimer.stop();
    m_pendingReplies.clear();
    m_app.shutdown(*this);
}

bool MainWindow::inNestedLoop() const {
    return m_inFirstShow || QApplication::activeModalWidget() != nullptr;
}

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
    tellFailedSaves();
    event->accept();
}

void MainWindow::finishDeferredClose() {
    if (m_shutDown) return;
    if (inNestedLoop()) {
        QTimer::singleShot(50, this, &MainWindow::finishDeferredClose);
        return;
    }
    shutdown();
}

void MainWindow::tellFailedSaves() {
    const QStringList& failed = shellWorld().failedSaves;
    if (failed.isEmpty() || !isVisible()) return;
    const QString text = tr("Not saved (the old files are kept): ") + failed.join(QStringLiteral(", "));
    logMessage(text, QStringLiteral("Message"), 0, 100);
    // Shutdown has run, so the ordinary boxes only log by now; this one is the user's last
    // chance to learn that a change was not saved, so it is shown while the window is still up.
    if (m_app.options().dialogs)
        m_app.options().dialogs->inform(this, text);
    else if (!m_app.options().noMessageBoxes)
        QMessageBox::warning(this, QString(), text);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_desktop && event->type() == QEvent::Resize) {
        if (m_background->isVisible()) m_background->setGeometry(m_desktop->rect());
    } else if ((watched == m_bannerPanel || watched == m_faultBanner) &&
               event->type() == QEvent::MouseButtonDblClick) {
        m_app.openFaultLog();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
