/*
 * Builds the table of a parameter batch from a workbook sheet, walks through it to read or write
 * the drive, and enters the replies. batchRowsFromSheet fills the rows, checking them against the
 * drive when there is one. BatchPass then hands out one step per call, and applyBatchReply puts an
 * answer into the rows, which decides what later steps skip. A row holds the file's raw value in
 * fileValue, negative when there is none, and the drive's in driveValue, empty when unknown;
 * comparing the two is how a change is recognised.
 */
#include "BatchRows.h"
#include "RowSearch.h"
#include <QCoreApplication>

#include "Device.h"
#include "ParamTextFile.h"

#include <cmath>

namespace {

constexpr int kSheetFirstRow = 4;
constexpr int kColA = 1;
constexpr int kColB = 2;
constexpr int kColC = 3;
constexpr int kColD = 4;
constexpr int kColJ = 10;

int codeAt(Device& dev, uint16_t addr) {
    const uint16_t pos = dev.indexOfAddress(addr);
    return pos == kNotFound ? -1 : dev.values[pos].formatCode;
}

// Refuses an empty cell, a text that is no decimal number and anything above 65535, and leaves
// *addr alone then.
bool addressOf(const BatchRow& row, uint16_t* addr) {
    bool ok = false;
    const uint v = row.cells[bcol::Address].toUInt(&ok);
    if (!ok || v > 0xFFFF) return false;
    *addr = uint16_t(v);
    return true;
}

// Compares the bytes from up to but not including to. A buffer shorter than to counts as
// different, so a truncated reply cannot match.
bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b, size_t from, size_t to) {
    if (a.size() < to || b.size() < to) return false;
    for (size_t i = from; i < to; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// pos has to be the valid position of addr. A filled Value cell also takes the row out of a read
// pass, because readStep skips such rows. The file's value is written out anew from its raw
// number, in the drive's format.
void takeDriveValues(BatchRow& row, Device& dev, uint16_t addr, uint16_t pos) {
    const RegisterValue& rec = dev.values[pos];
    row.cells[bcol::FunctionNumber] = rec.functionNumber;
    row.cells[bcol::Value] = dev.valueText(pos, QString(), false);
    row.cells[bcol::Default] = dev.valueText(pos, QStringLiteral("-.-"), true);
    row.cells[bcol::Max] = rec.maxText;
    row.cells[bcol::Min] = rec.minText;
    row.driveValue = driveRegisterValue(dev, addr, row.cells[bcol::Command] == QLatin1String("10"));
    if (row.fileValue >= 0) row.cells[bcol::WriteValue] = fileValueText(row, dev);
}

} // namespace

QStringList batchHeaders() {
    return {QCoreApplication::translate("BatchRows", "F.Code"),
            QCoreApplication::translate("BatchRows", "Name"),
            QCoreApplication::translate("BatchRows", "Command"),
            QCoreApplication::translate("BatchRows", "write"),
            QCoreApplication::translate("BatchRows", "Value"),
            QCoreApplication::translate("BatchRows", "Default"),
            QCoreApplication::translate("BatchRows", "State▼"),
            QCoreApplication::translate("BatchRows", "Max"),
            QCoreApplication::translate("BatchRows", "Min"),
            QCoreApplication::translate("BatchRows", "Address")};
}

ParamFileKind paramFileKind(const QString& fileName) {
    if (fileName.contains(QLatin1String(".txt"))) return ParamFileKind::Text;
    if (fileName.contains(QLatin1String(".xls")) || fileName.contains(QLatin1String(".bin")))
        return ParamFileKind::Workbook;
    return ParamFileKind::Illegal;
}

bool isWritable(const BatchRow& row) {
    const QString& command = row.cells[bcol::Command];
    return row.fileValue >= 0 && !row.cells[bcol::Address].isEmpty() &&
           (command == QLatin1String("06") || command == QLatin1String("10"));
}

bool fitsItsRegisters(const BatchRow& row) {
    const bool wide = row.cells[bcol::Command] == QLatin1String("10");
    // 70000 fits a command 10 row with its two registers but not a command 06 row, whose limit is
    // 65535.
    return row.fileValue >= 0 && row.fileValue <= (wide ? int64_t(0xFFFFFFFF) : int64_t(0xFFFF));
}

// Gives -1 for an empty table and as soon as a row lacks its address, whatever was counted before.
// A drive value that is not known counts as a change.
int countChanges(const std::vector<BatchRow>& rows) {
    if (rows.empty()) return -1;
    int n = 0;
    for (const BatchRow& row : rows) {
        if (row.cells[bcol::Address].isEmpty()) return -1;
        if (isWritable(row) && (!row.driveValue || *row.driveValue != row.fileValue)) ++n;
    }
    return n;
}

// Uses the same test as countChanges. Past maxLines, rows are only counted: 12 changes with
// maxLines 10 give ten lines and one that says 2 more.
QStringList changeList(const std::vector<BatchRow>& rows, int maxLines) {
    QStringList lines;
    int more = 0;
    for (const BatchRow& row : rows) {
        if (!isWritable(row) || (row.driveValue && *row.driveValue == row.fileValue)) continue;
        if (lines.size() >= maxLines) {
            ++more;
            continue;
        }
        const QString& now = row.cells[bcol::Value];
        lines << QStringLiteral("%1 %2: %3 → %4")
                     .arg(row.cells[bcol::FunctionNumber], row.cells[bcol::Name],
                          now.isEmpty() ? QStringLiteral("?") : now, row.cells[bcol::WriteValue])
                     .trimmed();
    }
    if (more > 0) lines << (QCoreApplication::translate("BatchRows", "… and %1 more").arg(more));
    return lines;
}

namespace {

// Why a workbook row is not written to dev, or empty. code: dev's decimal-places code at the
// row's address, -1 when dev has no parameter there.
QString sheetRowProblem(const BatchRow& row, Device& dev, uint16_t addr, int code) {
    // Has to come first: without a parameter there, the index used below would be kNotFound.
    if (code < 0)
        return QCoreApplication::translate("BatchRows", "address %1 is no parameter of this drive").arg(addr);
    const QString ours = dev.values[dev.indexOfAddress(addr)].functionNumber.trimmed();
    const QString& theirs = row.cells[bcol::FunctionNumber];
    if (!theirs.trimmed().isEmpty() && !ours.isEmpty() &&
        theirs.trimmed().compare(ours, Qt::CaseInsensitive) != 0)
        return QCoreApplication::translate("BatchRows", "address %1 is %2 on this drive, not %3")
            .arg(addr)
            .arg(ours, theirs);
    if (isBitsCode(code) || isHexCode(code)) return QString();
    const QString text = row.cells[bcol::WriteValue].trimmed();
    // 50.25 has 5 characters and its point at 2, so it shows 5 - 2 - 1 = 2 decimals and is refused
    // for a parameter with one.
    const qsizetype point = text.indexOf(u'.');
    const qsizetype shown = point < 0 ? 0 : text.size() - point - 1;
    if (shown > shownDecimals(code))
        return QCoreApplication::translate("BatchRows", "%1 has more decimals than the parameter (%2)")
            .arg(text)
            .arg(shownDecimals(code));
    return QString();
}

} // namespace

std::vector<BatchRow> batchRowsFromSheet(const SheetText& sheet, Device* dev, QStringList* problems) {
    std::vector<BatchRow> rows;
    // The last used row holds a parameter too (the template's used range starts at row 1).
    const int last = sheet.firstUsedRow + sheet.usedRows - 1;
    for (int r = kSheetFirstRow; r <= last; ++r) {
        const QString name = sheet.cell(r, kColB);
        // The first row without a name ends the table, even when used rows follow.
        if (name.isEmpty()) break;
        BatchRow row;
        row.cells[bcol::FunctionNumber] = sheet.cell(r, kColA);
        row.cells[bcol::Name] = name;
        row.cells[bcol::WriteValue] = sheet.cell(r, kColC);
        row.cells[bcol::Address] = sheet.cell(r, kColJ).trimmed();
        row.cells[bcol::Default] = sheet.cell(r, kColD);
        row.cells[bcol::State] =
            row.cells[bcol::Default] == row.cells[bcol::WriteValue] ? kStateSkip : QString();
        uint16_t addr = 0;
        // Without a drive or a usable address the code stays 0 and the row is not checked.
        int code = 0;
        QString problem;
        if (dev && addressOf(row, &addr)) {
            const int found = codeAt(*dev, addr);
            code = std::max(0, found);
            problem = sheetRowProblem(row, *dev, addr, found);
        }
        row.cells[bcol::Command] = isFileWideCode(code) ? QStringLiteral("10") : QStringLiteral("06");
        // A refused row is kept in the table but is given no fileValue here, the number that
        // isWritable asks for.
        if (!problem.isEmpty()) {
            row.refused = true;
            if (problems)
                *problems << QCoreApplication::translate("BatchRows", "Row %1 (%2): %3; not written")
                                 .arg(r)
                                 .arg(name, problem);
        } else if (const auto v = registerValueOfText(row.cells[bcol::WriteValue], code)) {
            row.fileValue = *v;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int findBatchRow(const std::vector<BatchRow>& rows, uint16_t addr) {
    return findRowByAddress(rows, addr, [](const BatchRow& row) -> std::optional<int> {
        bool ok = false;
        const int at = row.cells[bcol::Address].toInt(&ok);
        if (!ok) return std::nullopt;
        return at;
    });
}

PassStep BatchPass::step(std::vector<BatchRow>& rows, Device& dev, int maxLen) {
    if (m_kind == Kind::Read) return readStep(rows, dev, maxLen);
    if (m_kind == Kind::Write) return writeStep(rows);
    return {};
}

// m_row only moves forward here: each call goes on behind the row handed out last. One read may
// fill many rows; if the one at 100 filled 100 to 109, the next call passes over them because
// their Value is set.
PassStep BatchPass::readStep(std::vector<BatchRow>& rows, Device& dev, int maxLen) {
    for (++m_row; m_row < int(rows.size()); ++m_row) {
        BatchRow& row = rows[size_t(m_row)];
        uint16_t addr = 0;
        if (!row.cells[bcol::Value].isEmpty() || !addressOf(row, &addr)) continue;
        const int len = dev.readRunLength(maxLen, addr);
        // The pass is not over here; the next call goes on with the following row.
        if (len == 0) return {PassStep::Nothing, m_row};
        row.cells[bcol::State] = kStateRead;
        return {PassStep::Read, m_row, 3, addr, uint16_t(len), 0};
    }
    m_kind = Kind::Idle;
    return {};
}

PassStep BatchPass::writeStep(std::vector<BatchRow>& rows) {
    for (++m_row; m_row < int(rows.size()); ++m_row) {
        BatchRow& row = rows[size_t(m_row)];
        uint16_t addr = 0;
        if (!isWritable(row) || !addressOf(row, &addr)) continue;
        if (row.driveValue && *row.driveValue == row.fileValue) continue;
        const bool wide = row.cells[bcol::Command] == QLatin1String("10");
        // Cut to 16 bits, 70000 would reach the drive as 4464.
        if (!fitsItsRegisters(row)) {
            // Does not fit its register(s): never cut to the low bits.
            row.cells[bcol::State] = kStateFail;
            return {PassStep::Refuse, m_row};
        }
        row.cells[bcol::State] = kStateWrite;
        return {PassStep::Write,        m_row, uint8_t(wide ? 16 : 6), addr, uint16_t(wide ? 2 : 1),
                uint32_t(row.fileValue)};
    }
    m_kind = Kind::Idle;
    return {};
}

// For a read, dev has to have stored the reply already: the values are taken from dev, not from
// the reply bytes. Returns the indexes of the updated rows, none for short frames, exception
// replies (bit 7 of the function) and addresses that are not in the table.
std::vector<int> applyBatchReply(std::vector<BatchRow>& rows, Device& dev, uint16_t address,
                                 std::span<const uint8_t> request, std::span<const uint8_t> reply) {
    std::vector<int> changed;
    if (request.size() < 6 || reply.size() < 5) return changed;
    const int found = findBatchRow(rows, address);
    if (found < 0 || (reply[1] & 0x80) != 0) return changed;
    if (reply[1] == 3) {
        // The low byte is enough, since Modbus allows at most 125 registers per read. Address 100
        // with quantity 5 covers rows up to 104; the sum is an int and does not wrap near 65535.
        const int quantity = request[5];
        for (int r = found; r < int(rows.size()); ++r) {
            uint16_t addr = 0;
            if (!addressOf(rows[size_t(r)], &addr) || addr >= address + quantity) break;
            const uint16_t pos = dev.indexOfAddress(addr);
            if (pos == kNotFound) continue;
            takeDriveValues(rows[size_t(r)], dev, addr, pos);
            changed.push_back(r);
        }
        return changed;
    }
    BatchRow& row = rows[size_t(found)];
    // A two-register write echoes its address and quantity; a single write echoes the request.
    const bool matches = request[1] == 16
                             ? sameBytes(request, reply, 1, 6)
                             : (sameBytes(request, reply, 4, 5) && sameBytes(request, reply, 6, 7));
    if (!matches)
        row.cells[bcol::State] = kStateFail;
    else if (dev.indexOfAddress(address) == kNotFound)
        row.cells[bcol::State] = kStateOver;
    else {
        // The drive now holds the file's value, so this row no longer counts as a change.
        row.cells[bcol::Value] = row.cells[bcol::WriteValue];
        row.driveValue = row.fileValue;
        row.cells[bcol::State] = kStateOk;
    }
    changed.push_back(found);
    return changed;
}

// Unknown when the address or a stored value is missing. With wide set, the low word is at addr
// and the high word in the next entry: 0x86A0 and 0x0001 give 100000. Without a next entry the
// high word is 0.
std::optional<int64_t> driveRegisterValue(Device& dev, uint16_t addr, bool wide) {
    const uint16_t pos = dev.indexOfAddress(addr);
    if (pos == kNotFound) return std::nullopt;
    const uint16_t low = dev.values[pos].raw;
    if (low == kNoValue) return std::nullopt;
    if (!wide) return low;
    const uint16_t high = size_t(pos) + 1 < dev.values.size() ? dev.values[size_t(pos) + 1].raw : 0;
    if (high == kNoValue) return std::nullopt;
    return int64_t((uint32_t(high) << 16) | low);
}

QString fileValueText(const BatchRow& row, Device& dev) {
    uint16_t addr = 0;
    if (row.fileValue < 0 || !addressOf(row, &addr)) return row.cells[bcol::WriteValue];
    return registerValueText(dev, addr, row.cells[bcol::Command] == QLatin1String("10"), row.fileValue);
}

QString registerValueText(Device& dev, uint16_t addr, bool wide, int64_t value) {
    // -1 would become 255 in the cast to uint8_t below, so an unknown address uses code 0.
    const int code = std::max(0, codeAt(dev, addr));
    if (wide) {
        // Two registers are shown as signed, so 0xFFFFFFFF gives -1. Codes 51 to 54 give 1 to 4
        // decimals: 12345 with code 52 gives 123.45.
        const auto v = int32_t(uint32_t(value));
        if (code >= 51 && code <= 54) return QString::number(v / std::pow(10.0, code - 50), 'f', code - 50);
        return QString::number(v);
    }
    if (value < 0 || value > 0xFFFF || value == kNoValue) return QString::number(value);
    return Device::formatValue(uint16_t(value), uint8_t(code));
}
