#pragma once
// The rows of the batch write window and the rules of its passes: reading the drive's values
// beside the file's, counting what differs, writing one parameter per tick and checking each
// write reply.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

class Device;

namespace bcol {
enum : uint8_t {
    FunctionNumber = 0,
    Name = 1,
    Command = 2,
    WriteValue = 3,
    Value = 4,
    Default = 5,
    State = 6,
    Max = 7,
    Min = 8,
    Address = 9,
    Count = 10
};
}

struct BatchRow {
    std::array<QString, bcol::Count> cells;
    // The register value to write (both words for "10"); -1: never written.
    int64_t fileValue = -1;
    // The drive's register value as last read or written; none before.
    std::optional<int64_t> driveValue;
    // Reported when the file was loaded and never written (a workbook row that does not fit
    // the drive).
    bool refused = false;
};

QStringList batchHeaders();

// The kind of a parameter file by its name (without folder), by substring and with case:
// ".txt" a text file, else ".xls" (also ".xlsx") or ".bin" a workbook.
enum class ParamFileKind { Illegal, Text, Workbook };
ParamFileKind paramFileKind(const QString& fileName);

// The state texts of column 6.
inline const QString kStateRead = QStringLiteral("read");
inline const QString kStateWrite = QStringLiteral("write");
inline const QString kStateOk = QStringLiteral("OK");
inline const QString kStateOver = QStringLiteral("over");
inline const QString kStateFail = QStringLiteral("Fail");
inline const QString kStateSkip = QStringLiteral("×");

bool isWritable(const BatchRow& row);
// The row's file value fits the register(s) it is written to (16 bits, 32 for "10"): a value
// that does not is refused, never cut to its low bits.
bool fitsItsRegisters(const BatchRow& row);
// Rows to write: -1 when a row has no address, else the writable rows whose file value differs
// from the drive's (or whose drive value is unknown).
int countChanges(const std::vector<BatchRow>& rows);
// The rows countChanges counts, one line each: "function number name: drive value → file value"
// ("?" for a value not read); at most maxLines, then how many more.
QStringList changeList(const std::vector<BatchRow>& rows, int maxLines = 20);

// A worksheet as the loader sees it: text cells, 1-based rows and columns.
struct SheetText {
    int usedRows = 0;
    int firstUsedRow = 1;
    std::map<std::pair<int, int>, QString> cells;
    QString cell(int row, int col) const {
        const auto it = cells.find({row, col});
        return it == cells.end() ? QString() : it->second;
    }
};
// Sheet rows from 4 to the last used row (stopping at the first empty column B) into batch
// rows: A function number, B name, C value, D default, J address; "06" (or "10" for a 32-bit
// parameter of dev), "×" when the default equals the value.
// A workbook names no model, so each row is checked against dev's own record: a value is
// never written (and the reason goes to problems) when its address is no parameter of dev,
// when dev has another function number there, or when the value shows more decimals than
// the parameter has (a set from another model would otherwise be written scaled wrongly).
std::vector<BatchRow> batchRowsFromSheet(const SheetText& sheet, Device* dev,
                                         QStringList* problems = nullptr);

// One tick of a pass.
struct PassStep {
    enum Kind { Done, Nothing, Read, Write, Refuse } kind = Done;
    int row = -1;         // row reached (0-based), -1 when done
    uint8_t function = 0; // 3, 6 or 16
    uint16_t address = 0;
    uint16_t count = 0; // registers to read
    uint32_t value = 0; // value to write (both words for function 16)
};

class BatchPass {
public:
    enum class Kind { Idle, Read, Write };
    void start(Kind kind) {
        m_kind = kind;
        m_row = -1;
    }
    void stop() { m_kind = Kind::Idle; }
    Kind kind() const { return m_kind; }
    bool running() const { return m_kind != Kind::Idle; }
    int row() const { return m_row; }
    // Advances over rows and says what this tick does; Done ends the pass. A Read or Write step
    // has already marked its row "read"/"write", a Refuse step "Fail" (a value too large for
    // its registers).
    PassStep step(std::vector<BatchRow>& rows, Device& dev, int maxLen);

private:
    PassStep readStep(std::vector<BatchRow>& rows, Device& dev, int maxLen);
    PassStep writeStep(std::vector<BatchRow>& rows);
    Kind m_kind = Kind::Idle;
    int m_row = -1;
};

// The row whose address is addr (rows in ascending address order), or -1.
int findBatchRow(const std::vector<BatchRow>& rows, uint16_t addr);

// Takes a reply to the batch window's request; returns the rows that changed.
std::vector<int> applyBatchReply(std::vector<BatchRow>& rows, Device& dev, uint16_t address,
                                 std::span<const uint8_t> request, std::span<const uint8_t> reply);

// The drive's register value at addr from the value list (both words when wide), or none
// while not read.
std::optional<int64_t> driveRegisterValue(Device& dev, uint16_t addr, bool wide);
// The file value as the device shows it (decimals of the parameter at that address).
QString fileValueText(const BatchRow& row, Device& dev);
// A register value as the device shows the parameter at addr (wide: both words, the low one at
// addr); a plain number where dev has no parameter there.
QString registerValueText(Device& dev, uint16_t addr, bool wide, int64_t value);
