#pragma once
// The main window: fault banner, device tree, desktop with the monitoring panels and the
// serial monitor panel, status bar with the link counters, and the menu. It binds widgets to
// the shell's start-up and shutdown sequences and to the scheduler's events; it decides little
// itself.

#include "MonitorContext.h"
#include "ShellStartup.h"
#include "TreeRules.h"

#include <QList>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class ICommPort;
class PortSwitch;
class QAction;
class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TDesktop;
class TDevList;
class TDeviceClass;
class TDeviceList;
class TPanelEx;
class TSerialPanel;

struct TMainOptions {
    QString programDir;   // with or without trailing separator
    QString portOverride; // --port: the port name for this run (not stored)
    // Creates the backend for a port name ("SIM" or a serial port).
    std::function<std::unique_ptr<ICommPort>(const QString& name)> portFactory;
    bool startTimers = true; // false: tests tick the scheduler and the main timer themselves
};

class TMainF : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainF(const TMainOptions& options, QWidget* parent = nullptr);
    ~TMainF() override;

    void showEnglish();
    void BuildTree();
    TPanelEx* FindPanel(const QString& station) const;
    // Creates (when needed) and shows the monitoring panel of a device.
    TPanelEx* showPanelOf(TDeviceClass* dev);
    // The one-second main timer.
    void Timer1Timer();
    // The scheduler's main receive event.
    void receiveMain(TDeviceClass* dev, uint16_t addr);
    // Runs the orderly shutdown once (close event, "退出", signals, session end).
    void shutdown();

    // Tree handlers.
    void Tree1Change(QTreeWidgetItem* item);
    void Tree1DblClick(QTreeWidgetItem* item);
    void N14Click(); // "显示设备列表"

    // Working windows that come later bind here; a node or menu item without a window is disabled.
    std::map<NodeAction, std::function<void(TDeviceClass*)>> nodeWindows;
    // Desktop labels (bound by the desktop): refresh one station's labels, save the labels file.
    std::function<void(TDeviceClass*)> flashLabels;
    std::function<void()> saveLabels;

    bool English = false;
    bool ShowDlg = false;

    TDeviceList* devices() const;
    TDevList* scheduler() const;
    ICommPort* port() const;
    TSerialPanel* serialPanel() const { return Pa_Debug; }
    QTreeWidget* tree() const { return Tree1; }
    QWidget* desktop() const { return DetailPan; }
    TDesktop* desktopItems() const { return FDesktop; }
    const QList<TPanelEx*>& panels() const { return FPanels; }
    QString statusText(int index) const;
    void setStatusText(int index, const QString& text);
    MonitorContext& monitorContext() { return FMonCtx; }
    bool isShutDown() const { return FShutDown; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitTreeWidth();
    void buildLayout();
    void buildMenu();
    void bindMonitorContext();
    ShellStartup::Hooks startupHooks();
    void collectForShutdown(TDevList* sched);
    void applyDesktopColour(int colour);
    void updateNodeEnabling(QTreeWidgetItem* item);

    TMainOptions FOptions;
    std::unique_ptr<PortSwitch> FPort;
    ShellRuntime FRuntime;
    MonitorContext FMonCtx;
    QList<TPanelEx*> FPanels;
    bool FFirstShow = true;
    bool FShutDown = false;
    int FDesktopColour = 0;

    QWidget* Pa_bar = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* La_Fault = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTreeWidget* Tree1 = nullptr;
    QWidget* DetailPan = nullptr;
    QLabel* Img_BK = nullptr;
    TSerialPanel* Pa_Debug = nullptr;
    TDesktop* FDesktop = nullptr;
    QLabel* FStatus[8]{};
    QTimer Timer1;
    std::map<QString, QAction*> FMenu; // N1 ... N17
};
