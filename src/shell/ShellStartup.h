#pragma once
// Start-up and shutdown of the application as ordered sequences. The main window calls
// ShellStartup::run() from its constructor and ShellShutdown::run() from its close event, and
// binds its widget steps through the hooks (each hook is optional; a missing hook skips that
// step). The core steps (settings, device types, device list, scheduler, link settings,
// change-mask writes, saving the device list) happen here in the documented order.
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
    std::function<void()> createLists;              // 4: panels, animations, wave listeners
    std::function<void(PollScheduler&)> bindEvents; // 8: onReplyForMain, onRequestSent, ...
    std::function<void()> showLinkSettings;         // 9: show the link settings in the serial panel
    std::function<void()> applyTree;                // 10: ShowTree, TreeWidth
    // 12: load the background picture (full path); false when it cannot be loaded, which clears
    // the key Background in the file at once.
    std::function<bool(const QString& path)> loadBackground;
    std::function<void(int colour)> applyDesktopColour;     // 12: no picture: colorBG
    std::function<void()> loadLabels;                       // 13: Lst/DisplayLab.dll
    std::function<void()> applyWindowGeometry;              // 14: FormMax or FormHeight/FormWidth
    std::function<void()> placeSerialPanel;                 // 15: PanelLeft, PanelTop
    std::function<void(const QString& fontFile)> applyFont; // 17: only when FontTTF is set
    std::function<void()> fixedFonts;                       // 18
    std::function<void()> applyEnglishCaptions;             // 19: only when English
    std::function<void()> finish;                           // 20: dragMode, colours, flags
    std::function<bool()> openPort;                         // 21: false shows the serial panel
    std::function<void()> showSerialPanel;                  // 21: when openPort failed
};

// The program folder (with trailing separator) of an executable path or --dir value.
QString programDirOf(const QString& dirOrExecutable);

// Runs the start-up sequence. port may be null (no scheduler is created then). startTimer:
// whether the scheduler runs its own 10 ms timer (tests tick it themselves).
ShellRuntime run(const QString& programDir, CommPort* port, const Hooks& hooks = {}, bool startTimer = true);

// The pieces of run(), for callers and tests that need one step.
void readSettings(const QString& programDir);                     // steps 1-3, 5, 11, 14-16 (values only)
void applyLinkSettings(CommPort* port, PollScheduler* scheduler); // step 9 (core part)
} // namespace ShellStartup

namespace ShellShutdown {
struct Hooks {
    // Copies live widget state into shellWorld().set before the groups are written (tree
    // visibility and width, window size, grid widths, serial panel, oscilloscope, ...).
    std::function<void()> collect;
    std::function<void()> saveLabels;   // bit 0x0008: Lst/DisplayLab.dll
    std::function<void()> saveChannels; // bit 0x0200: Lst/OscillRec.dll
    // Step 2: the expanded state of each device's tree node, in device list order; an empty
    // result (tree with fewer nodes than devices) leaves the devices alone.
    std::function<std::vector<bool>()> treeExpansion;
    std::function<void()> releaseLists; // step 4: panels, labels, animations, channels
};

// Writes the changed groups (when the mask is not 0) in the documented order and closes the
// settings file. Returns false when the file could not be written (the old file stays).
bool writeSettings(const Hooks& hooks);
// Copies expanded states into bit 0 of image byte 1; sets changed when a byte changed.
void applyTreeExpansion(DeviceList& devices, const std::vector<bool>& expanded);
// The whole sequence: settings, tree expansion, destroying the scheduler, saving Lst/dJSON.dll
// when changed is set, destroying the device list, releasing the lists. False when a file could
// not be saved; its name is then in shellWorld().failedSaves.
bool run(ShellRuntime runtime, const Hooks& hooks = {});
} // namespace ShellShutdown
