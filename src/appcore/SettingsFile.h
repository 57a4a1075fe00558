#pragma once
// The settings file Lst/SysSet.dll as an object that is opened on demand and closed when idle.
//
// Usage: whoever needs a value calls open() (a no-op when already open) and reads or writes
// through ini(). Writes stay in memory until the file is closed (close(), flush() or the idle
// tick), which replaces the file atomically. The main window's one-second timer calls
// idleTick(): while the file is open each tick counts down from 20; the tick that finds 0 closes
// the file, sets the count back to 20 and returns the text for status panel 6
// ("SysSet file Close HH:MM:SS"). The count is not reset on reopening, so a reopened file
// closes after at most 21 ticks.

#include "IniFile.h"

#include <QString>
#include <QTime>

class SettingsFile {
public:
    static constexpr int kIdleTicks = 20;

    // programDir ends with a separator; the file is programDir + "Lst/SysSet.dll".
    static QString pathFor(const QString& programDir);

    void setFileName(const QString& fileName);
    QString fileName() const { return m_ini.fileName(); }

    // Reads the file when it is closed. A missing file opens as empty (all defaults apply).
    void open();
    // Opens with this content instead of the file's (tools, tests and the fuzz target); a later
    // close() writes it to fileName() when something was changed.
    void openFromBytes(const QByteArray& bytes);
    // Writes pending changes (when there are any) and closes. False when writing failed;
    // the file is closed either way and the old file on disk is intact.
    bool close();
    // Writes pending changes and stays open.
    bool flush();
    bool isOpen() const { return m_open; }
    IniFile& ini() { return m_ini; }

    // One tick of the idle closing; returns the status text when the file was closed now,
    // otherwise an empty text. now: the time shown (tests pass a fixed one).
    QString idleTick(const QTime& now = QTime::currentTime());
    int idleTicksLeft = kIdleTicks;

    // Writes that failed (the program goes on; the message log has the details).
    int failedWrites = 0;
    // The file exists but could not be read: it is never written over (every flush fails,
    // logged with the file's name, and the old file stays as it is).
    bool unreadable() const { return m_unreadable; }

private:
    IniFile m_ini;
    bool m_open = false;
    bool m_unreadable = false;
    QString m_unreadableWhy;
};
