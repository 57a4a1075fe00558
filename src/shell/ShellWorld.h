#pragma once
// The process-wide values held by the application shell: the program folder, the title, the
// settings values, the device type lists, the settings change mask and the settings file.
// One accessor, one reset (tests build a fresh world with resetShellWorld()).

#include "SettingsFile.h"
#include "StoredSettings.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct ShellWorld {
    QString programDir; // with a trailing separator
    QString title;      // Company or CompanyE
    StoredSettings set;
    uint16_t changeMask = 0;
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

    void setChanged(uint16_t bit) { changeMask |= bit; }
    bool isChanged(uint16_t bit) const { return (changeMask & bit) != 0; }
    // The main window's caption: the title and the program version.
    QString caption() const; // title + " -V" + the program's version
    // programDir + "Lst/" + name
    QString lstPath(const QString& name) const;
};

ShellWorld& shellWorld();
void resetShellWorld();
