/*
 * Builds the main window's widgets, gives the start-up sequence callbacks that act on them, and
 * afterwards keeps them current from a one-second timer and the scheduler's receive event. The
 * constructor's order matters: widgets and menu first, because the hooks write to them, then the
 * port, then ShellStartup::run, then the monitor context, which copies the language and font that
 * start-up left behind. The first show event fills the tree and reopens panels. Settings and link
 * counters are shared state, reached through shellWorld() and linkWorld(). Closing, quitting and
 * destruction all end in shutdown(), which a flag limits to one pass.
 */
#include "TMainF.h"

#include "DeviceGlobals.h"
#include "Frames.h"
#include "LinkWorld.h"
#include "ParamDb.h"
#include "PortSwitch.h"
#include "QtCommPort.h"
#include "SelectedDevice.h"
#include "ShellWorld.h"
#include "TDesktop.h"
#include "TDevList.h"
#include "TDeviceList.h"
#include "TPanelEx.h"
#include "TSerialPanel.h"

#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Minimum widths in pixels by status index: captions at 0, 2 and 4, their counters at 1, 3 and 5,
// notices at 6, tree messages at 7.
const int kStatusWidths[8] = {80, 60, 90, 60, 90, 100, 300, 50};
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Windows keeps red in the low byte and blue in the third, the reverse of Qt's order, so 0x0000FF
// gives pure red and 0xFF0000 pure blue. Bits above the third byte are dropped.
QColor fromWindowsColour(int c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Counts the item itself plus its descendants by recursion, so a device node with four function
// nodes gives 5. The item must not be null.
int countNodes(QTreeWidgetItem* item) {
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i)
        n += countNodes(item->child(i));
    return n;
}
} // namespace

TMainF::TMainF(const TMainOptions& options, QWidget* parent) : QMainWindow(parent), FOptions(options) {
    setObjectName(QStringLiteral("MainF"));
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    buildLayout();
    buildMenu();

    // The port has to exist before run(), because the bindEvents hook passes it to the serial
    // panel and showLinkSettings may write its name.
    FPort = std::make_unique<PortSwitch>(FOptions.portFactory);
    const QString dir = ShellStartup::programDirOf(FOptions.programDir);
    // FRuntime is assigned only when run() returns, so a hook that runs inside it still finds
    // devices() and scheduler() null.
    FRuntime = ShellStartup::run(dir, FPort.get(), startupHooks(), FOptions.startTimers);

    const SysSettings& set = shellWorld().set;
    // Read after start-up and before bindMonitorContext, which copies this value into the context.
    English = set.English;
    setWindowTitle(shellWorld().title + QStringLiteral(" -V1.3.6"));
    bindMonitorContext();

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TMainF::Timer1Timer);
    if (FOptions.startTimers) Timer1.start();
    // Logging out or any other end of the event loop still saves everything.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TMainF::shutdown);
}

// The port is detached here as well, outside the flag that guards shutdown(). The callback is
// cleared before StopComm so that data arriving during the close has nowhere to go.
TMainF::~TMainF() {
    shutdown();
    if (FPort) {
        FPort->OnReceiveData = nullptr;
        FPort->StopComm();
    }
}

// Can be null before start-up has returned and after shutdown() has handed the runtime over; the
// callers in this class test for it.
TDeviceList* TMainF::devices() const {
    return FRuntime.devices.get();
}
TDevList* TMainF::scheduler() const {
    return FRuntime.scheduler.get();
}
ICommPort* TMainF::port() const {
    return FPort.get();
}

// Parents are set throughout, so Qt deletes the widgets with the window. Banner, tree and
// background picture start hidden and are shown later by the timer, the applyTree hook and the
// loadBackground hook.
void TMainF::buildLayout() {
    auto* PanS = new QWidget(this);
    PanS->setObjectName(QStringLiteral("PanS"));
    auto* v = new QVBoxLayout(PanS);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Pa_bar = new QWidget(PanS);
    Pa_bar->setObjectName(QStringLiteral("Pa_bar"));
    Pa_bar->setFixedHeight(41);
    auto* bar = new QHBoxLayout(Pa_bar);
    bar->setContentsMargins(4, 3, 4, 3);
    // Stretch 1 here against 3 on the banner leaves the banner about three quarters of the bar, at
    // its right end, and not less than its 420 pixel minimum.
    bar->addStretch(1);
    auto* p3 = new QFrame(Pa_bar);
    p3->setFrameShape(QFrame::Panel);
    p3->setFrameShadow(QFrame::Sunken);
    Panel3 = p3;
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setMinimumWidth(420);
    // Both the panel and the label inside it get the filter, because a double-click goes first to
    // whichever of them lies under the pointer.
    Panel3->installEventFilter(this);
    auto* p3l = new QHBoxLayout(Panel3);
    p3l->setContentsMargins(8, 0, 8, 0);
    La_Fault = new QLabel(Panel3);
    La_Fault->setObjectName(QStringLiteral("La_Fault"));
    La_Fault->setStyleSheet(QStringLiteral("color: #C00000;"));
    La_Fault->installEventFilter(this);
    p3l->addWidget(La_Fault);
    bar->addWidget(Panel3, 3);
    Panel3->hide();
    v->addWidget(Pa_bar);

    Splitter1 = new QSplitter(Qt::Horizontal, PanS);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // A drag cannot collapse the tree to nothing, so a visible tree keeps at least its 60 pixel
    // minimum and hiding it stays a separate state.
    Splitter1->setChildrenCollapsible(false);
    Tree1 = new QTreeWidget(Splitter1);
    Tree1->setObjectName(QStringLiteral("Tree1"));
    Tree1->setHeaderHidden(true);
    Tree1->setIndentation(19);
    Tree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree1->setExpandsOnDoubleClick(true);
    Tree1->setMinimumWidth(60);
    Tree1->hide();
    DetailPan = new QWidget(Splitter1);
    DetailPan->setObjectName(QStringLiteral("DetailPan"));
    // Without this the palette's Window colour would not be painted, and applyDesktopColour works
    // by changing just that colour.
    DetailPan->setAutoFillBackground(true);
    QPalette pal = DetailPan->palette();
    pal.setColor(QPalette::Window, kSilver);
    DetailPan->setPalette(pal);
    // The background picture is in no layout, so eventFilter resizes it whenever the desktop is
    // resized.
    DetailPan->installEventFilter(this);
    Splitter1->addWidget(Tree1);
    Splitter1->addWidget(DetailPan);
    // Extra width from a larger window goes to the desktop, while the tree keeps its size.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    v->addWidget(Splitter1, 1);

    // The picture and the serial panel float on the desktop without a layout: their geometry is
    // set by hand, and raise() and lower() decide what covers what.
    Img_BK = new QLabel(DetailPan);
    Img_BK->setObjectName(QStringLiteral("Img_BK"));
    Img_BK->hide();
    Pa_Debug = new TSerialPanel(DetailPan);
    FDesktop = new TDesktop(DetailPan, this);
    // Moving a label only sets a change bit. Writing the file is left to saveLabels, which
    // shutdown() passes on as a hook.
    FDesktop->onMoved = [] { shellWorld().SetChanged(chg::Labels); };
    flashLabels = [this](TDeviceClass* dev) { FDesktop->FlashLabels(dev); };
    saveLabels = [this] { FDesktop->SaveLabels(shellWorld().lstPath(QStringLiteral("DisplayLab.dll"))); };

    setCentralWidget(PanS);

    auto* sb = statusBar();
    sb->setObjectName(QStringLiteral("SBar1"));
    sb->setSizeGripEnabled(false);
    for (int i = 0; i < 8; ++i) {
        auto* l = new QLabel(sb);
        l->setObjectName(QStringLiteral("SBar1Panel%1").arg(i));
        // The designed widths are minimums: longer captions (English, other fonts) are not cut.
        l->setMinimumWidth(kStatusWidths[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Only the last panel stretches, so it takes whatever width the other seven leave.
        sb->addWidget(l, i == 7 ? 1 : 0);
        FStatus[i] = l;
    }
    FStatus[0]->setText(QStringLiteral("串口发送"));
    FStatus[2]->setText(QStringLiteral("正确接收包"));
    FStatus[4]->setText(QStringLiteral("超时包"));
    for (int i : {1, 3, 5})
        FStatus[i]->setText(QStringLiteral("0"));

    // A double-click begins with a press that makes the item current, so Tree1Change has set the
    // device before Tree1DblClick asks for it.
    connect(Tree1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* cur) { Tree1Change(cur); });
    connect(Tree1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) { Tree1DblClick(it); });
    connect(Tree1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        // The index is zero-based among siblings on the item's own level, so the third device
        // reports 2.
        const int index = it->parent() ? it->parent()->indexOfChild(it) : Tree1->indexOfTopLevelItem(it);
        setStatusText(7, it->text(0) + QStringLiteral(" index= ") + QString::number(index) +
                             QStringLiteral(" Expanded ") +
                             QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        // Expanding makes function nodes visible that may be wider than the device names measured
        // so far.
        fitTreeWidth();
    });
    // QSplitter emits this for a drag but not for setSizes, so applyTree and fitTreeWidth do not
    // mark the form as changed.
    connect(Splitter1, &QSplitter::splitterMoved, this, [] { shellWorld().SetChanged(chg::MainForm); });
}

// Files each action in FMenu under its name, which is how showEnglish finds it again. A name used
// there must be added here, because operator[] would insert a null pointer for an unknown key.
void TMainF::buildMenu() {
    auto add = [this](QMenu* menu, const char* name, const char* caption) {
        QAction* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        FMenu[QString::fromLatin1(name)] = a;
        return a;
    };
    auto* mb = menuBar();
    mb->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* n1 = mb->addMenu(QStringLiteral("设置"));
    FMenu[QStringLiteral("N1")] = n1->menuAction();
    QMenu* n16 = mb->addMenu(QStringLiteral("窗口"));
    FMenu[QStringLiteral("N16")] = n16->menuAction();
    QMenu* n9 = mb->addMenu(QStringLiteral("帮助"));
    FMenu[QStringLiteral("N9")] = n9->menuAction();
    // The map holds just the three top-level menus at this point; entries that follow are named
    // inside add.
    for (auto& [name, a] : FMenu)
        a->setObjectName(name);
    connect(add(n1, "N8", "监视串口"), &QAction::triggered, this, [this] { Pa_Debug->toggle(); });
    add(n1, "N2", "设备管理")->setEnabled(false);
    add(n1, "N3", "桌面数据显示")->setEnabled(false);
    // Exit goes through close(), so closeEvent runs the same shutdown as the window's own close
    // button.
    connect(add(n1, "N5", "退出"), &QAction::triggered, this, &QWidget::close);
    add(n16, "N17", "桌面布局设置")->setEnabled(false);
    connect(add(n16, "N14", "显示设备列表"), &QAction::triggered, this, &TMainF::N14Click);
    add(n16, "N13", "显示故障信息")->setEnabled(false);
    add(n9, "N10", "关于")->setEnabled(false);
    add(n9, "N11", "帮助")->setEnabled(false);
}

// Replaces the Chinese captions set while building and has no counterpart that restores them.
// Layout and menu must exist first, since the labels and actions are dereferenced unchecked.
void TMainF::showEnglish() {
    const std::pair<const char*, const char*> captions[] = {
        {"N1", "Settings"},
        {"N8", "Monitor Serial Port"},
        {"N2", "Device Management"},
        {"N3", "Desktop Data Display"},
        {"N5", "Exit"},
        {"N16", "Window"},
        {"N17", "Desktop Layout Settings"},
        {"N14", "Left Menu Bar"},
        {"N13", "Display Fault Information"},
        {"N9", "Help"},
        {"N10", "About"},
        {"N11", "Help"},
    };
    for (const auto& [name, text] : captions)
        FMenu[QString::fromLatin1(name)]->setText(QString::fromLatin1(text));
    FStatus[0]->setText(QStringLiteral("serial send"));
    FStatus[2]->setText(QStringLiteral("serial receive"));
    FStatus[4]->setText(QStringLiteral("serial overtime"));
    Pa_Debug->setEnglish(true);
}

// Lets ShellStartup drive the window without knowing its widgets. The callbacks given to the
// scheduler and the serial panel are kept after start-up and capture this, so they must not be
// called once the window is gone.
ShellStartup::Hooks TMainF::startupHooks() {
    ShellStartup::Hooks h;
    h.bindEvents = [this](TDevList& s) {
        s.OnReceiveMainEvent = [this](TDeviceClass* dev, uint16_t addr) { receiveMain(dev, addr); };
        s.OnSendEvent = [this](const uint8_t* buf) { Pa_Debug->onSend(buf); };
        s.OnOutTimeMainEvent = [this] { Pa_Debug->onOutTime(); };
        s.MonitorVisible = [this] { return Pa_Debug->isVisible(); };
        s.OnMonitorLine = [this](const QString& line) { Pa_Debug->addLine(line); };
        TSerialPanel::Hooks ph;
        ph.setChangeBit = [](uint16_t bit) { shellWorld().SetChanged(bit); };
        ph.clearStatusNotice = [this] { setStatusText(6, QString()); };
        ph.portNames = [] { return QtCommPort::availablePortNames(); };
        // Answers a double-click on the panel's receive caption. Digits in the send box are taken
        // as a parameter address and add a line for its row if the link is connected and the query
        // is open; the node and device counts follow in any case.
        ph.diagnostics = [this](const QString& sendText) {
            QString out;
            if (IsDigitStr(sendText) && ISConnect()) {
                // The cast keeps the low 16 bits, so 65537 would look up address 1.
                const uint16_t addr = static_cast<uint16_t>(sendText.toUInt());
                if (paramDbWorld().QParam.opened && LocateParamRow(addr) > 0) {
                    if (const ParamRow* r = paramDbWorld().QParam.current())
                        out += QString::asprintf("Len %s CMD:%x\n", qPrintable(r->FunctNo), r->ID);
                }
            }
            // Function nodes count too: three devices with four functions each give 15, next to a
            // device count of 3.
            int nodes = 0;
            for (int i = 0; i < Tree1->topLevelItemCount(); ++i)
                nodes += countNodes(Tree1->topLevelItem(i));
            out += QString::asprintf("Tree1 Count %d DevList Count:%d", nodes,
                                     devices() ? devices()->count() : 0);
            return out;
        };
        // The panel stores plain pointers to port and scheduler; ownership stays outside it.
        Pa_Debug->bind(FPort.get(), &s, ph);
    };
    h.showLinkSettings = [this] {
        // The override goes in before the panel copies CommName to its box, so the box shows the
        // name in use.
        if (!FOptions.portOverride.isEmpty()) FPort->CommName = FOptions.portOverride;
        Pa_Debug->showLinkSettings();
    };
    h.applyTree = [this] {
        const SysSettings& set = shellWorld().set;
        Tree1->setVisible(set.ShowTree);
        // The 1000 is a nominal desktop width; QSplitter spreads any surplus or shortage over the
        // panes to match its real width.
        Splitter1->setSizes({set.TreeWidth, 1000});
    };
    // A picture that cannot be loaded changes no widget and returns false. A loaded one is fitted
    // to the desktop and put beneath the other children.
    h.loadBackground = [this](const QString& path) {
        QPixmap pix;
        if (!pix.load(path)) return false;
        Img_BK->setPixmap(pix);
        Img_BK->setScaledContents(shellWorld().set.Stretch);
        Img_BK->setGeometry(DetailPan->rect());
        Img_BK->show();
        Img_BK->lower();
        // A serial panel shown because the port failed stays in front of the reopened panels.
        if (Pa_Debug->isVisible()) Pa_Debug->raise();
        return true;
    };
    // Only stored here. showEvent applies it once start-up is over, so the silver set by the
    // finish hook does not undo it.
    h.applyDesktopColour = [this](int colour) { FDesktopColour = colour; };
    h.loadLabels = [this] { FDesktop->LoadLabels(shellWorld().lstPath(QStringLiteral("DisplayLab.dll"))); };
    h.applyWindowGeometry = [this] {
        const SysSettings& set = shellWorld().set;
        // A maximized start ignores the stored size. Otherwise the size is restored, the maximize
        // button removed and the window centred.
        if (set.FormMax) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            resize(set.FormWidth, set.FormHeight);
            setWindowFlag(Qt::WindowMaximizeButtonHint, false);
            // Screen centre minus the window's own centre gives the top-left corner: a 1920x1040
            // area at the origin and a 1000x700 window give (460, 170).
            if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
        }
    };
    h.placeSerialPanel = [this] { Pa_Debug->move(shellWorld().set.PanelLeft, shellWorld().set.PanelTop); };
    h.applyFont = [this](const QString& fontFile) {
        const int id = QFontDatabase::addApplicationFont(fontFile);
        // A negative id means the file could not be loaded, and the window keeps its font. The
        // family set below comes from the settings, not from the file, so it has to name the font
        // just added for the load to matter.
        if (id < 0) return;
        QFont f = font();
        f.setFamily(shellWorld().set.FontTTF);
        setFont(f);
    };
    h.fixedFonts = [this] {
        QFont f = La_Fault->font();
        f.setBold(true);
        f.setPointSize(18);
        La_Fault->setFont(f);
        Pa_Debug->applyFixedFonts();
    };
    h.showEnglish = [this] { showEnglish(); };
    // Releases the flags used while windows are set up: with ShowDlg false, Tree1DblClick may open
    // windows, and with ShowUART false, the serial panel prints no raw hex lines.
    h.finish = [this] {
        FDesktop->UpdateLayout = false;
        ShowDlg = false;
        Pa_Debug->ShowUART = false;
        QPalette pal = DetailPan->palette();
        pal.setColor(QPalette::Window, kSilver);
        DetailPan->setPalette(pal);
    };
    h.openPort = [this] { return Pa_Debug->ConncetSerial(); };
    h.showSerialPanel = [this] {
        // toggle() would hide a panel already on screen, so this hook calls it only for a hidden
        // one.
        if (!Pa_Debug->isVisible()) Pa_Debug->toggle();
    };
    return h;
}

// Fills the context that showPanelOf passes to panels by pointer. Language, oscill and font family
// are copies taken now, while gridWidthText points at the live setting.
void TMainF::bindMonitorContext() {
    const SysSettings& set = shellWorld().set;
    FMonCtx.English = English;
    FMonCtx.oscill = set.oscill;
    FMonCtx.fontFamily = font().family();
    FMonCtx.gridWidthText = &shellWorld().set.DispGrid;
    FMonCtx.setChangeBit = [](uint16_t bit) { shellWorld().SetChanged(bit); };
    FMonCtx.changeBitSet = [](uint16_t bit) { return shellWorld().IsChanged(bit); };
    FMonCtx.ISConnect = [] { return ISConnect(); };
    FMonCtx.loadRows = [](const QString& type, std::vector<MonitorRow>* rows, QString* error) {
        bool ok = false;
        const QList<GridRow> found = MonitorRows(type, &ok, error);
        // Rows are appended without clearing the caller's vector, and those found are passed on
        // even when ok comes back false.
        for (const GridRow& r : found)
            rows->push_back(MonitorRow{r.Name, r.Ind, r.dot});
        return ok;
    };
    FMonCtx.faultName = [this](TDeviceClass* dev) { return dev ? GetFaultStr(*dev, English) : QString(); };
    FMonCtx.flashAnimation = [this](TDeviceClass* dev) { FDesktop->FlashAnimation(dev); };
    FMonCtx.statusText = [this](int index, const QString& text) { setStatusText(index, text); };
    FMonCtx.message = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QString(), text);
    };
}

void TMainF::applyDesktopColour(int colour) {
    QPalette pal = DetailPan->palette();
    pal.setColor(QPalette::Window, fromWindowsColour(colour));
    DetailPan->setPalette(pal);
}

// Runs on each show, but the tree and panels are built only on the first. A child's isVisible() is
// false while its window is hidden, so the tests on the picture and the serial panel are useful
// here and not in the constructor.
void TMainF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FDesktopColour > 0 && !Img_BK->isVisible()) applyDesktopColour(FDesktopColour);
    if (FFirstShow) {
        FFirstShow = false;
        BuildTree();
        if (devices()) FDesktop->ShowAnimations(*devices(), shellWorld().programDir);
        // Comes after panels and animations have been created, so the picture lies beneath them
        // too.
        Img_BK->lower();
        // A serial panel shown because the port failed stays in front of the reopened panels.
        if (Pa_Debug->isVisible()) Pa_Debug->raise();
    }
}

QString TMainF::statusText(int index) const {
    return index >= 0 && index < 8 ? FStatus[index]->text() : QString();
}

void TMainF::setStatusText(int index, const QString& text) {
    // Unknown indices are ignored, and equal text is skipped so that the timer does not rewrite
    // unchanged labels every second.
    if (index >= 0 && index < 8 && FStatus[index]->text() != text) FStatus[index]->setText(text);
}

void TMainF::updateNodeEnabling(QTreeWidgetItem* item) {
    // Nodes whose window does not exist yet stay selectable (they still select their device)
    // but are greyed out, and double-clicking them does nothing.
    const NodeAction action = nodeActionFor(item->text(0));
    // The monitor node needs no entry in nodeWindows because showPanelOf serves it directly. The
    // item's flags stay untouched, which is what keeps a greyed node selectable.
    const bool enabled = action == NodeAction::Monitor || nodeWindows.count(action) > 0;
    item->setData(0, Qt::UserRole, enabled);
    item->setForeground(0, enabled ? Tree1->palette().text()
                                   : Tree1->palette().brush(QPalette::Disabled, QPalette::Text));
}

void TMainF::BuildTree() {
    // isHidden() looks at the tree's own state, whereas isVisible() would also fail while the
    // window is not shown. A hidden tree is left unfilled, and N14Click calls here again after
    // showing it.
    if (Tree1->isHidden() || !devices()) return;
    Tree1->clear();
    const SysSettings& set = shellWorld().set;
    const FunctionSwitches sw{set.inParam, set.keyBoard, set.oscill, set.fault};
    const QStringList functions = functionNodes(sw, English);
    TDeviceList* list = devices();
    for (int i = 0; i < list->count(); ++i) {
        TDeviceClass* dev = list->at(i);
        // No device pointer is stored in the node. Tree1Change gets the station back out of this
        // text through stationFromNodeText, so both formats have to agree.
        auto* node = new QTreeWidgetItem(Tree1, {deviceNodeText(dev->DevName, dev->DevID())});
        for (const QString& f : functions)
            updateNodeEnabling(new QTreeWidgetItem(node, {f}));
        setSelectedDevice(dev);
        // Bit 0 restores an expanded node and bit 1 an open panel: 3 restores both, 2 opens the
        // panel with the node closed.
        const uint8_t flags = dev->GetToByte(devdata::kFlags);
        if (flags & 0x01) node->setExpanded(true);
        // An existing panel is reused, so rebuilding the tree creates no duplicates.
        if (flags & 0x02) showPanelOf(dev);
    }
    // The last device stays selected, and the tree shows it so.
    if (Tree1->topLevelItemCount() > 0)
        Tree1->setCurrentItem(Tree1->topLevelItem(Tree1->topLevelItemCount() - 1));
    fitTreeWidth();
}

void TMainF::fitTreeWidth() {
    // Node texts are never cut: a tree narrower than its widest visible node grows to fit it (up
    // to a third of the window). The stored width changes only when the user moves the splitter.
    int widest = 0;
    for (QTreeWidgetItemIterator it(Tree1); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        // Children of a collapsed node are not on screen and must not widen the tree.
        if (item->parent() && !item->parent()->isExpanded()) continue;
        const int depth = item->parent() ? 2 : 1;
        widest = std::max(widest, Tree1->fontMetrics().horizontalAdvance(item->text(0)) +
                                      depth * Tree1->indentation());
    }
    // Text, indentation, both frame edges and a 12 pixel margin. A function node of 150 pixels
    // with indentation 19 and frame width 1 needs 150 + 38 + 2 + 12 = 202.
    const int needed = widest + 2 * Tree1->frameWidth() + 12;
    const int limit = width() / 3;
    const QList<int> sizes = Splitter1->sizes();
    // A tree already wide enough, or at the limit, is left alone, so this method never narrows a
    // width the user chose.
    if (sizes.size() < 2 || sizes[0] >= needed || sizes[0] >= limit) return;
    const int grown = std::min(needed, limit);
    // The desktop gives up exactly what the tree gains, so the sum stays the same; max keeps its
    // share from going negative.
    Splitter1->setSizes({grown, std::max(0, sizes[0] + sizes[1] - grown)});
}

// The key is the station in plain decimal, as QString::number writes it, so station 5 is found as
// "5" and not as "05".
TPanelEx* TMainF::FindPanel(const QString& station) const {
    for (TPanelEx* p : FPanels)
        if (p->TName() == station) return p;
    return nullptr;
}

// Keeps one panel per station: a later call finds it in FPanels and shows it again. New panels are
// numbered from 1 and belong to DetailPan.
TPanelEx* TMainF::showPanelOf(TDeviceClass* dev) {
    if (!dev) return nullptr;
    TPanelEx* p = FindPanel(QString::number(dev->DevID()));
    if (!p) {
        p = new TPanelEx(DetailPan, FPanels.size() + 1, dev, &FMonCtx);
        FPanels.append(p);
    }
    p->ShowEx();
    return p;
}

void TMainF::Tree1Change(QTreeWidgetItem* item) {
    if (!item) return;
    // A function node stands for the device above it, so the station is read from the parent's
    // text. When no station can be read, the selection is set to null.
    const QString text = item->parent() ? item->parent()->text(0) : item->text(0);
    const int station = stationFromNodeText(text);
    TDeviceClass* dev =
        station >= 0 && devices() ? devices()->GetDeviceInd(static_cast<uint8_t>(station)) : nullptr;
    setSelectedDevice(dev);
}

void TMainF::Tree1DblClick(QTreeWidgetItem* item) {
    if (!item) return;
    const NodeAction action = nodeActionFor(item->text(0));
    TDeviceClass* dev = selectedDevice();
    if (action == NodeAction::None || !dev) return;
    // Handled before the ShowDlg test, so monitoring panels can still be opened while that flag
    // blocks the other windows.
    if (action == NodeAction::Monitor) {
        showPanelOf(dev);
        return;
    }
    if (ShowDlg) return;
    auto it = nodeWindows.find(action);
    if (it == nodeWindows.end() || !it->second) return;
    if (action == NodeAction::Keyboard && !ISConnect()) return;
    // Set before the call and not reset afterwards here. Until the bound window sets it back to
    // false, double-clicks on nodes other than the monitor do nothing.
    if (action == NodeAction::ParamList || action == NodeAction::Oscilloscope) ShowDlg = true;
    it->second(dev);
}

// Passing isHidden() to setVisible flips the state. The tree must be shown before BuildTree, which
// returns at once for a hidden one.
void TMainF::N14Click() {
    Tree1->setVisible(Tree1->isHidden());
    if (!Tree1->isHidden()) BuildTree();
    shellWorld().SetChanged(chg::MainForm);
}

// Polls once a second: file idle work, the next fault message, then the link counters. Exceptions
// are turned into messages here because they must not travel through Qt's event loop.
void TMainF::Timer1Timer() {
    try {
        const QString closed = shellWorld().file.idleTick();
        if (!closed.isEmpty()) setStatusText(6, closed);
        MessageLog& log = linkWorld().mess;
        // NextShowMess must run first, as MessShowInd is read only after it reports something to
        // show. If GetMess finds no entry, the banner keeps its previous text.
        if (log.NextShowMess()) {
            if (TMess* m = log.GetMess(log.MessShowInd)) La_Fault->setText(m->sInfo);
            Panel3->show();
        } else {
            Panel3->hide();
        }
        const LinkCounters& c = linkWorld().counters;
        setStatusText(1, QString::number(c.SendNum));
        setStatusText(3, QString::number(c.RightNum));
        setStatusText(5, QString::number(c.OutTimeNum));
        if (Pa_Debug->isVisible()) Pa_Debug->setReceiveCount(c.RecNum);
    } catch (const std::exception& e) {
        AddMess(QString::fromLocal8Bit(e.what()), QStringLiteral("Timer"), 0, 100);
    } catch (...) {
        AddMess(QStringLiteral("unknown error"), QStringLiteral("Timer"), 0, 100);
    }
}

// The serial panel sees each received frame first. A length above 100 or a missing device then
// ends the handling, so neither labels nor panels are refreshed from such a frame.
void TMainF::receiveMain(TDeviceClass* dev, uint16_t addr) {
    Pa_Debug->onReceive();
    const int len = linkWorld().RecBuf[linkbuf::kLastLen];
    if (len > 100 || !dev) return;
    try {
        if (flashLabels) flashLabels(dev);
        TPanelEx* p = FindPanel(QString::number(dev->DevID()));
        // Hidden panels are skipped.
        if (p && p->isVisible()) p->FlashData(addr);
    } catch (const std::exception& e) {
        AddMess(QString::fromLocal8Bit(e.what()), QStringLiteral("APPRecPro"), 0, 100);
    } catch (...) {
        AddMess(QStringLiteral("unknown error"), QStringLiteral("APPRecPro"), 0, 100);
    }
}

// Copies widget state into the settings, so it has to run while the widgets and the scheduler
// still exist.
void TMainF::collectForShutdown(TDevList* sched) {
    SysSettings& set = shellWorld().set;
    set.ShowTree = !Tree1->isHidden();
    // A hidden tree has no meaningful width, so the stored one is kept.
    if (!Tree1->isHidden()) set.TreeWidth = Tree1->width();
    set.PanelLeft = Pa_Debug->x();
    set.PanelTop = Pa_Debug->y();
    // When maximized, the normal geometry is taken, so the stored size is the one to return to and
    // not the full screen.
    const QRect g = isMaximized() ? normalGeometry() : geometry();
    set.FormHeight = g.height();
    set.FormWidth = g.width();
    set.FunPrefix = deviceGlobals().FunPrefix;
    // The link boxes are copied only if something marked the link as changed. Text that was merely
    // displayed, such as a port override, is otherwise not copied.
    if (shellWorld().IsChanged(chg::Device)) {
        set.COM = Pa_Debug->CB_Port->currentText().trimmed();
        set.BandRate = Pa_Debug->CB_Baud->currentText().toInt();
        set.Parity = Pa_Debug->CB_Parity->currentText();
        set.StopBits = Pa_Debug->CB_Stop->currentText();
        if (sched) set.TimeMs = sched->SendMs;
        set.OutTimeMs = FPort->ReadIntervalTimeout;
        set.FaseSend = Pa_Debug->ChB_Fast->isChecked();
    }
}

void TMainF::shutdown() {
    if (FShutDown) return;
    // Set before any work, so aboutToQuit after a close, or the destructor, returns at once.
    FShutDown = true;
    Timer1.stop();
    ShellShutdown::Hooks h;
    TDevList* sched = scheduler();
    h.collect = [this, sched] { collectForShutdown(sched); };
    h.saveLabels = [this] {
        if (saveLabels) saveLabels();
    };
    // The runtime moves into the sequence below, so the hooks reach the list through this pointer.
    TDeviceList* list = devices();
    h.treeExpansion = [this, list] {
        std::vector<bool> expanded;
        const int n = list ? list->count() : 0;
        // Fewer nodes than devices means the tree was not filled, for example because it was
        // hidden. The empty result then stands for unknown, not for all collapsed.
        if (Tree1->topLevelItemCount() < n || n == 0) return expanded;
        // Relies on BuildTree adding nodes in list order, so node i belongs to device i.
        for (int i = 0; i < n; ++i)
            expanded.push_back(Tree1->topLevelItem(i)->isExpanded());
        return expanded;
    };
    ShellShutdown::run(std::move(FRuntime), h);
    if (FPort) {
        // Clearing the callback first means no data is delivered to it while the port closes.
        FPort->OnReceiveData = nullptr;
        FPort->StopComm();
    }
}

// Closing is not refused: the state is saved first, then the event is accepted.
void TMainF::closeEvent(QCloseEvent* event) {
    shutdown();
    event->accept();
}

bool TMainF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DetailPan && event->type() == QEvent::Resize) {
        // The resize event itself is not consumed; it goes on to the base class below.
        if (Img_BK->isVisible()) Img_BK->setGeometry(DetailPan->rect());
    } else if ((watched == Panel3 || watched == La_Fault) && event->type() == QEvent::MouseButtonDblClick) {
        // The fault log window opens here once it exists.
        auto it = nodeWindows.find(NodeAction::FaultLog);
        // The selected device may be null here, so the bound function has to cope with that. The
        // double-click is consumed whether or not a window is bound.
        if (it != nodeWindows.end() && it->second) it->second(selectedDevice());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
