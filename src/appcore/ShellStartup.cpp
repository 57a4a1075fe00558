/*
 * Brings the application's core up and down in a fixed order. Start-up reads the settings into
 * shellWorld(), builds the device list and the scheduler on the caller's bus and calls the view
 * for the widget steps. Shutdown collects widget state into the same settings, writes them, then
 * takes down the scheduler and the devices. ShellRuntime carries the owned objects from one
 * sequence to the other, and the overloads without a view run the same code with a headless one.
 */
#include "ShellStartup.h"

#include "CommPort.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "DeviceList.h"
#include "Language.h"
#include "LinkSettings.h"
#include "ParamDb.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "SafeFile.h"
#include "ShellWorld.h"

#include <QDir>
#include <QFileInfo>

// These are defined here because the unique_ptr members need DeviceList and PollScheduler as
// complete types, which the header only declares.
ShellRuntime::ShellRuntime() = default;
// Members are destroyed in reverse order of declaration, so the scheduler goes before the device
// list whose pointer it was given.
ShellRuntime::~ShellRuntime() = default;
ShellRuntime::ShellRuntime(ShellRuntime&&) noexcept = default;
ShellRuntime& ShellRuntime::operator=(ShellRuntime&&) noexcept = default;

namespace ShellStartup {

QString programDirOf(const QString& dirOrExecutable) {
    // A path that does not exist counts as a file, so its parent is taken: /opt/x/app gives
    // /opt/x/. The check before the separator is added keeps the root a single slash.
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
    // pathFor() adds no separator of its own, so programDir must already end with one, as
    // programDirOf() ensures.
    w.file.setFileName(SettingsFile::pathFor(programDir));
    w.file.open();
    w.settings.readAll(w.file.ini());
    w.title = preferences().english ? w.settings.branding->titleEnglish : w.settings.branding->title;
    // The device model reads these two from its own globals.
    setParamDbProgramDir(programDir);
}

void removeTemporariesOfKilledSaves(const QString& programDir) {
    // An empty path would turn "Lst" below into a folder of the working directory.
    if (programDir.isEmpty()) return;
    // Only the program's own kinds of file, and only temporaries old enough that no save of a
    // program running beside this one (drivectl) can still be writing them.
    removeStaleTemporaries(programDir + QStringLiteral("Lst"), {QStringLiteral("*.dll")});
    removeStaleTemporaries(dataFolder(programDir),
                           {QStringLiteral("*.txt"), QStringLiteral("*.xlsx"), QStringLiteral("*.dll"),
                            QStringLiteral("*.csv"), QStringLiteral("*.png"), QStringLiteral("*.pdf")});
}

void applyLinkSettings(CommPort* port, PollScheduler* scheduler) {
    const StoredLinkSettings& s = *shellWorld().settings.link;
    if (port) {
        port->baudRate = s.baudRate;
        port->portName = s.port;
        port->parity = parityFromText(s.parity);
        port->stopBits = stopBitsFromText(s.stopBits);
        port->readIntervalMs = s.readIntervalMs;
    }
    if (scheduler) {
        // Clamped before the cast to 16 bits: 0 becomes 1 and 70000 becomes 65535, while a bare
        // cast would wrap 65536 to 0.
        scheduler->pollIntervalMs = uint16_t(std::clamp(s.pollIntervalMs, 1, 65535));
        scheduler->fastSend = s.fastSend;
    }
}

ShellRuntime run(const QString& programDir, Bus& bus, CommPort* port, StartupView& view, bool startTimer) {
    ShellWorld& w = shellWorld();
    ShellRuntime rt;
    removeTemporariesOfKilledSaves(programDir);
    rt.bus = &bus;
    readSettings(programDir);
    applyLanguage(preferences().english); // before the first caption is set
    const QStringList types = w.file.ini().sectionLines(QStringLiteral("DevType"));
    // Without DevType lines the device types already in place stay. This step comes before the
    // device list is created.
    if (!types.isEmpty()) loadDeviceTypes(types);
    rt.devices = std::make_unique<DeviceList>(programDir);
    rt.devices->setBus(&bus);
    if (port) rt.scheduler = std::make_unique<PollScheduler>(bus, port, rt.devices.get(), startTimer);
    assignDeviceTypes(*rt.devices);
    // Events are bound before openPort() near the end, so the view's handlers are in place when
    // the port opens.
    if (rt.scheduler) view.bindEvents(*rt.scheduler);
    applyLinkSettings(port, rt.scheduler.get());
    view.showLinkSettings();
    view.applyTree();
    if (!w.settings.layout->backgroundPicture.isEmpty()) {
        // The background picture is opened relative to the working directory.
        const QString path = QStringLiteral("Lst/") + w.settings.layout->backgroundPicture;
        if (!view.loadBackground(path)) {
            // Forgotten in the file at once, not only at shutdown.
            w.settings.layout.remember([](LayoutSettings& l) { l.backgroundPicture.clear(); });
            // open() does nothing while the file is still open. flush() then writes the key and
            // leaves the file open.
            w.file.open();
            w.settings.writeKey(w.file.ini(), w.settings.layout, &LayoutSettings::backgroundPicture);
            w.file.flush();
        }
    } else {
        view.applyDesktopColour(w.settings.layout->desktopColour);
    }
    view.loadLabels();
    view.applyWindowGeometry();
    view.placeSerialPanel();
    const QString font = w.settings.branding->fontFile;
    // The setting holds the font's name without its extension.
    if (!font.isEmpty()) view.applyFont(w.lstPath(font + QStringLiteral(".TTF")));
    view.fixedFonts();
    view.applyLanguageCaptions();
    view.finish();
    if (!view.openPort()) view.showSerialPanel();
    return rt;
}

ShellRuntime run(const QString& programDir, Bus& bus, CommPort* port, bool startTimer) {
    HeadlessStartupView none;
    return run(programDir, bus, port, none, startTimer);
}

} // namespace ShellStartup

namespace ShellShutdown {

bool writeSettings(ShutdownView& view) {
    ShellWorld& w = shellWorld();
    // This has to come before anyChanged(), because the widget state copied here can itself change
    // a group.
    view.collect();
    bool ok = true;
    if (w.settings.anyChanged()) {
        // The idle tick may have closed the file and dropped its lines. They are read again so
        // that the save keeps the keys that are not written here.
        w.file.open();
        w.settings.writeChanged(w.file.ini());
    }
    if (w.labelsChanged) view.saveLabels();
    // Also writes changes left pending from earlier in the run, even when no group changed now. A
    // file that is already closed gives true.
    ok = w.file.close();
    if (!ok) w.noteFailedSave(QStringLiteral("Lst/SysSet.dll"));
    return ok;
}

bool writeSettings() {
    HeadlessShutdownView none;
    return writeSettings(none);
}

void applyTreeExpansion(DeviceList& devices, const std::vector<bool>& expanded) {
    // Too few states, as with the empty result of the headless view, change nothing; surplus ones
    // are ignored.
    if (int(expanded.size()) < devices.count()) return;
    for (int i = 0; i < devices.count(); ++i) {
        Device* dev = devices.at(i);
        const uint8_t old = dev->imageByte(devdata::kFlags);
        // Only bit 0 is replaced: 0x06 becomes 0x07 when expanded, and 0x07 becomes 0x06 when
        // collapsed.
        const uint8_t now = uint8_t((old & ~0x01) | (expanded[size_t(i)] ? 0x01 : 0x00));
        // An equal byte leaves the changed flag alone, so an untouched tree does not cause the
        // device list to be saved.
        if (now != old) {
            dev->setImageByte(devdata::kFlags, now);
            devices.changed = true;
        }
    }
}

bool run(ShellRuntime runtime, ShutdownView& view) {
    // A failure here does not stop the sequence: the device list is still saved, and both results
    // are joined at the end.
    const bool ok = writeSettings(view);
    // The expanded states must be in the devices before saveIfChanged() below, or they would miss
    // the saved file.
    if (runtime.devices) applyTreeExpansion(*runtime.devices, view.treeExpansion(runtime.devices->count()));
    runtime.scheduler.reset(); // polling stops first
    bool saved = true;         // then the list is saved (once; a failure is not retried)
    if (runtime.devices) {
        saved = runtime.devices->saveIfChanged();
        if (!saved) shellWorld().noteFailedSave(DeviceList::shownFileName(runtime.devices->fileName()));
        runtime.devices->changed = false;
    }
    runtime.devices.reset();
    shellWorld().deviceTypeNames.reset();
    shellWorld().deviceTypeCodes.reset();
    return ok && saved;
}

bool run(ShellRuntime runtime) {
    HeadlessShutdownView none;
    return run(std::move(runtime), none);
}

} // namespace ShellShutdown
