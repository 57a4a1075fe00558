#pragma once
// The main window: fault banner, device tree, desktop with the monitoring panels and the
// serial monitor panel, status bar with the link counters, and the menu. It is the widget side
// of the shell's start-up and shutdown sequences, the surroundings of the monitoring frames and
// of the serial panel, and binds the scheduler's events; it decides little itself.

#include "Dialogs.h"
#include "EditorHost.h"
#include "FilesHost.h"
#include "MaintenanceHost.h"
#include "MonitorContext.h"
#include "OscilloscopeHost.h"
#include "ParamWindowHost.h"
#include "ReportHost.h"
#include "SerialPanelContext.h"
#include "ShellStartup.h"
#include "ShellWindowHost.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CommPort;
class PortSwitch;
class PortWatch;
class QAction;
class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class StatusCell;
class DesktopItems;
class PollScheduler;
struct ReplyEvent;
class Device;
class DeviceList;
class MonitorPanel;
class SerialMonitorPanel;
class ParameterListWindow;
class ParamRecordEditorDialog;
class FaultNameEditor;
class MonitorRowEditor;
class FaultLogWindow;
class FactoryDefaultsDialog;
class SelfLearningDialog;
class ShellWindows;
class OscilloscopeWindow;
class ReadoutWindow;
class BatchWindow;
class CompareWindow;
class QMenu;
class ReportDialog;

struct MainWindowOptions {
    QString programDir;   // with or without trailing separator
    QString portOverride; // --port: the port name for this run (not stored)
    // Creates the backend for a port name ("SIM" or a serial port).
    std::function<std::unique_ptr<CommPort>(const QString& name)> portFactory;
    // Answers the message boxes and prompts instead of the real ones (tests); not owned.
    Dialogs* dialogs = nullptr;
    bool startTimers = true;     // false: tests tick the scheduler and the main timer themselves
    bool noMessageBoxes = false; // --screenshot: messages go to the banner, never a blocking box
};

class MainWindow : public QMainWindow,
                   private StartupView,
                   private ShutdownView,
                   private MonitorContext,
                   private SerialPanelContext,
                   private ParamWindowHost,
                   private EditorHost,
                   private MaintenanceHost,
                   private ShellWindowHost,
                   private OscilloscopeHost,
                   private FilesHost,
                   private ReportHost,
                   private Dialogs {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowOptions& options, QWidget* parent = nullptr);
    ~MainWindow() override;

    void applyLanguageCaptions() override;
    void buildTree();
    MonitorPanel* findPanel(const QString& station) const;
    // Creates (when needed) and shows the monitoring panel of a device.
    MonitorPanel* showPanelOf(Device* dev);
    // The one-second main timer.
    void Timer1Timer();
    // The scheduler's main receive event. The serial monitor sees the reply at once; the desktop
    // labels and the station's monitoring panel show it at the next frame (kFrameMs): in fast
    // send replies come far faster than a screen shows them, and each refresh shows the newest
    // values, so one per station and frame loses nothing.
    void onReply(const ReplyEvent& event);
    // Shows now what the replies since the last frame brought (the frame timer does it otherwise).
    void showReplies();
    bool repliesPending() const { return m_frameTimer.isActive(); }
    static constexpr int kFrameMs = 15; // under one frame of a 60 Hz screen, coarse timer included
    // The commissioning report window, created on first use and kept, for dev (null: the
    // report of every drive is proposed).
    void openReport(Device* dev);
    ReportDialog* reportDialog() const;
    // Runs the orderly shutdown once (close event, "退出", signals, session end).
    void shutdown();

    // Tree handlers.
    void onTreeSelectionChanged(QTreeWidgetItem* item);
    void onTreeDoubleClick(QTreeWidgetItem* item);
    void onToggleDeviceTree(); // "显示设备列表"
    // The context menu of a drive's node ("比较参数"), or null for no drive's node.
    QMenu* deviceNodeMenu(QTreeWidgetItem* item);

    DeviceList* devices() const override;
    PollScheduler* scheduler() const override;
    CommPort* port() const;
    SerialMonitorPanel* serialPanel() const { return m_serialPanel; }
    QTreeWidget* tree() const { return m_tree; }
    QWidget* desktop() const { return m_desktop; }
    DesktopItems* desktopItems() const override { return m_desktopItems; }
    ShellWindows* shellWindows() const { return m_shellWindows; }
    const QList<MonitorPanel*>& panels() const { return m_panels; }
    // Every window's host: the status bar by its cells' meaning, the tree's selected device.
    QString statusText(StatusSlot slot) const;
    void status(StatusSlot slot, const QString& text) override;
    Device* selectedDevice() override;
    void setSelectedDevice(Device* dev) override;
    bool isShutDown() const { return m_shutDown; }
    // The window was closed from inside a nested event loop (a message box); the shutdown waits
    // for the outermost loop (or for main, before the loop runs).
    bool closePending() const { return m_closePending; }
    // Every PortWatch::kRetryMs (tests call it themselves): a vanished port is shown closed and
    // tried again until it comes back.
    void checkPort();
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

    // The monitoring frames' surroundings.
    QString gridWidths() const override;
    void setGridWidths(const QString& text) override;
    void setChangeBit(uint16_t bit) override;
    bool changeBitSet(uint16_t bit) const override;
    bool openParamDb() override;
    bool loadRows(const QString& type, std::vector<MonitorRow>* rows, QString* error) override;
    QString faultName(Device* dev) override;
    void flashAnimation(Device* dev) override;
    bool monitorGridEdit() const override;
    bool editMonitorRow(MonitorFrame* frame, const QString& title, int position, uint16_t addr,
                        uint16_t code) override;
    void editFaultName(MonitorFrame* frame, const QString& family) override;

    // The parameter windows' surroundings; both windows are created on first use and kept.
    void showMessage(QWidget* parent, const QString& text) override;
    OperationPanel* operationPanel() override;
    ParamRecordEditor* recordEditor() override;
    void openParameterList(Device* dev);
    // The maintenance windows, created on first use and kept. The fault log works on the device
    // selected in the tree (possibly none).
    void openFaultLog();
    bool canOpenFactoryDefaults() const override { return true; }
    void openFactoryDefaults(Device* dev) override;
    bool canOpenSelfLearning() const override { return true; }
    void openSelfLearning(Device* dev) override;
    // The oscilloscope, created on first use and kept; it records the device selected in the tree.
    void openOscilloscope();
    // The parameter files' windows, created on first use and kept: the readout (from the
    // parameter list) and the batch write window (from the tree, for the selected device).
    bool canOpenReadout() const override { return true; }
    void openReadout(Device* dev) override;
    void openBatchWindow();
    // The compare window (from the parameter list and a drive's node in the tree), created on
    // first use and kept; it writes through the batch write window.
    bool canOpenCompare() const override { return true; }
    void openCompare(Device* dev) override;
    std::vector<Device*> listedDevices() override;
    BatchWindow* batchWindow() override;
    // The report's surroundings: the device list and the oscilloscope's picture.
    QList<Device*> reportDevices() override;
    QImage scopePicture() override;

    // The serial panel's surroundings.
    QString diagnostics(const QString& sendText) override;
    QStringList portNames() override;
    QString stablePortName(const QString& name) override;
    // Every drive forgets what it read (a port switch or a reconnect) and shows off-line.
    void forgetDriveValues();

    // The options' dialogs when given, else the main window's own boxes below.
    Dialogs& dialogs() override;
    void inform(QWidget* parent, const QString& text) override;
    void warn(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& question) override;
    bool confirmDefaultNo(QWidget* parent, const QString& question) override;
    bool prompt(QWidget* parent, const QString& title, const QString& label, QString* answer) override;
    bool chooseColour(QWidget* parent, QColor* colour) override;
    void setBackgroundStretch(bool stretch) override;
    // A device leaving the list takes its node, panel, animation, selection and polling with it.
    void detachDevice(Device* dev);
    // A device added while the program runs is polled and shown at once, as one read at start.
    void attachDevice(Device* dev);
    // A device whose record was edited: its node, panel, animation and polling follow at once.
    void applyDeviceRecord(Device* dev);
    QTreeWidgetItem* addDeviceNode(Device* dev);
    void queueDeviceRequests(Device* dev);
    QString saveFileName(QWidget* parent, const QString& folder, const QString& proposed,
                         const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& folder, const QString& filter) override;
    // A box runs a nested event loop: none in unattended runs and none once closing began.
    bool boxesAllowed() const;

    void fitTreeWidth();
    void buildLayout();
    void buildMenu();
    void paintDesktop(int colour);
    // FormLeft/FormTop for a window of this size, on a screen the user can see.
    QPoint storedPlace(QSize size) const;
    void updateNodeEnabling(QTreeWidgetItem* item);
    bool inNestedLoop() const;
    void finishDeferredClose();
    void tellFailedSaves();
    void updateLinkStatus();
    bool english() const;

    MainWindowOptions m_options;
    std::unique_ptr<PortSwitch> m_port;
    std::unique_ptr<PortWatch> m_portWatch;
    QTimer m_portTimer;
    ShellRuntime m_runtime;
    QList<MonitorPanel*> m_panels;
    bool m_firstShow = true;
    bool m_shutDown = false;
    bool m_closePending = false;
    bool m_inFirstShow = false;
    int m_desktopColour = 0;

    QWidget* m_topBar = nullptr;
    QWidget* m_bannerPanel = nullptr;
    QLabel* m_faultBanner = nullptr;
    QSplitter* m_splitter = nullptr;
    QTreeWidget* m_tree = nullptr;
    QWidget* m_desktop = nullptr;
    QLabel* m_background = nullptr;
    SerialMonitorPanel* m_serialPanel = nullptr;
    QPointer<ParameterListWindow> m_parameterList;
    QPointer<OperationPanel> m_operationPanel;
    // The database editors (also the main window's EditorHost), created on first use and kept.
    QPointer<ParamRecordEditorDialog> m_recordEditor;
    QPointer<FaultNameEditor> m_faultNameEditor;
    QPointer<MonitorRowEditor> m_monitorRowEditor;
    QPointer<FaultLogWindow> m_faultLog;
    QPointer<FactoryDefaultsDialog> m_factoryDefaults;
    QPointer<SelfLearningDialog> m_selfLearning;
    QPointer<OscilloscopeWindow> m_oscilloscope;
    QPointer<ReadoutWindow> m_readout;
    QPointer<BatchWindow> m_batchWindow;
    QPointer<CompareWindow> m_compareWindow;
    QMenu* m_nodeMenu = nullptr;
    QPointer<Device> m_nodeMenuDevice; // the drive whose node the menu was opened on
    QPointer<ReportDialog> m_report;
    DesktopItems* m_desktopItems = nullptr;
    ShellWindows* m_shellWindows = nullptr;
    StatusCell* m_statusPanels[8]{};
    QLabel* m_portStatus = nullptr;   // port name and state
    QLabel* m_pausedStatus = nullptr; // shown while polling is paused
    QTimer Timer1;
    // Replies not shown yet, by station: the device they came for and the request addresses.
    struct PendingReplies {
        QPointer<Device> device;
        QList<uint16_t> addresses;
    };
    std::map<uint8_t, PendingReplies> m_pendingReplies;
    QTimer m_frameTimer;
    std::map<QString, QAction*> m_menuActions; // N1 ... N17
};
