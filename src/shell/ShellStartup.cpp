/*
 * Brings the program up and down in a fixed order around the process-wide ShellWorld. Start-up
 * reads the settings first, builds the device list and the scheduler that works on it, then lets
 * the hooks set up the widgets from those values. The ShellRuntime it returns owns both objects
 * and is handed to the shutdown sequence, which writes the changed settings before it destroys the
 * scheduler and then the list.
 */
#include "ShellStartup.h"

#include "CommPort.h"
#include "DevTypes.h"
#include "DeviceGlobals.h"
#include "DeviceList.h"
#include "LinkSettings.h"
#include "ParamDb.h"
#include "PollScheduler.h"
#include "ShellWorld.h"

#include <QDir>
#include <QFileInfo>

// Defined here because unique_ptr can destroy a DeviceList or PollScheduler only where the type is
// complete, and the header merely declares them.
ShellRuntime::ShellRuntime() = default;
ShellRuntime::~ShellRuntime() = default;
ShellRuntime::ShellRuntime(ShellRuntime&&) noexcept = default;
ShellRuntime& ShellRuntime::operator=(ShellRuntime&&) noexcept = default;

namespace {
// Calling an empty std::function throws, so an unset hook is passed over here.
template <typename F, typename... A> void call(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}

} // namespace

namespace ShellStartup {

// The folder /opt/app and the file /opt/app/prog both give "/opt/app/". A path that does not exist
// counts as a file, so a missing /a/b gives "/a/". The root already ends in a slash and gets no
// second one.
QString programDirOf(const QString& dirOrExecutable) {
    const QFileInfo fi(dirOrExecutable);
    QString dir = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    dir = QDir::cleanPath(dir);
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir;
}

void readSettings(const QString& programDir) {
    ShellWorld& w = shellWorld();
    w.file.idleTicksLeft = SettingsFile::kIdleTicks;
    w.programDir = programDir;
    // A file still open from an earlier read is flushed and closed under its old name first.
    w.file.setFileName(SettingsFile::pathFor(programDir));
    w.file.open();
    w.set.readAll(w.file.ini());
    w.title = w.set.English ? w.set.CompanyE : w.set.Company;
    // The device model reads these two from its own globals.
    deviceGlobals().English = w.set.English;
    deviceGlobals().functionPrefix = w.set.functionPrefix;
    setParamDbProgramDir(programDir);
}

void applyLinkSettings(CommPort* port, PollScheduler* scheduler) {
    const StoredSettings& s = shellWorld().set;
    if (port) {
        port->baudRate = s.BaudRate;
        port->portName = s.COM;
        port->parity = parityFromText(s.Parity);
        port->stopBits = stopBitsFromText(s.StopBits);
        port->readIntervalMs = s.OutTimeMs;
    }
    if (scheduler) {
        // The clamp comes before the cast: 70000 becomes 65535, where the bare cast would wrap it
        // to 4464, and 0 becomes 1.
        scheduler->pollIntervalMs = uint16_t(std::clamp(s.TimeMs, 1, 65535));
        scheduler->fastSend = s.FastSend;
    }
}

ShellRuntime run(const QString& programDir, CommPort* port, const Hooks& hooks, bool startTimer) {
    ShellWorld& w = shellWorld();
    ShellRuntime rt;
    readSettings(programDir); // 1-3 (and the values of 11, 14-16)
    call(hooks.createLists);  // 4
    const QStringList types = w.file.ini().sectionLines(QStringLiteral("DevType"));
    if (!types.isEmpty()) loadDeviceTypes(types);          // 5
    rt.devices = std::make_unique<DeviceList>(programDir); // 6
    // The scheduler gets a plain pointer to the list, so the list has to exist first and be
    // destroyed last.
    if (port) rt.scheduler = std::make_unique<PollScheduler>(port, rt.devices.get(), startTimer);
    assignDeviceTypes(*rt.devices);                          // 7
    if (rt.scheduler) call(hooks.bindEvents, *rt.scheduler); // 8
    applyLinkSettings(port, rt.scheduler.get());             // 9
    call(hooks.showLinkSettings);
    call(hooks.applyTree);             // 10
    if (!w.set.Background.isEmpty()) { // 12
        // The background picture is opened relative to the working directory.
        const QString path = QStringLiteral("Lst/") + w.set.Background;
        if (hooks.loadBackground && !hooks.loadBackground(path)) {
            w.set.Background.clear();
            // Does nothing when the file is open; on a closed one flush() would return without
            // writing the emptied key.
            w.file.open();
            w.file.ini().writeString(QStringLiteral("SYS"), QStringLiteral("Background"), QString());
            w.file.flush();
        }
    } else {
        call(hooks.applyDesktopColour, w.set.colorBG);
    }
    call(hooks.loadLabels);          // 13
    call(hooks.applyWindowGeometry); // 14
    call(hooks.placeSerialPanel);    // 15
    if (!w.set.FontTTF.isEmpty())    // 17
        call(hooks.applyFont, w.lstPath(w.set.FontTTF + QStringLiteral(".TTF")));
    call(hooks.fixedFonts);                                               // 18
    if (w.set.English) call(hooks.applyEnglishCaptions);                  // 19
    call(hooks.finish);                                                   // 20
    // Only a hook that returns false brings up the panel; with no openPort hook it is left alone.
    if (hooks.openPort && !hooks.openPort()) call(hooks.showSerialPanel); // 21
    return rt;
}

} // namespace ShellStartup

namespace ShellShutdown {

bool writeSettings(const Hooks& hooks) {
    ShellWorld& w = shellWorld();
    call(hooks.collect);
    // Function-group look-ups may have changed the prefix during the run.
    w.set.functionPrefix = deviceGlobals().functionPrefix;
    bool ok = true;
    if (w.changeMask != 0) {
        w.file.open();
        for (uint16_t bit : kShutdownOrder) {
            if (!w.isChanged(bit)) continue;
            if (bit == chg::Labels)
                call(hooks.saveLabels);
            else if (bit == chg::Channels)
                call(hooks.saveChannels);
            else
                w.set.writeGroup(w.file.ini(), bit);
        }
    }
    // Here the groups written above reach the disk; a file that was not open counts as success.
    ok = w.file.close();
    return ok;
}

void applyTreeExpansion(DeviceList& devices, const std::vector<bool>& expanded) {
    // A short list is refused whole, which also keeps expanded[i] in range below; surplus entries
    // are ignored.
    if (int(expanded.size()) < devices.count()) return;
    for (int i = 0; i < devices.count(); ++i) {
        Device* dev = devices.at(i);
        const uint8_t old = dev->imageByte(devdata::kFlags);
        // Only bit 0 is replaced: 0x06 turns into 0x07 when expanded and stays 0x06 when
        // collapsed, and in that second case the list is not marked as changed.
        const uint8_t now = uint8_t((old & ~0x01) | (expanded[size_t(i)] ? 0x01 : 0x00));
        if (now != old) {
            dev->setImageByte(devdata::kFlags, now);
            devices.changed = true;
        }
    }
}

bool run(ShellRuntime runtime, const Hooks& hooks) {
    const bool ok = writeSettings(hooks);       // 1
    if (runtime.devices && hooks.treeExpansion) // 2
        applyTreeExpansion(*runtime.devices, hooks.treeExpansion());
    runtime.scheduler.reset(); // 3: polling stops first
    runtime.devices.reset();   //    then the list saves itself
    call(hooks.releaseLists);  // 4
    shellWorld().deviceTypeNames.reset();
    shellWorld().deviceTypeCodes.reset();
    return ok;
}

} // namespace ShellShutdown
