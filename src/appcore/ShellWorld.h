#pragma once
// The process-wide values held by the application shell: the program folder, the title, the
// settings values (which know which of their groups changed), the device type lists and the
// settings file.
// One accessor, one reset (tests build a fresh world with resetShellWorld()).

#include "SettingsFile.h"
#include "StoredSettings.h"

#include <QString>
#include <QStringList>
#include <optional>

struct ShellWorld {
    QString programDir; // with a trailing separator
    QString title;      // the branding title in the language of the start
    StoredSettings settings;
    // Files of their own that shutdown writes when they changed: the desktop labels
    // (Lst/DisplayLab.dll, the main window) and the oscilloscope's channel records
    // (Lst/OscillRec.dll, the oscilloscope).
    bool labelsChanged = false;
    bool channelsChanged = false;
    // Whether shutdown has anything to write; forgetChanges() counts everything as unchanged.
    bool anyChanged() const { return settings.anyChanged() || labelsChanged || channelsChanged; }
    void forgetChanges() {
        settings.forgetChanges();
        labelsChanged = channelsChanged = false;
    }
    // The two device type lists; absent while section DevType was empty or not read.
    std::optional<QStringList> deviceTypeNames;
    std::optional<QStringList> deviceTypeCodes;
    SettingsFile file;
    // The layout window's "Set monitor grid": while on, the monitoring grids open their row and
    // fault-name editors. Not stored; off at start.
    bool monitorGridEdit = false;
    // Files that could not be saved during this run (shown names, "Lst/dJSON.dll"); the main
    // window tells the user at close.
    QStringList failedSaves;
    void noteFailedSave(const QString& shownName) {
        if (!failedSaves.contains(shownName)) failedSaves.append(shownName);
    }

    // The main window's caption: the title and the program version.
    QString caption() const; // title + " -V" + the program's version
    // programDir + "Lst/" + name
    QString lstPath(const QString& name) const;
};

ShellWorld& shellWorld();
void resetShellWorld();
