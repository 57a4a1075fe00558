/*
 * Builds the main window and ties the device tree, the desktop with its panels and labels, the
 * status bar and the serial link together. The constructor runs the program's start-up with this
 * window as the object it calls back. Replies from the scheduler are gathered in m_pendingReplies
 * and drawn in batches by showReplies(), while two further timers refresh the counters and watch
 * the port. Tool windows such as the oscilloscope are created at first use and then reused.
 * shutdown() does its work once, whether closing, the destructor or the end of the event loop gets
 * there first.
 */
#include "MainWindow.h"

#include "BatchWindow.h"
#include "CompareWindow.h"
#include "DesktopItems.h"
#include "DevTypes.h"
#include "DeviceList.h"
#include "FactoryDefaultsDialog.h"
#include "FaultLogWindow.h"
#include "FaultNameEditor.h"
#include "Frames.h"
#include "LinkWorld.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "MonitorRowEditor.h"
#include "OfflineMarks.h"
#include "OperationPanel.h"
#include "OscilloscopeWindow.h"
#include "ParamDb.h"
#include "ParamRecordEditorDialog.h"
#include "ParameterListWindow.h"
#include "PollScheduler.h"
#include "PortSwitch.h"
#include "PortWatch.h"
#include "Preferences.h"
#include "QtCommPort.h"
#include "ReadoutWindow.h"
#include "ReportDialog.h"
#include "SelectedDevice.h"
#include "SelfLearningDialog.h"
#include "SerialMonitorPanel.h"
#include "ShellWindowRules.h"
#include "ShellWindows.h"
#include "ShellWorld.h"
#include "StatusCell.h"
#include "TreeRules.h"
#include "WidgetHelpers.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using shellui::fromWindowsColour;
// The loop in buildLayout() and m_statusPanels use the same eight cells, which StatusSlot values
// index, so a new cell has to be added in all of these places.
const int kStatusWidths[8] = {80, 60, 90, 60, 90, 100, 300, 50};
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Counts the item itself and everything below it: a device node with six function nodes gives 7.
int countNodes(QTreeWidgetItem* item) {
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i)
        n += countNodes(item->child(i));
    return n;
}
} // namespace

// The order matters: the layout creates the panels that the port's callbacks use, and the port and
// its watch must exist before start-up receives the port. The timers come last, when there is
// something for them to refresh.
MainWindow::MainWindow(const MainWindowOptions& options, QWidget* parent)
    : QMainWindow(parent), m_options(options) {
    setObjectName(QStringLiteral("MainF"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    buildLayout();
    m_shellWindows = new ShellWindows(*this, this);
    buildMenu();

    m_port = std::make_unique<PortSwitch>(m_options.portFactory);
    m_portWatch = std::make_unique<PortWatch>(m_port.get());
    m_port->onDataSeen = [this](const uint8_t* data, int len) { m_serialPanel->onChunk(data, len); };
    m_portWatch->failureReason = [this] {
        // Only a QtCommPort can report a serial error code. With a simulated or network backend,
        // or before the first open, the cast gives null and the reason stays empty.
        auto* real = dynamic_cast<QtCommPort*>(m_port->backend());
        return real ? portFailureText(real->lastError()) : QString();
    };
    // PortWatch asks this both to notice a device that vanished and to avoid opening one that is
    // not back yet. A name starting with "/" is looked up as a file, because a pty need not be in
    // the list of serial ports.
    m_portWatch->present = [this] {
        const QString name = m_port->portName.trimmed();
        if (PortSwitch::kindOf(name) != PortSwitch::Kind::Serial) return true; // tried on open
        if (name.startsWith(u'/')) return QFileInfo::exists(name);
        return QtCommPort::availablePortNames().contains(name);
    };
    // The old values go first and the start commands are queued last, for the port that is now
    // open. The device list is null when the port opens while ShellStartup::run() is still
    // working, since m_runtime is assigned on its return.
    connect(m_serialPanel, &SerialMonitorPanel::portOpened, this, [this] {
        // Opened by the user, maybe another port: nothing read before is shown as this bus's.
        forgetDriveValues();
        m_portWatch->setOpened();
        if (devices()) queueStartCommands(*devices());
        updateLinkStatus();
    });
    connect(m_serialPanel, &SerialMonitorPanel::portOpenFailed, this, [this] {
        // The port's own account first: it names the remedy (the group to join, the program
        // that holds the port).
        QString reason = m_serialPanel->lastOpenError();
        if (reason.isEmpty()) reason = m_portWatch->failureReason();
        // A backend without an error code and a panel without a text leave nothing to show, so a
        // general reason stands in.
        if (reason.isEmpty()) reason = tr("cannot open");
        m_portWatch->setFailed(reason);
        updateLinkStatus();
    });
    connect(m_serialPanel, &SerialMonitorPanel::portClosed, this, [this] {
        m_portWatch->setClosed();
        updateLinkStatus();
    });
    connect(m_serialPanel, &SerialMonitorPanel::pollingPausedChanged, this, [this] { updateLinkStatus(); });
    connect(m_serialPanel, &SerialMonitorPanel::countersZeroed, this,
            [this] { status(StatusSlot::Notice, QString()); });
    const QString dir = ShellStartup::programDirOf(m_options.programDir);
    // Start-up works with this window through *this before it returns; until then devices() and
    // scheduler() are null.
    m_runtime = ShellStartup::run(dir, m_port.get(), *this, m_options.startTimers);
    // Connected after start-up, so devices already in the list do not pass through attachDevice();
    // buildTree() gives them their nodes when the window is first shown.
    if (devices()) {
        connect(devices(), &DeviceList::deviceAboutToBeRemoved, this, &MainWindow::detachDevice);
        connect(devices(), &DeviceList::deviceAdded, this, &MainWindow::attachDevice);
        connect(devices(), &DeviceList::deviceChanged, this, &MainWindow::applyDeviceRecord);
    }

    // The site caption from the settings, then the program's own name.
    setWindowTitle(shellWorld().caption() + QStringLiteral(" · DriveDesk"));
    MonitorContext::oscill = shellWorld().set.oscill;
    MonitorContext::fontFamily = font().family();

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    // One shot per batch: onReply() starts the timer when it is idle, and showReplies() draws what
    // has gathered by the time it fires.
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &MainWindow::showReplies);
    // Without startTimers the periodic work happens only when its methods are called directly.
    if (m_options.startTimers) Timer1.start();
    m_portTimer.setInterval(PortWatch::kRetryMs);
    connect(&m_portTimer, &QTimer::timeout, this, &MainWindow::checkPort);
    if (m_options.startTimers) m_portTimer.start();
    updateLinkStatus();
    // Logging out or any other end of the event loop still saves everything.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::shutdown);
}

// shutdown() returns at once if closing has already run it. A window destroyed without being
// closed still gets the full shutdown here, while its child widgets exist.
MainWindow::~MainWindow() {
    shutdown();
    if (m_port) {
        m_port->onData = nullptr;
        m_port->close();
    }
}

// Null until ShellStartup::run() has returned, and shutdown() hands the runtime away, so code that
// can run at either end has to test it.
DeviceList* MainWindow::devices() const {
    return m_runtime.devices.get();
}
PollScheduler* MainWindow::scheduler() const {
    return m_runtime.scheduler.get();
}
CommPort* MainWindow::port() const {
    return m_port.get();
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
    // The panel and the label inside it are both watched, because a double-click on the text is
    // delivered to the label first.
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
    m_tree = new QTreeWidget(m_splitter);
    m_tree->setObjectName(QStringLiteral("Tree1"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->setMinimumWidth(60);
    // Stays hidden until applyTree() or the menu shows it; buildTree() does no work for a hidden
    // tree.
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
    // With these factors extra width goes to the desktop when the window grows, and the tree keeps
    // its own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    v->addWidget(m_splitter, 1);

    m_background = new QLabel(m_desktop);
    m_background->setObjectName(QStringLiteral("Img_BK"));
    m_background->hide();
    // The panel is a child of the desktop and in no layout, so it floats over the background and
    // the monitor panels, and its stacking is set by raise() and lower().
    m_serialPanel = new SerialMonitorPanel(*this, m_desktop);
    m_desktopItems = new DesktopItems(m_desktop, this);
    m_desktopItems->onMoved = [] { shellWorld().setChanged(chg::Labels); };

    setCentralWidget(PanS);

    auto* sb = statusBar();
    sb->setObjectName(QStringLiteral("SBar1"));
    sb->setSizeGripEnabled(false);
    for (int i = 0; i < 8; ++i) {
        // The designed widths are minimums: captions and counters (English, other fonts) grow
        // their cell; the two message cells end a long message with "…".
        auto* l = new StatusCell(kStatusWidths[i], i >= 6, sb);
        l->setObjectName(QStringLiteral("SBar1Panel%1").arg(i));
        sb->addWidget(l, i == 7 ? 1 : 0);
        m_statusPanels[i] = l;
    }
    m_pausedStatus = new QLabel(sb);
    m_pausedStatus->setObjectName(QStringLiteral("SBarPaused"));
    m_pausedStatus->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    m_pausedStatus->hide();
    // Permanent widgets sit at the right end and are not covered by the status bar's temporary
    // messages.
    sb->addPermanentWidget(m_pausedStatus);
    m_portStatus = new QLabel(sb);
    m_portStatus->setObjectName(QStringLiteral("SBarPort"));
    m_portStatus->setFrameShape(QFrame::Panel);
    m_portStatus->setFrameShadow(QFrame::Sunken);
    sb->addPermanentWidget(m_portStatus);
    for (int i : {1, 3, 5})
        m_statusPanels[i]->setFullText(QStringLiteral("0"));

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* cur) { onTreeSelectionChanged(cur); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* it) { onTreeDoubleClick(it); });
    // The index is the node's place among its siblings. Expanding makes longer texts visible, so
    // the width is checked again afterwards.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        const int index = it->parent() ? it->parent()->indexOfChild(it) : m_tree->indexOfTopLevelItem(it);
        status(StatusSlot::Activity, it->text(0) + QStringLiteral(" index= ") + QString::number(index) +
                                         QStringLiteral(" Expanded ") +
                                         QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        fitTreeWidth();
    });
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A click on empty space, or on a node whose device is gone, gives no menu.
        if (QMenu* menu = deviceNodeMenu(m_tree->itemAt(pos)))
            menu->popup(m_tree->viewport()->mapToGlobal(pos));
    });
    // QSplitter sends this signal when the handle is dragged, not for setSizes(), so widths set by
    // the program do not mark the settings as changed.
    connect(m_splitter, &QSplitter::splitterMoved, this, [] { shellWorld().setChanged(chg::MainForm); });
}

// Entries are created without text. Their names are the keys under which applyLanguageCaptions()
// finds them, so the captions can be set again after a language change without rebuilding the
// menu.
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
    // At this point the map holds just the three top-level menus; the entries added below get
    // their object names inside add().
    for (auto& [name, a] : m_menuActions)
        a->setObjectName(name);
    connect(add(n1, "N8"), &QAction::triggered, this, [this] { m_serialPanel->toggle(); });
    connect(add(n1, "N2"), &QAction::triggered, this, [this] { m_shellWindows->openDeviceManagement(); });
    connect(add(n1, "N3"), &QAction::triggered, this, [this] { m_shellWindows->openLabels(); });
    // Goes through close(), so leaving by the menu takes the same path through closeEvent() as the
    // window's close button.
    connect(add(n1, "N5"), &QAction::triggered, this, &QWidget::close);
    connect(add(n16, "N17"), &QAction::triggered, this, [this] { m_shellWindows->openLayout(); });
    connect(add(n16, "N14"), &QAction::triggered, this, &MainWindow::onToggleDeviceTree);
    connect(add(n16, "N13"), &QAction::triggered, this, &MainWindow::openFaultLog);
    connect(add(n16, "N_Registers"), &QAction::triggered, this,
            [this] { m_shellWindows->openRegisterWindow(); });
    connect(add(n16, "MenuReport"), &QAction::triggered, this, [this] { openReport(selectedDevice()); });
    connect(add(n9, "N10"), &QAction::triggered, this, [this] { m_shellWindows->openAbout(); });
    connect(add(n9, "N11"), &QAction::triggered, this, [this] { m_shellWindows->openHelp(); });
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
    // operator[] inserts a null action for an unknown key, and setText() would then be called on
    // it: each name listed here must have been registered in buildMenu().
    for (const auto& [name, text] : captions)
        m_menuActions[QString::fromLatin1(name)]->setText(text);
    m_statusPanels[size_t(StatusSlot::SentCaption)]->setFullText(tr("serial send"));
    m_statusPanels[size_t(StatusSlot::ReceivedCaption)]->setFullText(tr("serial receive"));
    m_statusPanels[size_t(StatusSlot::TimeoutCaption)]->setFullText(tr("serial overtime"));
    m_serialPanel->applyLanguage();
    updateLinkStatus();
}

bool MainWindow::english() const {
    return preferences().english;
}

QString MainWindow::portStatusText() const {
    return m_portStatus->text();
}

QString MainWindow::pausedStatusText() const {
    // isHidden() asks about the label itself; isVisible() would also be false while the main
    // window is not shown.
    return m_pausedStatus->isHidden() ? QString() : m_pausedStatus->text();
}

// Reads the state afresh from the port watch and the serial panel and keeps none of its own, so it
// can be called after any change to either.
void MainWindow::updateLinkStatus() {
    if (!m_portWatch) return;
    m_portStatus->setText(m_portWatch->statusText());
    m_portStatus->setMinimumWidth(m_portStatus->fontMetrics().horizontalAdvance(m_portStatus->text()) + 8);
    // Each state other than Open is shown in red, including a port the user closed on purpose.
    const bool lostLook = m_portWatch->state() != PortWatch::State::Open;
    m_portStatus->setStyleSheet(lostLook ? QStringLiteral("color: #C00000;") : QString());
    if (m_serialPanel->pollingPaused()) {
        m_pausedStatus->setText(tr("Polling paused"));
        m_pausedStatus->setToolTip(tr("Close the serial monitor to resume polling"));
        // Never cut: the notice is the one thing on screen saying why values stand still.
        m_pausedStatus->setMinimumWidth(
            m_pausedStatus->fontMetrics().horizontalAdvance(m_pausedStatus->text()) + 8);
        m_pausedStatus->show();
    } else {
        m_pausedStatus->hide();
    }
}

void MainWindow::checkPort() {
    if (!m_portWatch || m_shutDown) return;
    // Read before check(), which may close or reopen the port. Comparing it with the state
    // afterwards tells a port that has just come back from one that was open all along.
    const bool wasOpen = m_port->isOpen();
    // check() returns false for a port that simply stays lost, so a long outage costs one attempt
    // per tick and does not clear the screens again.
    if (m_portWatch->check()) {
        // A first connection that was still being made ends as Open without being a reconnect. It
        // keeps the values but, having been closed before, still gets the start commands below.
        const bool lostOrBack = m_portWatch->state() == PortWatch::State::Lost || m_portWatch->reconnected();
        if (lostOrBack && devices()) {
            // Lost (and maybe back at once): what the screens hold is from before and, after a reconnect,
            // possibly from another bus; off-line until each drive answers again.
            forgetDriveValues();
        }
        // Reopened on its own: the drives may have been powered anew, so they get their
        // start-up commands again.
        if (!wasOpen && m_port->isOpen() && devices()) queueStartCommands(*devices());
        m_serialPanel->setOpenState(m_port->isOpen());
        updateLinkStatus();
    }
}

// Clears what was read from the drives and then marks the screens, so numbers from a lost or
// exchanged bus do not pass for current ones. It runs when the user opens a port, when a port is
// lost and when it comes back.
void MainWindow::forgetDriveValues() {
    showReplies(); // what came before is shown before it is forgotten, never after
    if (!devices()) return;
    for (int i = 0; i < devices()->count(); ++i)
        devices()->at(i)->forgetReadValues();
    markSilentStations(devices(), scheduler(), m_desktop, m_desktopItems, m_tree);
}

// Takes the scheduler as an argument because scheduler() can still be null at this time. The
// callbacks capture this window, which therefore has to outlive their use.
void MainWindow::bindEvents(PollScheduler& s) {
    s.onReplyForMain = [this](const ReplyEvent& event) { onReply(event); };
    s.onRequestSent = [this](std::span<const uint8_t> request) { m_serialPanel->onRequestSent(request); };
    s.onTimeoutForMain = [this](std::span<const uint8_t> request) { m_serialPanel->onTimeout(request); };
    // Asked through a callback so that the scheduler learns the panel's current state, not the one
    // at binding.
    s.monitorVisible = [this] { return m_serialPanel->isVisible(); };
    s.onLateStation = [this](uint8_t station, int lateMs) {
        status(StatusSlot::Notice,
               tr("Station %1 answers late (%2 ms): raise TimeMs").arg(station).arg(lateMs));
    };
    s.onMonitorLine = [this](const QString& line) { m_serialPanel->addLine(line); };
    m_serialPanel->bind(m_port.get(), &s);
}

void MainWindow::showLinkSettings() {
    // Replaced before the panel fills its boxes, so the boxes show the override; collect() later
    // compares against the same text to keep it out of the stored settings.
    if (!m_options.portOverride.isEmpty()) m_port->portName = m_options.portOverride;
    m_serialPanel->showLinkSettings();
}

void MainWindow::applyTree() {
    const StoredSettings& set = shellWorld().set;
    m_tree->setVisible(set.ShowTree);
    // QSplitter fits the given sizes to its real width, so 1000 is the desktop's share and not a
    // width in pixels.
    m_splitter->setSizes({set.TreeWidth, 1000});
}

bool MainWindow::loadBackground(const QString& path) {
    QPixmap pix;
    // A picture that cannot be loaded leaves the present background as it is.
    if (!pix.load(path)) return false;
    m_background->setPixmap(pix);
    m_background->setScaledContents(shellWorld().set.Stretch);
    // The label is in no layout: it is sized here once, and eventFilter() makes it follow the
    // desktop while it is visible.
    m_background->setGeometry(m_desktop->rect());
    m_background->show();
    m_background->lower();
    // A serial panel shown because the port failed stays in front of the reopened panels.
    if (m_serialPanel->isVisible()) m_serialPanel->raise();
    return true;
}

// showEvent() uses the number if it is above 0 and no background picture is visible; otherwise the
// desktop stays silver.
void MainWindow::applyDesktopColour(int colour) {
    // Painted when the window is shown.
    m_desktopColour = colour;
}

void MainWindow::loadLabels() {
    m_desktopItems->loadLabels(shellWorld().lstPath(QStringLiteral("DisplayLab.dll")));
}

void MainWindow::applyWindowGeometry() {
    const StoredSettings& set = shellWorld().set;
    // Both coordinates must have been stored; one alone does not count as a place.
    const bool placed = set.FormLeft != StoredSettings::kNoPlace && set.FormTop != StoredSettings::kNoPlace;
    if (set.FormMax) {
        // Maximised on the screen it was last on.
        if (placed) setGeometry(QRect(storedPlace(size()), size()));
        // The state is set after the geometry, so that leaving the maximised state brings the
        // window back to a normal place on the same screen.
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // The title bar and borders are not known before the window is shown: an estimate
        // that covers common window managers keeps them on the screen.
        const QSize frame(16, 40);
        // Without a screen the rectangle is empty, and fitToScreen() then returns the stored size
        // unchanged.
        const QRect available = screen() ? screen()->availableGeometry() : QRect();
        resize(fitToScreen(QSize(set.FormWidth, set.FormHeight), available, frame));
        // Changing a window flag hides a window that is already visible in Qt, so this belongs
        // before the first showing.
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        if (placed)
            setGeometry(QRect(storedPlace(size()), size()));
        else if (!available.isEmpty())
            move(centredOnScreen(size(), available, frame));
    }
}

// Uses each screen's available area, which leaves out task bars and docks. QGuiApplication lists
// the primary screen first, the order placeOnScreens() relies on when the stored place overlaps no
// screen.
QPoint MainWindow::storedPlace(QSize size) const {
    std::vector<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens.push_back(s->availableGeometry());
    const StoredSettings& set = shellWorld().set;
    return placeOnScreens(QRect(QPoint(set.FormLeft, set.FormTop), size), screens);
}

void MainWindow::placeSerialPanel() {
    m_serialPanel->move(shellWorld().set.PanelLeft, shellWorld().set.PanelTop);
}

void MainWindow::applyFont(const QString& fontFile) {
    const int id = QFontDatabase::addApplicationFont(fontFile);
    // A font file that cannot be loaded gives -1, and the window keeps the font it had.
    if (id < 0) return;
    QFont f = font();
    // The family name comes from the settings, not from the loaded file, so the two have to match
    // for the new font to be used.
    f.setFamily(shellWorld().set.FontTTF);
    setFont(f);
}

// Attributes set explicitly on the banner outlast a later setFont() on the window; the family,
// which is not set here, still follows it.
void MainWindow::fixedFonts() {
    QFont f = m_faultBanner->font();
    f.setBold(true);
    f.setPointSize(18);
    m_faultBanner->setFont(f);
    m_serialPanel->applyFixedFonts();
}

// Puts the interactive modes and the desktop colour back to their defaults. A stored colour is
// painted over the silver later, in showEvent().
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
    // toggle() would hide a panel that is already open, hence the test.
    if (!m_serialPanel->isVisible()) m_serialPanel->toggle();
}

QString MainWindow::gridWidths() const {
    return shellWorld().set.DispGrid;
}

void MainWindow::setGridWidths(const QString& text) {
    shellWorld().set.DispGrid = text;
}

void MainWindow::setChangeBit(uint16_t bit) {
    shellWorld().setChanged(bit);
}

bool MainWindow::changeBitSet(uint16_t bit) const {
    return shellWorld().isChanged(bit);
}

bool MainWindow::openParamDb() {
    // The leading "::" picks the free function; without it the method would call itself.
    return ::openParamDb();
}

// Appends to rows without clearing it, and also passes on rows that came with a failed query, so
// the caller must start with an empty vector and look at the result.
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

// The first line appears only for a text of digits whose parameter is found in the database. The
// second is added in either case, and its node count covers devices and function nodes together.
QString MainWindow::diagnostics(const QString& sendText) {
    QString out;
    if (isDigitText(sendText) && ::openParamDb()) {
        const uint16_t addr = static_cast<uint16_t>(sendText.toUInt());
        if (paramDbWorld().query.opened && locateParamRow(addr) > 0) {
            if (const ParamRow* r = paramDbWorld().query.current())
                out += QString::asprintf("Len %s CMD:%x\n", qPrintable(r->FunctNo), r->ID);
        }
    }
    int nodes = 0;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        nodes += countNodes(m_tree->topLevelItem(i));
    out += QString::asprintf("Tree1 Count %d DevList Count:%d", nodes, devices() ? devices()->count() : 0);
    return out;
}

QStringList MainWindow::portNames() {
    // Stable names first: stored, they follow the adapter wherever it comes back.
    return QtCommPort::stablePortNames() + QtCommPort::availablePortNames();
}

QString MainWindow::stablePortName(const QString& name) {
    // Simulated and network ports have no adapter to follow, so their names are returned as they
    // are.
    if (PortSwitch::kindOf(name) != PortSwitch::Kind::Serial) return name;
    return QtCommPort::stableNameOf(name);
}

// A Dialogs object from the options takes the place of this window's own boxes, so code that wants
// to be redirected has to call dialogs() and not the methods below directly.
Dialogs& MainWindow::dialogs() {
    if (m_options.dialogs) return *m_options.dialogs;
    return *this;
}

// A message box runs its own event loop. While a close is pending it would hold up
// finishDeferredClose(), which waits for modal windows to go, and after shutdown there is no
// working program behind it.
bool MainWindow::boxesAllowed() const {
    return !m_options.noMessageBoxes && !m_closePending && !m_shutDown;
}

void MainWindow::inform(QWidget* parent, const QString& text) {
    // When no box may be shown the text goes to the log, so the message is not lost.
    if (!boxesAllowed()) {
        logMessage(text, QStringLiteral("Message"), 0, 100);
        return;
    }
    QMessageBox::information(parent, QString(), text);
}

void MainWindow::warn(QWidget* parent, const QString& text) {
    if (!boxesAllowed()) {
        logMessage(text, QStringLiteral("Message"), 0, 100);
        return;
    }
    QMessageBox::warning(parent, QString(), text);
}

bool MainWindow::confirm(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QString(), question) == QMessageBox::Yes;
}

// Enter on a freshly opened box answers No, which suits questions where a hasty key press must not
// start anything.
bool MainWindow::confirmDefaultNo(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QString(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// answer carries the proposed text in and the result out. Cancelling empties it as well as
// returning false, so it is to be used only after true.
bool MainWindow::prompt(QWidget* parent, const QString& title, const QString& label, QString* answer) {
    bool ok = false;
    *answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, *answer, &ok);
    return ok;
}

bool MainWindow::chooseColour(QWidget* parent, QColor* colour) {
    if (!boxesAllowed()) return false;
    const QColor c = QColorDialog::getColor(*colour, parent);
    // An invalid colour means the dialog was cancelled; the caller's colour is left as it was.
    if (!c.isValid()) return false;
    *colour = c;
    return true;
}

void MainWindow::setBackgroundStretch(bool stretch) {
    m_background->setScaledContents(stretch);
}

// Runs on deviceAboutToBeRemoved, while dev is still in the list and usable; that is why the
// search for another device with the same station has to skip dev itself.
void MainWindow::detachDevice(Device* dev) {
    showReplies(); // no refresh after its labels were marked
    const uint8_t station = dev->station();
    m_desktopItems->removeAnimation(dev);
    // Cleared before the early return below, because the selection belongs to the device and not
    // to its station.
    if (selectedDevice() == dev) setSelectedDevice(nullptr);
    // Another device with the same station (a hand-edited list) keeps the station's views.
    for (int i = 0; i < devices()->count(); ++i)
        if (devices()->at(i) != dev && devices()->at(i)->station() == station) return;
    // Counts downwards, since taking an item out shifts the ones after it.
    for (int i = m_tree->topLevelItemCount(); i-- > 0;)
        if (stationFromNodeText(m_tree->topLevelItem(i)->text(0)) == station)
            delete m_tree->takeTopLevelItem(i);
    // The panel leaves m_panels at once, so findPanel() no longer returns it, but it is deleted
    // from the event loop in case one of its own handlers is still running.
    if (MonitorPanel* p = findPanel(QString::number(station))) {
        m_panels.removeOne(p);
        p->hide();
        p->deleteLater();
    }
    // Its labels stay (they are the user's), but show no value that nothing refreshes.
    m_desktopItems->setStationOffline(station, true);
    // Without this the scheduler would go on polling a station that is no longer in the list.
    removeCyclicOf(linkWorld().queues, station);
}

// Repeating requests are queued whether or not the port is open. One-shot requests go in only for
// an open port; otherwise the opening handlers run queueStartCommands() for the whole list later.
void MainWindow::queueDeviceRequests(Device* dev) {
    if (!(dev->imageByte(devdata::kOptions) & 0x01)) return; // not enabled: not polled
    queueCyclicRequests(dev->typeCode, dev->station(), SectionRequests::Cyclic);
    if (m_port && m_port->isOpen())
        queueCyclicRequests(dev->typeCode, dev->station(), SectionRequests::OneShot);
}

void MainWindow::attachDevice(Device* dev) {
    queueDeviceRequests(dev);
    if (m_firstShow) return; // the tree and animations are built at first showing
    // A hidden tree needs no node now: onToggleDeviceTree() rebuilds it from the list when it is
    // shown again.
    if (!m_tree->isHidden()) {
        addDeviceNode(dev);
        fitTreeWidth();
    }
    m_desktopItems->applyAnimation(dev, shellWorld().programDir);
}

void MainWindow::applyDeviceRecord(Device* dev) {
    // Replies already waiting are drawn first, while the old panel and the old record's views are
    // still there.
    showReplies();
    const uint8_t station = dev->station();
    // Removed before queueing again, or the station would be polled twice; a device that was just
    // disabled ends up with no cyclic requests.
    removeCyclicOf(linkWorld().queues, station);
    queueDeviceRequests(dev);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = m_tree->topLevelItem(i);
        // Nodes are matched by station, because the name in the text may be the very thing that
        // changed.
        if (stationFromNodeText(node->text(0)) == station)
            node->setText(0, deviceNodeText(dev->name, station));
    }
    if (!m_tree->isHidden()) fitTreeWidth();
    // The panel is built for a type and its buttons: an open one is built anew.
    if (MonitorPanel* p = findPanel(QString::number(station))) {
        // Taken before hide(), which would make it false. The old panel also has to be out of
        // m_panels by then, or showPanelOf() would find and show it instead of building a new one.
        const bool shown = p->isVisible();
        m_panels.removeOne(p);
        p->hide();
        p->deleteLater();
        if (shown) showPanelOf(dev);
    }
    if (!m_firstShow) m_desktopItems->applyAnimation(dev, shellWorld().programDir);
}

// An empty result means cancelled or no dialog allowed. Folder and file name are simply joined, so
// folder must end with its separator.
QString MainWindow::saveFileName(QWidget* parent, const QString& folder, const QString& proposed,
                                 const QString& filter) {
    if (!boxesAllowed()) return {};
    return QFileDialog::getSaveFileName(parent, QString(), folder + proposed, filter);
}

QString MainWindow::openFileName(QWidget* parent, const QString& folder, const QString& filter) {
    if (!boxesAllowed()) return {};
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

void MainWindow::paintDesktop(int colour) {
    QPalette pal = m_desktop->palette();
    pal.setColor(QPalette::Window, fromWindowsColour(colour));
    m_desktop->setPalette(pal);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_desktopColour > 0 && !m_background->isVisible()) paintDesktop(m_desktopColour);
    // Tree and animations are built once, at the first showing; a later show, such as after
    // minimising, skips this. The flag is cleared before the work because attachDevice() and
    // applyDeviceRecord() read it.
    if (m_firstShow && !m_shutDown) {
        m_firstShow = false;
        // While this is set, closeEvent() puts a close off, so a message box opened during the
        // build cannot have the window torn down under it.
        m_inFirstShow = true;
        buildTree();
        // m_shutDown is tested again because building the tree may have run an event loop in which
        // the program ended.
        if (devices() && !m_shutDown) m_desktopItems->showAnimations(*devices(), shellWorld().programDir);
        m_inFirstShow = false;
        m_background->lower();
        // A serial panel shown because the port failed stays in front of the reopened panels.
        if (m_serialPanel->isVisible()) m_serialPanel->raise();
        // Once this window is up, so that the window manager stacks them above it.
        QTimer::singleShot(0, m_shellWindows, &ShellWindows::reopenRegisterWindows);
    }
}

QString MainWindow::statusText(StatusSlot slot) const {
    return m_statusPanels[size_t(slot)]->fullText();
}

// Texts go in whole and the cell shortens them for display; statusText() returns the full text.
void MainWindow::status(StatusSlot slot, const QString& text) {
    m_statusPanels[size_t(slot)]->setFullText(text);
}

Device* MainWindow::selectedDevice() {
    return ::selectedDevice();
}

void MainWindow::setSelectedDevice(Device* dev) {
    ::setSelectedDevice(dev);
}

void MainWindow::updateNodeEnabling(QTreeWidgetItem* item) {
    // Nodes whose window does not exist yet stay selectable (they still select their device)
    // but are greyed out, and double-clicking them does nothing.
    const NodeAction action = nodeActionFor(item->text(0));
    const bool enabled = action == NodeAction::Monitor || action == NodeAction::ParamList ||
                         action == NodeAction::Keyboard || action == NodeAction::FaultLog ||
                         action == NodeAction::Oscilloscope || action == NodeAction::ImportParams;
    item->setData(0, Qt::UserRole, enabled);
    // A caption that nodeActionFor() does not know ends up grey, which makes a mismatch between
    // the captions and that function visible.
    item->setForeground(0, enabled ? m_tree->palette().text()
                                   : m_tree->palette().brush(QPalette::Disabled, QPalette::Text));
}

// Rebuilds the nodes from the device list, with their expansion and open panels taken from each
// device's flags. It leaves a hidden tree alone.
void MainWindow::buildTree() {
    if (m_tree->isHidden() || !devices()) return;
    m_tree->clear();
    DeviceList* list = devices();
    for (int i = 0; i < list->count(); ++i) {
        Device* dev = list->at(i);
        QTreeWidgetItem* node = addDeviceNode(dev);
        setSelectedDevice(dev);
        // Bit 0 opens the node, bit 1 shows the device's monitor panel.
        const uint8_t flags = dev->imageByte(devdata::kFlags);
        if (flags & 0x01) node->setExpanded(true);
        if (flags & 0x02) showPanelOf(dev);
    }
    // The last device stays selected, and the tree shows it so.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(m_tree->topLevelItemCount() - 1));
    fitTreeWidth();
}

QTreeWidgetItem* MainWindow::addDeviceNode(Device* dev) {
    const StoredSettings& set = shellWorld().set;
    const FunctionSwitches sw{set.inParam, set.keyBoard, set.oscill, set.fault};
    auto* node = new QTreeWidgetItem(m_tree, {deviceNodeText(dev->name, dev->station())});
    // The children depend on the stored switches, so a changed switch shows only in nodes built
    // after it.
    for (const QString& f : functionNodes(sw))
        updateNodeEnabling(new QTreeWidgetItem(node, {f}));
    return node;
}

void MainWindow::fitTreeWidth() {
    // Node texts are never cut: a tree narrower than its widest visible node grows to fit it (up
    // to a third of the window). The stored width changes only when the user moves the splitter.
    int widest = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        // Texts under a collapsed node are not on screen and do not count; expanding the node
        // calls this method again.
        if (item->parent() && !item->parent()->isExpanded()) continue;
        const int depth = item->parent() ? 2 : 1;
        widest = std::max(widest, m_tree->fontMetrics().horizontalAdvance(item->text(0)) +
                                      depth * m_tree->indentation());
    }
    const int needed = widest + 2 * m_tree->frameWidth() + 12;
    const int limit = width() / 3;
    const QList<int> sizes = m_splitter->sizes();
    // The tree grows here but does not shrink. In a window 1200 wide the limit is 400: a tree of
    // 200 that needs 264 gets 264, and one that needs 450 stops at 400.
    if (sizes.size() < 2 || sizes[0] >= needed || sizes[0] >= limit) return;
    const int grown = std::min(needed, limit);
    // The desktop gives up exactly what the tree gains: 200 and 1000 become 264 and 936.
    m_splitter->setSizes({grown, std::max(0, sizes[0] + sizes[1] - grown)});
}

// Panels are looked up by station as text, so two devices with the same station share one panel.
MonitorPanel* MainWindow::findPanel(const QString& station) const {
    for (MonitorPanel* p : m_panels)
        if (p->stationKey() == station) return p;
    return nullptr;
}

// Reuses the station's panel if there is one, hidden or not; otherwise it creates one and
// registers it for later lookups and refreshes.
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

void MainWindow::onTreeSelectionChanged(QTreeWidgetItem* item) {
    if (!item) return;
    // A function node stands for its device, so the parent's text is read; it carries the station.
    const QString text = item->parent() ? item->parent()->text(0) : item->text(0);
    const int station = stationFromNodeText(text);
    // A text without a station, or a station that is not in the list, clears the selection instead
    // of keeping the old device.
    Device* dev = station >= 0 && devices() ? devices()->byStation(static_cast<uint8_t>(station)) : nullptr;
    setSelectedDevice(dev);
}

void MainWindow::onTreeDoubleClick(QTreeWidgetItem* item) {
    if (!item) return;
    const NodeAction action = nodeActionFor(item->text(0));
    // The first click of a double-click has made the node current, so onTreeSelectionChanged() has
    // already selected its device.
    Device* dev = selectedDevice();
    if (!dev) return;
    // The other nodes' windows do not exist yet; their nodes are greyed out.
    switch (action) {
    case NodeAction::Monitor:
        showPanelOf(dev);
        break;
    case NodeAction::ParamList:
        openParameterList(dev);
        break;
    case NodeAction::Keyboard:
        operationPanel()->openFor(dev);
        break;
    case NodeAction::FaultLog:
        openFaultLog();
        break;
    case NodeAction::Oscilloscope:
        openOscilloscope();
        break;
    case NodeAction::ImportParams:
        openBatchWindow();
        break;
    default:
        break;
    }
}

void MainWindow::showMessage(QWidget* parent, const QString& text) {
    dialogs().inform(parent, text);
}

// Created at the first call with this window as parent, which also deletes it; later calls return
// the same object. The other tool windows below follow the same pattern, and code that must not
// create one tests the pointer instead.
OperationPanel* MainWindow::operationPanel() {
    if (!m_operationPanel) m_operationPanel = new OperationPanel(this, this);
    return m_operationPanel;
}

ParamRecordEditor* MainWindow::recordEditor() {
    if (!m_recordEditor) m_recordEditor = new ParamRecordEditorDialog(*this, this);
    return m_recordEditor;
}

bool MainWindow::monitorGridEdit() const {
    return shellWorld().monitorGridEdit;
}

bool MainWindow::editMonitorRow(MonitorFrame* frame, const QString& title, int position, uint16_t addr,
                                uint16_t code) {
    // The editor works on the frame's grid type, so there is nothing to edit without a frame.
    if (!frame) return false;
    if (!m_monitorRowEditor) m_monitorRowEditor = new MonitorRowEditor(*this, this);
    return m_monitorRowEditor->edit(frame->gridType, title, position, addr, code);
}

void MainWindow::editFaultName(MonitorFrame*, const QString& family) {
    if (!m_faultNameEditor) m_faultNameEditor = new FaultNameEditor(*this, this);
    m_faultNameEditor->edit(family);
}

void MainWindow::openParameterList(Device* dev) {
    if (!m_parameterList) m_parameterList = new ParameterListWindow(this, this);
    m_parameterList->openFor(dev);
}

void MainWindow::openOscilloscope() {
    if (!m_oscilloscope) m_oscilloscope = new OscilloscopeWindow(this, this);
    m_oscilloscope->open();
}

void MainWindow::openReadout(Device* dev) {
    if (!m_readout) m_readout = new ReadoutWindow(this, this);
    m_readout->openFor(dev);
}

void MainWindow::openBatchWindow() {
    batchWindow()->open();
}

void MainWindow::openCompare(Device* dev) {
    if (!m_compareWindow) m_compareWindow = new CompareWindow(this, this);
    m_compareWindow->openFor(dev);
}

std::vector<Device*> MainWindow::listedDevices() {
    std::vector<Device*> out;
    // The test for a null list is part of the loop condition, so an unfinished start-up gives an
    // empty vector.
    for (int i = 0; devices() && i < devices()->count(); ++i)
        out.push_back(devices()->at(i));
    return out;
}

BatchWindow* MainWindow::batchWindow() {
    if (!m_batchWindow) m_batchWindow = new BatchWindow(this, this);
    return m_batchWindow;
}

// One menu serves the whole tree. Its actions read m_nodeMenuDevice when they are triggered, so it
// is set anew for each node and the menu itself is built once.
QMenu* MainWindow::deviceNodeMenu(QTreeWidgetItem* item) {
    // A drive's node or any of its children stands for the drive.
    const QTreeWidgetItem* node = item && item->parent() ? item->parent() : item;
    const int station = node ? stationFromNodeText(node->text(0)) : -1;
    Device* dev = station >= 0 && devices() ? devices()->byStation(uint8_t(station)) : nullptr;
    if (!dev) return nullptr;
    if (!m_nodeMenu) {
        m_nodeMenu = new QMenu(this);
        m_nodeMenu->setObjectName(QStringLiteral("TreeMenu"));
        QAction* compare = m_nodeMenu->addAction(QString());
        compare->setObjectName(QStringLiteral("N_Compare"));
        connect(compare, &QAction::triggered, this, [this] {
            if (m_nodeMenuDevice) openCompare(m_nodeMenuDevice);
        });
        QAction* report = m_nodeMenu->addAction(QString());
        report->setObjectName(QStringLiteral("TreeMenuReport"));
        connect(report, &QAction::triggered, this, [this] {
            if (m_nodeMenuDevice) openReport(m_nodeMenuDevice);
        });
    }
    m_nodeMenuDevice = dev;
    // The actions are addressed by the order in which they were added above. Their texts are set
    // at each call so that they follow the current language.
    const QList<QAction*> actions = m_nodeMenu->actions();
    actions[0]->setText(tr("Compare parameters"));
    actions[1]->setText(tr("Commissioning report..."));
    return m_nodeMenu;
}

void MainWindow::openFaultLog() {
    if (!m_faultLog) m_faultLog = new FaultLogWindow(this, this);
    m_faultLog->openFor(selectedDevice());
}

void MainWindow::openFactoryDefaults(Device* dev) {
    if (!m_factoryDefaults) m_factoryDefaults = new FactoryDefaultsDialog(this, this);
    m_factoryDefaults->openFor(dev);
}

void MainWindow::openSelfLearning(Device* dev) {
    if (!m_selfLearning) m_selfLearning = new SelfLearningDialog(this, this);
    m_selfLearning->openFor(dev);
}

void MainWindow::openReport(Device* dev) {
    if (!m_report) m_report = new ReportDialog(this, this);
    m_report->openFor(dev);
}

ReportDialog* MainWindow::reportDialog() const {
    return m_report;
}

QList<Device*> MainWindow::reportDevices() {
    const std::vector<Device*> all = listedDevices();
    return {all.begin(), all.end()};
}

QImage MainWindow::scopePicture() {
    // Asks for a picture without creating the window: an oscilloscope that was never opened gives
    // a null image.
    return m_oscilloscope ? m_oscilloscope->recordingPicture().toImage() : QImage();
}

// Hiding stores the tree's width and showing restores it.
void MainWindow::onToggleDeviceTree() {
    StoredSettings& set = shellWorld().set;
    if (!m_tree->isHidden()) {
        // The width it had comes back with it.
        set.TreeWidth = m_tree->width();
        m_tree->hide();
    } else {
        // Shown before buildTree(), which returns at once for a hidden tree. Rebuilding brings in
        // devices that were added or removed in the meantime.
        m_tree->show();
        const QList<int> sizes = m_splitter->sizes();
        // The total is shared out again: with 1200 in all and a stored width of 220 the desktop
        // gets 980. The window's width stands in if the splitter does not report two sizes.
        const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : width();
        m_splitter->setSizes({set.TreeWidth, std::max(0, total - set.TreeWidth)});
        buildTree();
    }
    shellWorld().setChanged(chg::MainForm);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Remembered whenever it changes, not only when the splitter moved; start-up's own sizing
    // (before the first show) is no change.
    if (!m_firstShow && isVisible()) shellWorld().setChanged(chg::MainForm);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Moves made by start-up before the first showing are not counted as a change by the user.
    if (!m_firstShow && isVisible()) shellWorld().setChanged(chg::MainForm);
}

void MainWindow::Timer1Timer() {
    // Qt does not support exceptions that leave a slot, so a failing refresh is logged here and
    // the next tick tries again.
    try {
        const QString closed = shellWorld().file.idleTick();
        if (!closed.isEmpty()) status(StatusSlot::Notice, closed);
        MessageLog& log = linkWorld().log;
        // Moves the banner on to the next message; when none is left the panel is hidden and no
        // longer takes a double-click.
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

// Runs for each reply and must stay cheap: it passes the bytes to the serial panel, notes what
// changed and leaves the drawing to the frame timer.
void MainWindow::onReply(const ReplyEvent& event) {
    m_serialPanel->onReply(event.reply);
    Device* dev = event.device;
    // The serial panel has already had the reply; long replies and those without a listed device
    // have nothing to refresh on the desktop.
    if (event.reply.size() > 100 || !dev) return;
    PendingReplies& pending = m_pendingReplies[dev->station()];
    pending.device = dev;
    // An address answered three times within one frame is noted once and so refreshed once.
    if (!pending.addresses.contains(event.address)) pending.addresses.append(event.address);
    // A running timer is not restarted, or steady traffic would keep putting the drawing off.
    if (!m_frameTimer.isActive()) m_frameTimer.start();
}

// Draws the gathered replies at once. Besides the frame timer, code about to clear, mark or remove
// values calls it first, so that no older reply is drawn over the new state.
void MainWindow::showReplies() {
    m_frameTimer.stop();
    std::map<uint8_t, PendingReplies> pending;
    // The map is swapped out before drawing: a reply that arrives meanwhile goes into the empty
    // member and waits for the next frame, and the loop below is not disturbed.
    pending.swap(m_pendingReplies);
    for (const auto& [station, replies] : pending) {
        Device* dev = replies.device.data();
        if (!dev) continue; // removed since: nothing of it is shown any more
        // Guarded per station, so a failure while drawing one device does not keep the others from
        // being drawn.
        try {
            m_desktopItems->refreshLabels(dev);
            MonitorPanel* p = findPanel(QString::number(station));
            // A hidden panel is left out, while the labels are refreshed once per device however
            // many addresses came in.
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

// Copies the present layout into the settings before they are saved. It reads the widgets, so they
// must still exist.
void MainWindow::collect() {
    StoredSettings& set = shellWorld().set;
    if (m_oscilloscope) m_oscilloscope->collectLayout();
    set.ShowTree = !m_tree->isHidden();
    // A hidden tree has no useful width; the one stored when it was hidden stays.
    if (!m_tree->isHidden()) set.TreeWidth = m_tree->width();
    set.PanelLeft = m_serialPanel->x();
    set.PanelTop = m_serialPanel->y();
    // For a maximised window the normal geometry is stored, so that it can return to its former
    // size later.
    const QRect g = isMaximized() ? normalGeometry() : geometry();
    set.FormHeight = g.height();
    set.FormWidth = g.width();
    set.FormLeft = g.x();
    set.FormTop = g.y();
    // The link settings are taken over only if they were marked as changed; otherwise the stored
    // ones stay as they were read.
    if (shellWorld().isChanged(chg::Device)) {
        const LinkSettings link = m_serialPanel->linkSettings();
        // A --port given for this run is never stored: the file keeps its own port then.
        if (m_options.portOverride.isEmpty() || link.portName != m_options.portOverride.trimmed())
            set.COM = link.portName;
        set.BaudRate = link.baudRate;
        set.Parity = parityText(link.parity);
        set.StopBits = stopBitsText(link.stopBits);
        set.TimeMs = link.pollIntervalMs; // the main window always has a port, so a scheduler
        set.OutTimeMs = link.readIntervalMs;
        set.FastSend = link.fastSend;
    }
}

void MainWindow::saveLabels() {
    m_desktopItems->saveLabels(shellWorld().lstPath(QStringLiteral("DisplayLab.dll")));
}

std::vector<bool> MainWindow::treeExpansion(int deviceCount) {
    std::vector<bool> expanded;
    // An empty result means the expansion is not known, as with a tree that was never built. The
    // answer relies on the nodes standing in list order.
    if (m_tree->topLevelItemCount() < deviceCount || deviceCount == 0) return expanded;
    for (int i = 0; i < deviceCount; ++i)
        expanded.push_back(m_tree->topLevelItem(i)->isExpanded());
    return expanded;
}

void MainWindow::shutdown() {
    if (m_shutDown) return;
    // Set before anything else, since hiding windows or saving can lead back here; a second call
    // then returns at once.
    m_shutDown = true;
    // The timers stop before the runtime goes, because their handlers use the device list and the
    // scheduler.
    Timer1.stop();
    m_portTimer.stop();
    m_frameTimer.stop();
    // Replies not drawn yet are dropped: there will be no further frame to show them.
    m_pendingReplies.clear();
    // Every other window goes with the main window: none keeps the process alive or shows a
    // frozen picture of a link that is gone.
    if (m_oscilloscope) m_oscilloscope->endForShutdown();
    // Modal windows are left out, because the code that opened them is still waiting for their
    // answer.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !w->isModal()) w->hide();
    // The runtime is moved out, and this window is passed along with its tree and panels intact so
    // that their state can still be read.
    ShellShutdown::run(std::move(m_runtime), *this);
    if (m_port) {
        // The callbacks are cut before closing, so data that arrives late reaches neither the
        // scheduler nor the serial panel.
        m_port->onData = nullptr;
        m_port->onDataSeen = nullptr;
        m_port->close();
    }
}

// True while code further up the call stack still needs this window: during the first build or
// behind a modal box.
bool MainWindow::inNestedLoop() const {
    return m_inFirstShow || QApplication::activeModalWidget() != nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!m_shutDown && inNestedLoop()) {
        // Closed from inside a message box's loop (a signal, a timer): the code that opened the
        // box goes on with this window when the box returns, so nothing is torn down now.
        m_closePending = true;
        QTimer::singleShot(0, this, &MainWindow::finishDeferredClose);
        // Accepting hides the window right away, although the actual shutdown waits for the nested
        // loop to end.
        event->accept();
        return;
    }
    // Shutdown comes first because the list of failed saves is filled by saving.
    shutdown();
    tellFailedSaves();
    event->accept();
}

void MainWindow::finishDeferredClose() {
    // The end of the event loop may have run the shutdown in the meantime.
    if (m_shutDown) return;
    if (inNestedLoop()) {
        // The box is still open, so it looks again in 50 ms and repeats this until the box has
        // returned.
        QTimer::singleShot(50, this, &MainWindow::finishDeferredClose);
        return;
    }
    shutdown();
}

void MainWindow::tellFailedSaves() {
    const QStringList& failed = shellWorld().failedSaves;
    // The window must still be visible, as the box needs it as its parent on screen.
    if (failed.isEmpty() || !isVisible()) return;
    const QString text = tr("Not saved (the old files are kept): ") + failed.join(QStringLiteral(", "));
    logMessage(text, QStringLiteral("Message"), 0, 100);
    // Shutdown has run, so the ordinary boxes only log by now; this one is the user's last
    // chance to learn that a change was not saved, so it is shown while the window is still up.
    if (m_options.dialogs)
        m_options.dialogs->inform(this, text);
    else if (!m_options.noMessageBoxes)
        QMessageBox::warning(this, QString(), text);
}

// Sees events of the desktop and the banner before they do. A resize is passed on after the
// background was adjusted, while the banner's double-click ends here, so the label and the panel
// cannot both open the fault log for one click.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_desktop && event->type() == QEvent::Resize) {
        if (m_background->isVisible()) m_background->setGeometry(m_desktop->rect());
    } else if ((watched == m_bannerPanel || watched == m_faultBanner) &&
               event->type() == QEvent::MouseButtonDblClick) {
        openFaultLog();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
