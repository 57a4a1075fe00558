#pragma once
// The parameter text file: one write command per exported parameter in section Record
// ("06"/"10" + address + value, upper-case hex), the model and the time in section SYS, and
// the reading of those lines back into batch rows.

#include "BatchRows.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class Device;

// 32-bit parameters as parameter files write them (function 16, two registers, low word first):
// codes 50-58.
inline bool isFileWideCode(int code) {
    return code >= 50 && code <= 58;
}
// Hex-shown parameters ("H.1A2B").
inline bool isHexCode(int code) {
    return code >= 70 && code <= 89;
}
constexpr uint8_t kHexShownCode = 70;
// Bit-pattern parameters ("0000 0101 ...").
inline bool isBitsCode(int code) {
    return code >= 5 && code <= 19;
}

// The write command of one parameter from its value text, register address and
// decimal-places code: "10"+address+value for 32-bit codes, "06"+address+value otherwise. A
// value that is no number gives the value part of -1 (eight F digits), which is never written.
QString writeCommand(const QString& valueText, uint16_t address, int code);

// The register value a display text stands for under a decimal-places code (the inverse of
// the device's value formatting), or nothing when the text is not such a value. A number
// without decimals for a code with decimals is taken as the shown number (45 → 45.00).
std::optional<int64_t> registerValueOfText(const QString& text, int code);

// The hex reading of the loader, kept for the files in use: odd length gets a leading "0", each pair is one
// byte, characters outside 0-9/A-F count by their code (so ".1A2B" reads as 0xFE1A2B); the
// last four bytes form a signed 32-bit number.
int32_t quirkHex(const QString& text);

struct TextExportEntry {
    QString name;
    QString command;
};

// Writes (or updates) the parameter text file: SYS/ModeType, SYS/Date, then one Record entry
// per parameter in order (a name already present, in any case, is replaced). The file's other
// sections and entries stay. False with *error; the old file is then untouched.
// merge=false writes a fresh file, whatever the path held before.
bool writeParamTextFile(const QString& path, const QString& modelName, const QDateTime& when,
                        const std::vector<TextExportEntry>& entries, QString* error, bool merge = true);

// Saves the drive's values of the rows about to be written (writable, read, differing from the
// file) as the parameter text file folder + "backup_st<station>_yymmdd_hhmmss.txt", so that a
// batch write can be undone. The path; empty when nothing is to be written (no file made) or
// when the file could not be written (*error set).
QString writeBackupFile(const QString& folder, int station, const QString& modelName,
                        const std::vector<BatchRow>& rows, const QDateTime& when, QString* error);

// Problems of a load as one message for a message box: all of them when there are few,
// otherwise their number and the first ones (the caller logs the full list).
QString summarisedProblems(const QStringList& problems, int shown = 20);

struct TextLoad {
    std::vector<BatchRow> rows;
    QStringList problems; // one message per Record line that was not loaded
    QString modelType;    // SYS/ModeType of the file
};
// Reads section Record of a parameter text file into batch rows (dev gives function numbers
// and decimals; may be null). english selects the language of the problem messages.
bool loadParamTextFile(const QString& path, Device* dev, TextLoad* out, QString* error);
// The same from the Record lines themselves ("name=command").
TextLoad loadRecordLines(const QStringList& lines, Device* dev);
