#pragma once
// Start-up and shutdown of the application as ordered sequences. The main window calls
// ShellStartup::run() from its constructor and ShellShutdown::run() from its close event, and
// binds its widget steps through the hooks (each hook is optional; a missing hook skips that
// step). The core steps (settings, device types, device list, scheduler, link settings,
// change-mask writes, saving the device list) happen here in a fixed order.
//
//   ShellStartup::Hooks h;
//   h.bindEvents = [this](PollScheduler& s) { s.onReplyForMain = ...; };
//   h.loadBackground = [this](const QString& path) { return m_background->load(path); };
//   ...
//   auto started = ShellStartup::run(programDir, port, h);   // owns devices + scheduler
//   ...
//   ShellShutdown::Hooks s;  s.collect = [this] { /* copy widget state into shellWorld().set */ };
//   ShellShutdown::run(std::move(started), s);

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CommPort;
class PollScheduler;
class DeviceList;

struct ShellRuntime {
    std::unique_ptr<DeviceList> devices;      // the device list (Lst/dJSON.dll)
    std::unique_ptr<PollScheduler> scheduler; // the poll scheduler over devices; null without a port
    ~ShellRuntime();
    ShellRuntime();
    ShellRuntime(ShellRuntime&&) noexcept;
    ShellRuntime& operator=(ShellRuntime&&) noexcept;
};

namespace ShellStartup {
struct Hooks {
    std::function<void()> createLists;              // panels, animations, wave listeners
    std::function<void(PollScheduler&)> bindEvents; // onReplyForMain, onRequestSent, ...
    std::function<void()> showLinkSettings;         // show the link settings in the serial panel
    std::function<void()> applyTree;                // ShowTree, TreeWidth
    // Loads the background picture (full path); false when it cannot be loaded, which clears
    // the key Background in the file at once.
    std::function<bool(const QString& path)> loadBackground;
    std::function<void(int colour)> applyDesktopColour;     // no picture: colorBG
    std::function<void()> loadLabels;                       // Lst/DisplayLab.dll
    std::function<void()> applyWindowGeometry;              // FormMax or FormHeight/FormWidth
    std::function<void()> placeSerialPanel;                 // PanelLeft, PanelTop
    std::function<void(const QString& fontFile)> applyFont; // only when FontTTF is set
    std::function<void()> fixedFonts;
    std::function<void()> applyEnglishCaptions; // only when English
    std::function<void()> finish;               // DragMode, colours, flags
    std::function<bool()> openPort;             // False shows the serial panel
    std::function<void()> showSerialPanel;      // When openPort failed
};

// The program folder (with trailing separator) of an executable path or --dir value.
QString programDirOf(const QString& dirOrExecutable);

// Runs the start-up sequence. port may be null (no scheduler is created then). startTimer:
// whether the scheduler runs its own 10 ms timer (tests tick it themselves).
ShellRuntime run(const QString& programDir, CommPort* port, const Hooks& hooks = {}, bool startTimer = true);

// The pieces of run(), for callers and tests that need one step.
void readSettings(const QString& programDir); // the settings values only
void applyLinkSettings(CommPort* port, PollScheduler* scheduler);
} // namespace ShellStartup

namespace ShellShutdown {
struct Hooks {
    // Copies live widget state into shellWorld().set before the groups are written (tree
    // visibility and width, window size, grid widths, serial panel, oscilloscope, ...).
    std::function<void()> collect;
    std::function<void()> saveLabels;   // bit 0x0008: Lst/DisplayLab.dll
    std::function<void()> saveChannels; // bit 0x0200: Lst/OscillRec.dll
    // The expanded state of each device's tree node, in device list order; an empty
    // result (tree with fewer nodes than devices) leaves the devices alone.
    std::function<std::vector<bool>()> treeExpansion;
    std::function<void()> releaseLists; // panels, labels, animations, channels
};

// Writes the changed groups (when the mask is not 0) in a fixed order and closes the
// settings file. Returns false when the file could not be written (the old file stays).
bool writeSettings(const Hooks& hooks);
// Copies expanded states into bit 0 of image byte 1; sets changed when a byte changed.
void applyTreeExpansion(DeviceList& devices, const std::vector<bool>& expanded);
// The whole sequence: settings, tree expansion, destroying the scheduler, saving Lst/dJSON.dll
// when changed is set, destroying the device list, releasing the lists. False when a file could
// not be saved; its name is then in shellWorld().failedSaves.
bool run(ShellRuntime runtime, const Hooks& hooks = {});
} // namespace ShellShutdown
