#pragma once
// The rows of the parameter readout window: every writable parameter of a drive beside its
// default, the export mark each row gets from the four filter boxes, the choice of the next
// read (oldest value first, none younger than 10 seconds) and the taking of read replies.

#include "ParamTextFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class Device;

namespace rcol {
enum : uint8_t {
    Rec = 0,
    FunctionNumber = 1,
    Name = 2,
    Value = 3,
    Default = 4,
    Unit = 5,
    Max = 6,
    Min = 7,
    Access = 8,
    Kind = 9,
    Mark = 10,
    Address = 11,
    Code = 12,
    Count = 13
};
}

using ReadoutRow = std::array<QString, rcol::Count>;

inline const QString kNotRead = QStringLiteral("-.-");
inline const QString kMarkOut = QStringLiteral("√");
inline const QString kMarkNot = QStringLiteral("×");

QStringList readoutHeaders();

// The four filter boxes: only modified parameters, study, factory-corrected, model-dependent.
struct MarkBoxes {
    bool onlyModified = true;
    bool study = true;
    bool factory = true;
    bool model = true;
};

// The mark a row gets from the boxes (unchanged for kinds the boxes do not govern).
QString markFor(const ReadoutRow& row, const MarkBoxes& boxes);
// The value differs from the default.
inline bool isModified(const ReadoutRow& row) {
    return row[rcol::Value] != row[rcol::Default];
}
// Shown in red: modified, read, and a default that is a plain number (no letters past "H").
bool shownModified(const ReadoutRow& row);
// A double-click on the mark: "√" becomes "×", anything else "√".
QString toggledMark(const QString& mark);
// A hand-typed value is taken when non-empty and made of "-", ".", "/" and digits only.
bool handValueAccepted(const QString& text);

struct ReadoutFill {
    std::vector<ReadoutRow> rows;
    int factory = 0; // property 2-3
    int study = 0;   // 4-7
    int model = 0;   // 8-15
    int read = 0;    // rows that already had a value
};
// One row per value-list entry with property below 16 and a function number, marked when read.
ReadoutFill readoutRows(Device& dev, const MarkBoxes& boxes);

// The value-list position to read next: the first never read, else the oldest (earliest among
// equals); -1 when there is none.
int nextReadIndex(const Device& dev);
struct ReadoutRequest {
    uint16_t address = 0;
    int count = 0;
    bool operator==(const ReadoutRequest&) const = default;
};
// The read of this tick, or none (nothing to read, or the oldest value is younger than 10
// seconds of the link's seconds counter now).
std::optional<ReadoutRequest> readoutRequest(Device& dev, int maxLen, uint16_t now);

// The row of a register address (rows in ascending address order), or -1.
int findReadoutRow(const std::vector<ReadoutRow>& rows, uint16_t addr);
// Takes a read reply at address of count registers: the rows from the answered one on take
// their values and marks until one is not read. Returns the rows changed.
std::vector<int> applyReadoutReply(Device& dev, std::vector<ReadoutRow>& rows, uint16_t address, int count,
                                   const MarkBoxes& boxes);
// The read counter after a reply of count registers; gridRows counts the header row too.
int readCounterAfter(int counter, int count, int gridRows);

// Workbook export: the sheet's first data row and the cells of the marked rows by the layout
// word (low 16 bits the column mask, all columns for 0 and 1; bits 16-23 the first row, 4 for 0).
int firstSheetRow(uint32_t layoutWord);
std::vector<QStringList> workbookCells(const std::vector<ReadoutRow>& rows, uint32_t layoutWord);
// Rows whose name cannot be a key of the text file (empty, spaces around, a line break after
// its first character): the 1-based number of the first such marked row, or 0.
int firstBadName(const std::vector<ReadoutRow>& rows);
// Text export: the Record entries of the marked rows, top to bottom.
std::vector<TextExportEntry> textEntries(const std::vector<ReadoutRow>& rows);
