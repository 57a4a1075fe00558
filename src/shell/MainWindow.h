#pragma once
// The main window, the application's view: fault banner, device tree, desktop with the
// monitoring panels and the serial monitor panel, status bar with the link counters, and the
// menu. It is the widget side of start-up and shutdown and the surroundings of the serial panel,
// and binds the scheduler's events; it shows and decides nothing of the program's run: the port,
// the bus, the clock and the other windows belong to the application (DriveDeskApp), the
// monitoring panels' surroundings to MonitorPanels.

#include "DeviceTree.h"
#include "DriveDeskApp.h"
#include "SerialPanelContext.h"
#include "ShellStartup.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

class CommPort;
class FaultBanner;
class MainMenu;
class MonitorPanels;
class ReplyFrames;
class QLabel;
class QSplitter;

class QTreeWidgetItem;
class MainStatusBar;
class DesktopItems;
class PollScheduler;
struct ReplyEvent;
class Device;
class DeviceList;
class MonitorPanel;
class SerialMonitorPanel;
class ShellWindows;
class QMenu;
class ReportDialog;

class MainWindow : public QMainWindow,
                   private StartupView,
                   private ShutdownView,
                   private SerialPanelContext,
                   public ForwardedHost,
                   private AppView {
    Q_OBJECT
public:
    // Runs the application's start-up with this window as its view.
    explicit MainWindow(DriveDeskApp& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    void applyLanguageCaptions() override;
    void buildTree();
    MonitorPanel* findPanel(const QString& station) const;
    // Creates (when needed) and shows the monitoring panel of a device.
    MonitorPanel* showPanelOf(Device* dev);
    // The scheduler's main receive event. The serial monitor sees the reply at once; the desktop
    // labels and the station's monitoring panel show it at the next frame (ReplyFrames).
    void onReply(const ReplyEvent& event);
    // Shows now what the replies since the last frame brought (the frame timer does it otherwise).
    void showReplies();
    bool repliesPending() const;
    // Runs the orderly shutdown once (close event, "退出", signals, session end).
    void shutdown();

    // Tree handlers.
    void onTreeDoubleClick(QTreeWidgetItem* item);
    void onToggleDeviceTree(); // "显示设备列表"

    DriveDeskApp& app() const { return m_app; }
    CommPort* port() const { return m_app.port(); }
    SerialMonitorPanel* serialPanel() const { return m_serialPanel; }
    DeviceTree* tree() const { return m_tree; }
    QWidget* desktop() const { return m_desktop; }
    DesktopItems* desktopItems() const override { return m_desktopItems; }
    ShellWindows* shellWindows() const { return m_app.shellWindows(); }
    const QList<MonitorPanel*>& panels() const;
    // Every window's host is the application's (ForwardedHost); the status bar's cells by their
    // meaning are this window's own.
    QString statusText(StatusSlot slot) const;
    void status(StatusSlot slot, const QString& text) override;
    bool isShutDown() const { return m_shutDown; }
    // The window was closed from inside a nested event loop (a message box); the shutdown waits
    // for the outermost loop (or for main, before the loop runs).
    bool closePending() const { return m_closePending; }
    QString portStatusText() const;
    // Empty while polling runs; "轮询已暂停..." / "Polling paused..." while the serial panel holds it.
    QString pausedStatusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Start-up steps.
    void bindEvents(PollScheduler& scheduler) override;
    void showLinkSettings() override;
    void applyTree() override;
    bool loadBackground(const QString& path) override;
    void applyDesktopColour(int colour) override;
    void loadLabels() override;
    void applyWindowGeometry() override;
    void placeSerialPanel() override;
    void applyFont(const QString& fontFile) override;
    void fixedFonts() override;
    void finish() override;
    bool openPort() override;
    void showSerialPanel() override;

    // Shutdown steps.
    void collect() override;
    void saveLabels() override;
    std::vector<bool> treeExpansion(int deviceCount) override;

    // The application's view.
    QWidget* windowParent() override { return this; }
    void setBackgroundStretch(bool stretch) override;

    // The serial panel's surroundings.
    QString diagnostics(const QString& sendText) override;
    QStringList portNames() override;
    QString stablePortName(const QString& name) override;
    // The application's second: the counters, the fault banner, the stations gone silent.
    void showSecond();
    // Every station that has not answered for its time-out shows off-line.
    void markSilent();
    void showPendingReplies() override { showReplies(); }

    // A device leaving the list takes its node, panel, animation and selection with it.
    void detachDevice(Device* dev);
    // A device added while the program runs is shown at once.
    void attachDevice(Device* dev);
    // A device whose record was edited: its node, panel and animation follow at once.
    void applyDeviceRecord(Device* dev);
    void showDriveStatus(Device* dev, int bits);

    // What the replies since the last frame brought to one station.
    void showReplies(Device* dev, uint8_t station, const QList<uint16_t>& addresses);
    void buildLayout();
    void buildMenu();
    void paintDesktop(int colour);
    bool inNestedLoop() const;
    void finishDeferredClose();
    void updateLinkStatus();
    bool english() const;

    DriveDeskApp& m_app;
    std::unique_ptr<MonitorPanels> m_panels;
    bool m_firstShow = true;
    // Where the start-up placement left the window, and the clock's seconds since it was first
    // shown, up to kPlacementSettleTicks: the window system's own moves come before that.
    QRect normalPlace() const;
    void notePlacement();
    static constexpr int kPlacementSettleTicks = 2;
    QRect m_settledPlace;
    int m_secondsShown = 0;
    bool m_shutDown = false;
    bool m_closePending = false;
    bool m_inFirstShow = false;
    int m_desktopColour = 0;

    QWidget* m_topBar = nullptr;
    FaultBanner* m_faultBanner = nullptr;
    DeviceTree* m_tree = nullptr;
    QWidget* m_desktop = nullptr;
    QLabel* m_background = nullptr;
    SerialMonitorPanel* m_serialPanel = nullptr;
    DesktopItems* m_desktopItems = nullptr;
    MainStatusBar* m_statusBar = nullptr;
    ReplyFrames* m_replyFrames = nullptr;
    MainMenu* m_menu = nullptr;
};
