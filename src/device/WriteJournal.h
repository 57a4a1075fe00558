#pragma once
// The write journal Data/changes.csv: one line per parameter write that left the program,
// appended and flushed, never rewritten. Comma-separated with a header line, UTF-8 with a
// byte-order mark so that spreadsheet programs show Chinese names.

#include <QDateTime>
#include <QString>
#include <cstdint>

struct JournalLine {
    QDateTime when;
    int station = 0;
    QString deviceName;
    QString deviceType;
    int function = 0;
    uint16_t address = 0;
    QString oldValue; // empty when not known
    QString newValue;
    QString source; // the window that wrote
    QString answer; // "OK", "Fail", "over", "exception n", "time-out"
};

// Appends one line to folder + "changes.csv" (the header first when the file is new); false when
// the line did not reach the file.
bool appendWriteJournal(const QString& folder, const JournalLine& line);
// Before the first write of a run to a drive: the journal can be appended to and the disk has room
// for its lines. False (*why says why) means nothing may be sent.
bool writeJournalReady(const QString& folder, QString* why = nullptr);

struct WriteOutcome;
class Device;
// The line of a write a window sent, once its outcome is known (answer "OK", "exception n" or
// "time-out"), stamped now. typeName: the display name of the drive's type.
JournalLine journalLineOf(const Device& dev, const QString& typeName, uint8_t function, uint16_t address,
                          const QString& oldValue, const QString& newValue, const QString& source,
                          const WriteOutcome& outcome);
