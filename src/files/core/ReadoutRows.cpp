/*
 * Builds the rows of the parameter readout from a device, plans the reads, and turns marked rows
 * into workbook cells and text file entries. readoutRows makes the rows; readoutRequest then picks
 * the registers to read next, and applyReadoutReply copies the values the device holds after a
 * reply into the rows. Cells are text, and the exports work from them, not from the device. The
 * mark cell decides which rows are exported; markFor works it out from the row's kind and the
 * check boxes.
 */
#include "ReadoutRows.h"
#include "RowSearch.h"
#include <QCoreApplication>

#include "ParamTextFile.h"

#include "Device.h"

#include <algorithm>

namespace {

const QString kKindModelZh = QStringLiteral("机型确定");
const QString kKindFactoryZh = QStringLiteral("出厂校正");
const QString kKindStudyZh = QStringLiteral("学习参数");

bool rowAddress(const ReadoutRow& row, uint16_t* addr) {
    bool ok = false;
    const uint v = row[rcol::Address].toUInt(&ok);
    if (!ok || v > 0xFFFF) return false;
    *addr = uint16_t(v);
    return true;
}

} // namespace

QStringList readoutHeaders() {
    return {QCoreApplication::translate("ReadoutRows", "Rec"),
            QCoreApplication::translate("ReadoutRows", "F.Code"),
            QCoreApplication::translate("ReadoutRows", "ParameterName"),
            QCoreApplication::translate("ReadoutRows", "Value▼"),
            QCoreApplication::translate("ReadoutRows", "Default"),
            QCoreApplication::translate("ReadoutRows", "Unit"),
            QCoreApplication::translate("ReadoutRows", "Max value"),
            QCoreApplication::translate("ReadoutRows", "Min value"),
            QCoreApplication::translate("ReadoutRows", "Property"),
            QCoreApplication::translate("ReadoutRows", "ParametType"),
            QCoreApplication::translate("ReadoutRows", "output▼"),
            QCoreApplication::translate("ReadoutRows", "address")};
}

// A row with no kind goes by onlyModified alone. For the three known kinds the matching box
// decides first: off gives kMarkNot even for a modified row; on gives kMarkOut for a modified row,
// and for an unmodified one only without onlyModified. Any other kind keeps its mark.
QString markFor(const ReadoutRow& row, const MarkBoxes& boxes) {
    const QString& kind = row[rcol::Kind];
    if (kind.isEmpty()) {
        if (!boxes.onlyModified) return kMarkOut;
        return isModified(row) ? kMarkOut : kMarkNot;
    }
    bool governing = false;
    if (kind == kKindModelZh || kind == QLatin1String("model dependent"))
        governing = boxes.model;
    else if (kind == kKindFactoryZh || kind == QLatin1String("factory corrected"))
        governing = boxes.factory;
    else if (kind == kKindStudyZh || kind == QLatin1String("study param"))
        governing = boxes.study;
    else
        return row[rcol::Mark];
    if (!governing) return kMarkNot;
    if (isModified(row)) return kMarkOut;
    return boxes.onlyModified ? kMarkNot : kMarkOut;
}

bool shownModified(const ReadoutRow& row) {
    if (!isModified(row) || row[rcol::Value] == kNotRead) return false;
    const QString& def = row[rcol::Default];
    // 72 is "H", so a hex default such as "H.00FF" passes, while a default with a later letter or
    // a Chinese character keeps the row from being shown as modified.
    return std::none_of(def.begin(), def.end(), [](QChar c) { return c.unicode() > 72; });
}

QString toggledMark(const QString& mark) {
    return mark == kMarkOut ? kMarkNot : kMarkOut;
}

bool handValueAccepted(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/') ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

ReadoutFill readoutRows(Device& dev, const MarkBoxes& boxes) {
    ReadoutFill fill;
    for (size_t i = 0; i < dev.values.size(); ++i) {
        const RegisterValue& rec = dev.values[i];
        // Records skipped here get no row, so a row's index is not the record's index in
        // dev.values; the way back is through the address.
        if (rec.writeProperty >= 16 || rec.functionNumber.isEmpty()) continue;
        ReadoutRow row;
        row[rcol::Rec] = QString::number(fill.rows.size() + 1);
        row[rcol::FunctionNumber] = rec.functionNumber;
        row[rcol::Name] = rec.name;
        row[rcol::Value] = dev.valueText(int(i), kNotRead, false);
        row[rcol::Default] = dev.valueText(int(i), kNotRead, true);
        row[rcol::Unit] = rec.unit;
        row[rcol::Max] = rec.maxText;
        row[rcol::Min] = rec.minText;
        row[rcol::Access] = accessText(rec.writeProperty);
        row[rcol::Kind] = propertyKindText(rec.writeProperty);
        row[rcol::Address] = QString::number(rec.address);
        row[rcol::Code] = QString::number(rec.formatCode);
        if (row[rcol::Value] != kNotRead) {
            ++fill.read;
            // Comes after the other cells because markFor reads the kind. An unread row's mark
            // stays empty until applyReadoutReply fills it.
            row[rcol::Mark] = markFor(row, boxes);
        }
        if (rec.writeProperty >= 2 && rec.writeProperty <= 3) ++fill.factory;
        if (rec.writeProperty >= 4 && rec.writeProperty <= 7) ++fill.study;
        // Properties of 16 and above were skipped at the top, so this counts 8 to 15. The three
        // counts include unread rows.
        if (rec.writeProperty >= 8) ++fill.model;
        fill.rows.push_back(std::move(row));
    }
    return fill;
}

int nextReadIndex(const Device& dev) {
    int best = -1;
    // Stamps from 0xFFFD up are never below this start value; if no record has a lower one, the
    // result is -1.
    uint16_t bestStamp = 0xFFFD;
    for (size_t i = 0; i < dev.values.size(); ++i) {
        const RegisterValue& rec = dev.values[i];
        if (rec.writeProperty >= 16) continue;
        // Stamp 0 wins at once, in list order. Otherwise the lowest stamp is taken, the first one
        // among equals.
        if (rec.stamp == 0) return int(i);
        if (rec.stamp < bestStamp) {
            bestStamp = rec.stamp;
            best = int(i);
        }
    }
    return best;
}

std::optional<ReadoutRequest> readoutRequest(Device& dev, int maxLen, uint16_t now) {
    const int index = nextReadIndex(dev);
    if (index < 0) return std::nullopt;
    const RegisterValue& rec = dev.values[size_t(index)];
    const uint16_t address = rec.address;
    const uint16_t stamp = rec.stamp;
    const int count = dev.readRunLength(maxLen, address);
    if (count == 0) return std::nullopt;
    // The cast lets the difference wrap with the 16-bit counter: now 3 and stamp 65530 give 9,
    // which is still too soon.
    if (uint16_t(now - stamp) < 10) return std::nullopt;
    return ReadoutRequest{address, count};
}

int findReadoutRow(const std::vector<ReadoutRow>& rows, uint16_t addr) {
    return findRowByAddress(rows, addr, [](const ReadoutRow& row) -> std::optional<int> {
        uint16_t at = 0;
        if (!rowAddress(row, &at)) return std::nullopt;
        return at;
    });
}

// The reply's values must already be stored in dev; only its address and count come in here. Up to
// count rows are refreshed from the one with that address, ending early at a row with no known
// value. Returns the indices of the refreshed rows.
std::vector<int> applyReadoutReply(Device& dev, std::vector<ReadoutRow>& rows, uint16_t address, int count,
                                   const MarkBoxes& boxes) {
    std::vector<int> changed;
    const int found = findReadoutRow(rows, address);
    if (found < 0) return changed;
    for (int r = found; r < found + count && r < int(rows.size()); ++r) {
        ReadoutRow& row = rows[size_t(r)];
        uint16_t addr = 0;
        if (!rowAddress(row, &addr)) break;
        const uint16_t pos = dev.indexOfAddress(addr);
        if (pos == kNotFound || dev.values[pos].raw == kNoValue) break;
        row[rcol::Value] = dev.valueText(pos, kNotRead, false);
        row[rcol::Mark] = markFor(row, boxes);
        changed.push_back(r);
    }
    return changed;
}

int readCounterAfter(int counter, int count, int gridRows) {
    const int sum = counter + count;
    // With 100 rows, 90 + 5 gives 95, while 95 + 10 passes the end and gives 99.
    return sum > gridRows ? gridRows - 1 : sum;
}

int firstSheetRow(uint32_t layoutWord) {
    // Bits 16 to 23 hold the row, and 0 there stands for row 4: 0x00050006 gives 5.
    const int r = int((layoutWord >> 16) & 0xFF);
    return r == 0 ? 4 : r;
}

std::vector<QStringList> workbookCells(const std::vector<ReadoutRow>& rows, uint32_t layoutWord) {
    const uint32_t mask = layoutWord & 0xFFFF;
    std::vector<QStringList> out;
    for (const ReadoutRow& row : rows) {
        if (row[rcol::Mark] != kMarkOut) continue;
        QStringList cells;
        // A mask of 0 or 1 takes all columns. 0x0006 takes columns 1 and 2, which end up side by
        // side, since a column left out leaves no gap.
        for (int c = 0; c < rcol::Count; ++c)
            if (mask <= 1 || (mask & (1U << c)) != 0) cells << row[size_t(c)];
        out.push_back(cells);
    }
    return out;
}

// Counts from 1, as the Rec column does, so that 0 can mean no bad name. Unmarked rows are passed
// over, as textEntries leaves them out.
int firstBadName(const std::vector<ReadoutRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i][rcol::Mark] != kMarkOut) continue;
        const QString& name = rows[i][rcol::Name];
        const QString rest = name.mid(1);
        if (name.isEmpty() || name.startsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char(' ')) ||
            rest.contains(QLatin1Char('\r')) || rest.contains(QLatin1Char('\n')))
            return int(i) + 1;
    }
    return 0;
}

std::vector<TextExportEntry> textEntries(const std::vector<ReadoutRow>& rows) {
    std::vector<TextExportEntry> entries;
    for (const ReadoutRow& r : rows) {
        if (r[rcol::Mark] != kMarkOut) continue;
        // The command is built from the shown text, so the value cell must keep its decimals and
        // the code cell must belong to the same parameter.
        entries.push_back(
            {r[rcol::Name], writeCommand(r[rcol::Value], static_cast<uint16_t>(r[rcol::Address].toUInt()),
                                         r[rcol::Code].toInt())});
    }
    return entries;
}
