#pragma once
// The labels, layout, device management and diagnostic windows of the main window: each is
// created on first use and kept. Also opens the labels window and the device management window
// on a double-click of a desktop item in drag mode.

#include <QList>
#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;
class Device;
class WindowHost;
class LabelsWindow;
class LayoutWindow;
class DeviceManagementWindow;
class DebugDataWindow;
class HelpWindow;
class AboutWindow;
class BusScanDialog;
class RegisterWindow;

class ShellWindows : public QObject {
    Q_OBJECT
public:
    // parent: the main window, parent of every window; host: the main window's services.
    ShellWindows(WindowHost& host, QWidget* parent);

    LabelsWindow* openLabels(QLabel* label = nullptr); // "桌面数据显示"
    LayoutWindow* openLayout();                        // "桌面布局设置"
    DeviceManagementWindow* openDeviceManagement();    // "设备管理"
    DebugDataWindow* openDebugData(Device* dev);       // the device management window's "调试参数"
    HelpWindow* openHelp();                            // "帮助"
    AboutWindow* openAbout();                          // "关于"
    BusScanDialog* openBusScan();                      // the device management window's "扫描总线"
    // A new register window ("寄存器读写"), not polling yet, on the station of the selected device.
    RegisterWindow* openRegisterWindow();
    // The register windows open when the program last ended, polling as they did then.
    void reopenRegisterWindows();
    QList<RegisterWindow*> registerWindows() const;

private:
    WindowHost& m_host;
    QWidget* m_parent;
    QPointer<LabelsWindow> m_labels;
    QPointer<LayoutWindow> m_layout;
    QPointer<DeviceManagementWindow> m_devices;
    QPointer<DebugDataWindow> m_debugData;
    QPointer<HelpWindow> m_help;
    QPointer<AboutWindow> m_about;
    QPointer<BusScanDialog> m_busScan;
    QList<QPointer<RegisterWindow>> m_registerWindows;

    RegisterWindow* addRegisterWindow();
    // Remembers every open register window's read in the settings.
    void storeRegisterWindows();
};
