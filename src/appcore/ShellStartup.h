#pragma once
// Start-up and shutdown of the application as ordered sequences. The application calls
// ShellStartup::run() when it starts and ShellShutdown::run() when it ends; the main window takes
// the widget steps as a StartupView and a ShutdownView. The core steps (settings, device types,
// device list, scheduler, link settings, change-mask writes, saving the device list) happen here
// in a fixed order.
//
//   m_runtime = ShellStartup::run(programDir, m_bus, port, view);   // owns devices + scheduler
//   ...
//   ShellShutdown::run(std::move(m_runtime), view);

#include <QString>
#include <memory>
#include <vector>

class Bus;
class CommPort;
class PollScheduler;
class DeviceList;

struct ShellRuntime {
    Bus* bus = nullptr;                       // the drives' bus, owned by the caller of run()
    std::unique_ptr<DeviceList> devices;      // the device list (Lst/dJSON.dll), its drives on bus
    std::unique_ptr<PollScheduler> scheduler; // the poll scheduler of bus; null without a port
    ~ShellRuntime();
    ShellRuntime();
    ShellRuntime(ShellRuntime&&) noexcept;
    ShellRuntime& operator=(ShellRuntime&&) noexcept;
};

// The widget steps of start-up, called by ShellStartup::run() in the order they are declared.
class StartupView {
public:
    virtual ~StartupView() = default;
    // Binds the scheduler's events (onReplyForMain, onRequestSent, ...); only when there is one.
    virtual void bindEvents(PollScheduler& scheduler) = 0;
    virtual void showLinkSettings() = 0; // the link settings in the serial panel
    virtual void applyTree() = 0;        // ShowTree, TreeWidth
    // Loads the background picture (full path); false when it cannot be loaded, which clears
    // the key Background in the file at once.
    virtual bool loadBackground(const QString& path) = 0;
    virtual void applyDesktopColour(int colour) = 0;     // no picture: colorBG
    virtual void loadLabels() = 0;                       // Lst/DisplayLab.dll
    virtual void applyWindowGeometry() = 0;              // FormMax or FormHeight/FormWidth, FormLeft/FormTop
    virtual void placeSerialPanel() = 0;                 // PanelLeft, PanelTop
    virtual void applyFont(const QString& fontFile) = 0; // only when FontTTF is set
    virtual void fixedFonts() = 0;
    virtual void applyLanguageCaptions() = 0; // menus and captions in the language of the settings
    virtual void finish() = 0;                // DragMode, colours, flags
    virtual bool openPort() = 0;              // false shows the serial panel
    virtual void showSerialPanel() = 0;       // when openPort failed
};

// Start-up without windows (tests, benchmarks): every widget step does nothing, a background
// picture counts as loaded and the port as opened.
class HeadlessStartupView : public StartupView {
public:
    void bindEvents(PollScheduler&) override {}
    void showLinkSettings() override {}
    void applyTree() override {}
    bool loadBackground(const QString&) override { return true; }
    void applyDesktopColour(int) override {}
    void loadLabels() override {}
    void applyWindowGeometry() override {}
    void placeSerialPanel() override {}
    void applyFont(const QString&) override {}
    void fixedFonts() override {}
    void applyLanguageCaptions() override {}
    void finish() override {}
    bool openPort() override { return true; }
    void showSerialPanel() override {}
};

// The widget steps of shutdown.
class ShutdownView {
public:
    virtual ~ShutdownView() = default;
    // Copies live widget state into shellWorld().settings before the changed groups are written
    // (tree visibility and width, window size and position, serial panel, ...).
    virtual void collect() = 0;
    virtual void saveLabels() = 0; // Lst/DisplayLab.dll, when shellWorld().labelsChanged
    // The expanded state of each of the deviceCount devices' tree nodes, in device list order;
    // an empty result (a tree with fewer nodes than devices) leaves the devices alone.
    virtual std::vector<bool> treeExpansion(int deviceCount) = 0;
};

// Shutdown without windows: nothing to collect, no labels, no tree.
class HeadlessShutdownView : public ShutdownView {
public:
    void collect() override {}
    void saveLabels() override {}
    std::vector<bool> treeExpansion(int) override { return {}; }
};

namespace ShellStartup {
// The program folder (with trailing separator) of an executable path or --dir value.
QString programDirOf(const QString& dirOrExecutable);

// Runs the start-up sequence on bus, which must outlive the runtime. port may be null (no
// scheduler is created then). startTimer: whether the scheduler runs its own 10 ms timer (tests
// tick it themselves). Opening the port is the view's step; what an open port needs (the
// drives' one-shot start commands) is the caller's, after run() returned the runtime.
ShellRuntime run(const QString& programDir, Bus& bus, CommPort* port, StartupView& view,
                 bool startTimer = true);
// The same without windows.
ShellRuntime run(const QString& programDir, Bus& bus, CommPort* port, bool startTimer = true);

// The pieces of run(), for callers and tests that need one step.
void readSettings(const QString& programDir); // the settings values only
void applyLinkSettings(CommPort* port, PollScheduler* scheduler);
// The temporary files that saves killed in an earlier run left in Lst/ and Data/ (at least ten
// minutes old) are removed.
void removeTemporariesOfKilledSaves(const QString& programDir);
} // namespace ShellStartup

namespace ShellShutdown {
// Writes the changed groups (when the mask is not 0) in a fixed order and closes the
// settings file. Returns false when the file could not be written (the old file stays).
bool writeSettings(ShutdownView& view);
bool writeSettings(); // without windows
// Copies expanded states into bit 0 of image byte 1; sets changed when a byte changed.
void applyTreeExpansion(DeviceList& devices, const std::vector<bool>& expanded);
// The whole sequence: settings, tree expansion, destroying the scheduler, saving Lst/dJSON.dll
// when changed is set, destroying the device list. False when a file could not be saved; its
// name is then in shellWorld().failedSaves.
bool run(ShellRuntime runtime, ShutdownView& view);
bool run(ShellRuntime runtime); // without windows
} // namespace ShellShutdown
