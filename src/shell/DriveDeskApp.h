#pragma once
// The application: it runs the program. It owns the bus (queues, line state, counters), the port
// and its watch, what start-up builds on them (device list and scheduler), the message boxes and
// the program's shared windows, each created on first use and kept. It runs start-up and
// shutdown, the one-second clock (secondTick) and the port's life: the open at start, a reopen
// every PortWatch::kRetryMs after a loss, and the drives' one-shot start commands after every
// open. Built in main() before the main window, which is its view (tree, desktop, monitoring
// panels, serial panel, status bar) and only shows. Every window gets the application as its
// WindowHost, so a new window needs nothing from the main window.

#include "AppWindows.h"
#include "Bus.h"
#include "MessageBoxes.h"
#include "ShellStartup.h"
#include "WindowHost.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class CommPort;
class PortSwitch;
class PortWatch;
class QWidget;
class ShellWindows;
class DriveFaultAlarms;
class ParameterListWindow;
class ParamRecordEditorDialog;
class FaultNameEditor;
class MonitorRowEditor;
class FaultLogWindow;
class FactoryDefaultsDialog;
class SelfLearningDialog;
class OscilloscopeWindow;
class ReadoutWindow;
class CompareWindow;
class ReportDialog;

struct AppOptions {
    QString programDir;   // with or without trailing separator
    QString portOverride; // --port: the port name for this run (not stored)
    // Creates the backend for a port name ("SIM" or a serial port).
    std::function<std::unique_ptr<CommPort>(const QString& name)> portFactory;
    // Answers the message boxes and prompts instead of the real ones (tests); not owned.
    Dialogs* dialogs = nullptr;
    bool startTimers = true;     // false: tests tick the scheduler, the clock and the port watch themselves
    bool noMessageBoxes = false; // --screenshot: messages go to the banner, never a blocking box
};

// What the application asks of its main window.
class AppView {
public:
    // The parent of the shared windows (they close with it).
    virtual QWidget* windowParent() = 0;
    virtual void status(StatusSlot slot, const QString& text) = 0;
    virtual DesktopItems* desktopItems() const = 0;
    virtual void setBackgroundStretch(bool stretch) = 0;
    // Shows now what the replies gathered for the next frame brought: before the drives forget
    // their values, so nothing from before is shown after.
    virtual void showPendingReplies() = 0;

protected:
    ~AppView() = default;
};

class DriveDeskApp : public QObject, public WindowHost, public AppWindows {
    Q_OBJECT
public:
    explicit DriveDeskApp(const AppOptions& options, QObject* parent = nullptr);
    ~DriveDeskApp() override;

    const AppOptions& options() const { return m_options; }
    // Start-up with the main window as its view: settings, device list, scheduler, port.
    void start(StartupView& startup, AppView& view);
    // The orderly end, once: the shared windows go, settings and files are written, the port
    // closes. The view collects what it shows first.
    void shutdown(ShutdownView& view);
    bool isShutDown() const { return m_shutDown; }
    // After shutdown, while the window is still up: the files that could not be saved. The
    // ordinary boxes only log by then; this one is the user's last chance to learn of it.
    void tellFailedSaves(QWidget* parent);
    // Closing began: from now on messages go to the log instead of boxes.
    void stopBoxes() { m_boxesStopped = true; }
    bool boxesAllowed() const;

    // Once a second (the application's clock; tests call it themselves): the settings file's idle
    // close, then secondTick for the views.
    void onSecondTick();
    // Every PortWatch::kRetryMs (tests call it themselves): a vanished port is shown closed and
    // tried again until it comes back; reopened, its drives get their start commands again.
    void checkPort();
    // The user opened the port (the serial panel), maybe another one: nothing read before is
    // shown as this bus's, and the drives get their start commands.
    void onPortOpened();
    // The user's open failed; reason: the port's own account (empty: ask the watch).
    void onPortOpenFailed(const QString& reason);
    void onPortClosed();

    CommPort* port() const;
    PortSwitch* portSwitch() const { return m_port.get(); }
    PortWatch* portWatch() const { return m_portWatch.get(); }
    // The labels, layout, device management, diagnostic and register windows.
    ShellWindows* shellWindows() const;
    ReportDialog* reportDialog() const;
    OscilloscopeWindow* oscilloscope() const;
    // The fault log on the device selected in the tree (possibly none).
    void openFaultLog();
    // The oscilloscope; it records the device selected in the tree.
    void openOscilloscope();
    // The layout window's "Set monitor grid" editors of a grid row and of a family's fault names.
    MonitorRowEditor* monitorRowEditor();
    FaultNameEditor* faultNameEditor();

    // Every window's host.
    Bus& bus() override { return m_bus; }
    PollScheduler* scheduler() const override;
    Dialogs& dialogs() override;
    void status(StatusSlot slot, const QString& text) override;
    Device* selectedDevice() override;
    void setSelectedDevice(Device* dev) override;
    DeviceList* devices() const override;
    AppWindows* windows() override { return this; }

    // The shared windows.
    OperationPanel* operationPanel() override;
    ParamRecordEditor* recordEditor() override;
    BatchWindow* batchWindow() override;
    void openParameterList(Device* dev) override;
    void openReadout(Device* dev) override;
    void openCompare(Device* dev) override;
    void openFactoryDefaults(Device* dev) override;
    void openSelfLearning(Device* dev) override;
    void openReport(Device* dev) override;
    QImage scopePicture() override;
    DesktopItems* desktopItems() override;
    void setBackgroundStretch(bool stretch) override;

signals:
    // The clock's second: the views show the counters, the fault banner, the stations gone silent.
    void secondTick();
    // The port's state changed (opened, closed, failed, lost, back): the views show it.
    void portStateChanged();
    // Every drive forgot what it read (a port switch, a loss or a reconnect): the views mark
    // them off-line until they answer again.
    void driveValuesForgotten();

private:
    // After every successful open of the port (at start, by the user, by the watch): the drives
    // may have been powered anew, so every enabled drive gets the one-shot requests of its
    // section. Only now: a one-shot request is refused while the port is closed.
    void queuePortOpenCommands();
    void forgetDriveValues();
    void startClock();
    QWidget* windowParent() const;
    // The device list's changes while the program runs: a drive added is polled at once, as one
    // read at start; an edited one is polled anew; a removed one is no longer polled (unless a
    // drive on the same station remains).
    void pollDevice(Device* dev);
    void repollDevice(Device* dev);
    void stopPolling(Device* dev);

    AppOptions m_options;
    Bus m_bus; // outlives the runtime (scheduler, devices) and every window that queues on it
    std::unique_ptr<PortSwitch> m_port;
    std::unique_ptr<PortWatch> m_portWatch;
    ShellRuntime m_runtime;
    MessageBoxes m_boxes;
    AppView* m_view = nullptr;
    bool m_shutDown = false;
    bool m_boxesStopped = false;
    QTimer m_secondTimer;
    QTimer m_portTimer;

    QPointer<DriveFaultAlarms> m_faultAlarms;
    QPointer<ShellWindows> m_shellWindows;
    QPointer<ParameterListWindow> m_parameterList;
    QPointer<OperationPanel> m_operationPanel;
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
    QPointer<ReportDialog> m_report;
};
