/*
 * Builds parameter grid rows from two sources, the device's value list or a database search, and
 * later refreshes their value cells. Each row carries its register address as text in the Address
 * column; reading, finding and updating rows all go through that cell, not through the row's
 * position. The finished cells are also what valueChanged judges, so it needs no device.
 */
#include "ParamListRows.h"
#include "RowSearch.h"
#include <QCoreApplication>

#include "Device.h"
#include "ParamDb.h"
#include "ParamValues.h"
#include "ReadPass.h"

#include <algorithm>

QStringList paramListHeaders() {
    return {QCoreApplication::translate("ParamListRows", "F.Code"),
            QCoreApplication::translate("ParamListRows", "ParametName"),
            QCoreApplication::translate("ParamListRows", "Value"),
            QCoreApplication::translate("ParamListRows", "Unit"),
            QCoreApplication::translate("ParamListRows", "Default"),
            QCoreApplication::translate("ParamListRows", "Max"),
            QCoreApplication::translate("ParamListRows", "Min"),
            QCoreApplication::translate("ParamListRows", "Property"),
            QCoreApplication::translate("ParamListRows", "ParametType")};
}

std::vector<ParamListRow> groupRows(const Device& dev, uint16_t base) {
    std::vector<ParamListRow> rows;
    // The value list must be in ascending address order: the loop starts at the first entry not
    // below base and stops at the first one past last.
    const auto first = firstAtOrAbove(dev.values.begin(), dev.values.end(), base);
    // Held as int, so a base near 0xFFFF does not wrap round.
    const int last = base + 99;
    for (auto it = first; it != dev.values.end() && it->address <= last; ++it) {
        if (it->functionNumber.isEmpty()) continue;
        // Position in dev.values, not in rows; the two drift apart once an entry without a
        // function number is skipped.
        const int pos = static_cast<int>(it - dev.values.begin());
        ParamListRow r;
        r[plcol::FunctionNumber] = it->functionNumber;
        r[plcol::Name] = it->name;
        r[plcol::Value] = dev.valueText(pos, QStringLiteral("-.-"), false);
        r[plcol::Unit] = it->unit;
        // The high word of a 32-bit parameter (the register after one with a 32-bit code) has
        // no default of its own: the 32-bit row shows it and is the one marked when it differs.
        const bool highWord = pos > 0 && dev.values[size_t(pos) - 1].address + 1 == it->address &&
                              isWideCode(dev.values[size_t(pos) - 1].formatCode);
        // The empty default of a high word also keeps valueChanged from marking that row.
        r[plcol::Default] = highWord ? QString() : dev.valueText(pos, QString(), true);
        r[plcol::Max] = it->maxText;
        r[plcol::Min] = it->minText;
        r[plcol::Access] = accessText(it->writeProperty);
        r[plcol::Kind] = propertyKindText(it->writeProperty);
        r[plcol::Code] = QString::number(it->formatCode);
        r[plcol::Address] = QString::number(it->address);
        rows.push_back(r);
    }
    return rows;
}

// No device is involved here: the Value cell stays empty until applyReadReply fills it, and the
// default is formatted directly from the row's number and display code.
std::vector<ParamListRow> searchRows(const QList<ParamRow>& found) {
    std::vector<ParamListRow> rows;
    rows.reserve(size_t(found.size()));
    for (const ParamRow& p : found) {
        ParamListRow r;
        r[plcol::FunctionNumber] = p.FunctNo.trimmed();
        r[plcol::Name] = p.Name.trimmed();
        r[plcol::Unit] = p.Unit.trimmed();
        r[plcol::Default] =
            Device::formatValue(static_cast<uint16_t>(p.Default1), static_cast<uint8_t>(p.DotPosition));
        r[plcol::Max] = p.MaxValue.trimmed();
        r[plcol::Min] = p.MinValue.trimmed();
        r[plcol::Access] = accessText(static_cast<uint16_t>(p.WriteProperty));
        r[plcol::Kind] = propertyKindText(static_cast<uint16_t>(p.WriteProperty));
        r[plcol::Code] = QString::number(p.DotPosition);
        r[plcol::Address] = QString::number(p.ID);
        rows.push_back(r);
    }
    return rows;
}

// The result has one element per row, in the same order, so an index is valid in both lists.
std::vector<int> rowAddresses(const std::vector<ParamListRow>& rows) {
    std::vector<int> out;
    out.reserve(rows.size());
    for (const ParamListRow& r : rows) {
        bool ok = false;
        const int a = r[plcol::Address].toInt(&ok);
        // toInt gives 0 for a text that is no number, so ok is needed to tell that from the real
        // address 0.
        out.push_back(ok && a >= 0 && a <= 0xFFFF ? a : kNoRowAddress);
    }
    return out;
}

int rowOfAddress(const std::vector<ParamListRow>& rows, uint16_t address) {
    return findRowByAddress(rows, address, [](const ParamListRow& row) -> std::optional<int> {
        return row[plcol::Address].toInt();
    });
}

// The texts come from dev, not from the reply itself, so the reply's registers must be stored in
// the device before this call.
std::vector<int> applyReadReply(Device& dev, std::vector<ParamListRow>& rows, uint16_t address, int count) {
    std::vector<int> changed;
    const int first = rowOfAddress(rows, address);
    if (first < 0) return changed;
    // Clamped to the rows present: with 8 rows, first 6 and count 5, the loop handles rows 6 and
    // 7.
    const int end = std::min(static_cast<int>(rows.size()), first + count);
    for (int i = first; i < end; ++i) {
        ParamListRow& r = rows[size_t(i)];
        const auto addr = static_cast<uint16_t>(r[plcol::Address].toInt());
        const uint16_t pos = dev.indexOfAddress(addr);
        // The position must be tested against kNotFound before it is used as an index.
        if (pos == kNotFound || dev.values[pos].raw == kNoValue) break;
        // A 32-bit value takes its high word from the next register, as the group showed it.
        const QString text = dev.valueText(pos, QStringLiteral("-.-"), false);
        if (text != r[plcol::Value]) {
            r[plcol::Value] = text;
            changed.push_back(i);
        }
    }
    return changed;
}

// Compares the shown texts, not the numbers, so value and default have to be formatted alike:
// "5.0" and "5.00" count as different.
bool valueChanged(const ParamListRow& row) {
    return row[plcol::Value] != row[plcol::Default] && row[plcol::Value] != QLatin1String("-.-") &&
           !row[plcol::Default].isEmpty() && row[plcol::Kind].isEmpty();
}

QString groupKeyOf(const QString& item) {
    return item.left(2);
}
