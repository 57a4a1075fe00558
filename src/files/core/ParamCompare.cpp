/*
 * Compares two sets of parameter values, each from a drive, the model's defaults or a parameter
 * file, register by register. Each source becomes a side with entries keyed by address. A drive
 * side starts without values: registersToRead says what to fetch, and takeReadReply fills in the
 * entries as replies arrive. compareSides then pairs the entries into rows marked same, different
 * or unknown, using the model for names and number formats. The filter, the summary, the batch
 * rows and the text export all work from those rows, so they need a new comparison after further
 * replies.
 */
#include "ParamCompare.h"
#include <QCoreApplication>

#include "Device.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

bool isReadOnlyProperty(uint16_t pro) {
    return pro >= kProMonitor;
}

// The registers both sides are compared on (see the header).
std::set<uint16_t> comparedAddresses(const ParamSide& left, const ParamSide& right) {
    // When exactly one side is a file, its addresses alone decide the rows: a file of 10
    // parameters against a whole drive gives 10 rows, not hundreds marked one-sided. Two files, or
    // two sides that are no files, are compared on the union of their addresses.
    const bool leftFile = left.kind == ParamSide::Kind::File;
    const bool rightFile = right.kind == ParamSide::Kind::File;
    std::set<uint16_t> out;
    if (leftFile != rightFile) {
        for (const auto& entry : (leftFile ? left : right).entries)
            out.insert(entry.first);
        return out;
    }
    for (const ParamSide* side : {&left, &right})
        for (const auto& entry : side->entries)
            out.insert(entry.first);
    return out;
}

// Rebuilds the entry values from the raw words read so far. It goes over all entries, not just the
// newly read ones, so a 32-bit value whose words came in two replies is completed by the second.
void refreshDriveValues(ParamSide& side) {
    for (auto& [address, entry] : side.entries) {
        const auto low = side.words.find(address);
        if (low == side.words.end()) continue;
        if (!entry.wide) {
            entry.value = low->second;
            continue;
        }
        // The low word is at the parameter's address and the high word at the next: low 1 and high
        // 2 give 2 * 65536 + 1 = 131073. While the high word is missing the entry keeps its
        // earlier state, so half a value is never compared.
        const auto high = side.words.find(uint16_t(address + 1));
        if (high != side.words.end()) entry.value = int64_t((uint32_t(high->second) << 16) | low->second);
    }
}

// An empty text means the side lacks the parameter, "?" that it has it but the value is not known.
QString sideText(const ParamSide::Entry* entry, Device& model, uint16_t address, bool wide) {
    if (!entry) return {};
    if (!entry->value) return QStringLiteral("?");
    return registerValueText(model, address, wide, *entry->value);
}

} // namespace

// Leaves out records without a function number and those whose write property is 16 or more
// without being read-only. pos must be a valid index into dev.values.
bool isComparedParameter(const Device& dev, size_t pos) {
    const RegisterValue& rec = dev.values[pos];
    if (rec.functionNumber.isEmpty() || (rec.writeProperty >= 16 && !isReadOnlyProperty(rec.writeProperty)))
        return false;
    // The record right after a 32-bit parameter, at the next address, is that parameter's high
    // word and is not compared on its own. The first record has none before it to check.
    if (pos == 0) return true;
    const RegisterValue& before = dev.values[pos - 1];
    return !(isFileWideCode(before.formatCode) && before.address + 1 == rec.address);
}

ParamSide driveSide(const Device& dev, const QString& label) {
    ParamSide side;
    side.kind = ParamSide::Kind::Drive;
    side.label = label;
    // The entries get their width but no value yet; they stay unknown until takeReadReply delivers
    // the words.
    for (size_t i = 0; i < dev.values.size(); ++i)
        if (isComparedParameter(dev, i))
            side.entries[dev.values[i].address].wide = isFileWideCode(dev.values[i].formatCode);
    return side;
}

ParamSide defaultsSide(const Device& dev, const QString& label) {
    ParamSide side;
    side.kind = ParamSide::Kind::Defaults;
    side.label = label;
    for (size_t i = 0; i < dev.values.size(); ++i) {
        const RegisterValue& rec = dev.values[i];
        // Read-only parameters get no entry here, since a monitored value has no default worth
        // comparing.
        if (!isComparedParameter(dev, i) || isReadOnlyProperty(rec.writeProperty)) continue;
        ParamSide::Entry entry;
        entry.wide = isFileWideCode(rec.formatCode);
        int64_t value = rec.defaultRaw;
        // The high word's default is the next record's, as the device shows a 32-bit default.
        if (entry.wide && i + 1 < dev.values.size() && dev.values[i + 1].address == rec.address + 1)
            value |= int64_t(dev.values[i + 1].defaultRaw) << 16;
        // For a 32-bit parameter both words are in by now: a low default of 34464 and a next
        // record of 1 give 65536 + 34464 = 100000.
        entry.value = value;
        side.entries[rec.address] = entry;
    }
    return side;
}

ParamSide fileSide(const std::vector<BatchRow>& rows, const QString& label) {
    ParamSide side;
    side.kind = ParamSide::Kind::File;
    side.label = label;
    for (const BatchRow& row : rows) {
        bool ok = false;
        const uint address = row.cells[bcol::Address].toUInt(&ok);
        // A row without a usable decimal address of at most 16 bits cannot be matched to a
        // register and is left out.
        if (!ok || address > 0xFFFF) continue;
        ParamSide::Entry entry;
        entry.wide = row.cells[bcol::Command] == QLatin1String("10");
        // A row that is not writable still gets an entry, but without a value, so it shows as
        // unknown instead of vanishing from the comparison.
        if (isWritable(row)) entry.value = row.fileValue;
        entry.name = row.cells[bcol::Name];
        // emplace keeps the entry already there, so the first of several rows with the same
        // address counts.
        side.entries.emplace(uint16_t(address), entry);
    }
    // A file exported from the readout names a 32-bit parameter's high word again as a parameter
    // of its own; the "10" entry before it holds that word already.
    for (auto it = side.entries.begin(); it != side.entries.end();) {
        const auto before = it == side.entries.begin() ? side.entries.end() : std::prev(it);
        const bool covered =
            before != side.entries.end() && before->second.wide && before->first + 1 == it->first;
        // With a "10" entry at 100, the entry at 101 is removed and the one at 102 stays. The
        // check looks at the nearest entry still present, so an entry already removed cannot cover
        // the next one, even if it was marked as 32-bit itself.
        it = covered ? side.entries.erase(it) : std::next(it);
    }
    return side;
}

// Gives the registers of side that a comparison with other needs, ascending and without repeats,
// so neighbouring ones can be read together. A 32-bit parameter adds its second register.
// Addresses side has no entry for are not read.
std::vector<int> registersToRead(const ParamSide& side, const ParamSide& other) {
    std::set<int> registers;
    for (const uint16_t address : comparedAddresses(side, other)) {
        const auto it = side.entries.find(address);
        if (it == side.entries.end()) continue;
        registers.insert(address);
        if (it->second.wide) registers.insert(address + 1);
    }
    return {registers.begin(), registers.end()};
}

bool takeReadReply(ParamSide& side, uint16_t address, int count, std::span<const uint8_t> reply) {
    // A Modbus read reply holds the station, the function, the byte count and then the data, so 2
    // registers need at least 7 bytes and a count byte of 4. The length is tested first because
    // the later tests index into the reply. An exception reply carries another function code and
    // is refused; nothing is stored then.
    if (count <= 0 || reply.size() < 3 + 2 * size_t(count) || reply[1] != 3 || reply[2] != 2 * count)
        return false;
    for (int i = 0; i < count; ++i)
        side.words[uint16_t(address + i)] =
            uint16_t((reply[3 + 2 * size_t(i)] << 8) | reply[4 + 2 * size_t(i)]);
    refreshDriveValues(side);
    return true;
}

namespace {

// The row's names, unit and format: the model's parameter, or what the file calls it.
void describeRow(CompareRow& row, Device& model, const ParamSide::Entry& named) {
    const uint16_t pos = model.indexOfAddress(row.address);
    // For an address the model does not know, the width and name come from the entry. Unit, format
    // code and the read-only flag keep the row's initial values.
    if (pos == kNotFound) {
        row.functionNumber = model.functionNumber(row.address);
        row.name = named.name;
        row.wide = named.wide;
        return;
    }
    const RegisterValue& rec = model.values[pos];
    row.functionNumber = rec.functionNumber;
    row.name = rec.name;
    row.unit = rec.unit.trimmed();
    row.code = rec.formatCode;
    // For a known parameter the model's width decides, whatever the entry says, so both sides are
    // shown in the same format.
    row.wide = isFileWideCode(rec.formatCode);
    row.readOnly = isReadOnlyProperty(rec.writeProperty);
}

// Presence must already be set. It is tested before the values because a one-sided row also lacks
// a value but counts as a difference, not as unknown.
CompareMark markOf(const CompareRow& row) {
    if (row.presence != Presence::Both) return CompareMark::Differs;
    if (!row.left || !row.right) return CompareMark::Unknown;
    return *row.left == *row.right ? CompareMark::Same : CompareMark::Differs;
}

const ParamSide::Entry* entryAt(const ParamSide& side, uint16_t address) {
    const auto it = side.entries.find(address);
    return it == side.entries.end() ? nullptr : &it->second;
}

} // namespace

std::vector<CompareRow> compareSides(const ParamSide& left, const ParamSide& right, Device& model) {
    std::vector<CompareRow> rows;
    for (const uint16_t address : comparedAddresses(left, right)) {
        const ParamSide::Entry* le = entryAt(left, address);
        const ParamSide::Entry* re = entryAt(right, address);
        CompareRow row;
        row.address = address;
        // At least one of the two entries exists, since each address was taken from a side's
        // entries. This call must come before the texts below, which use the width it sets.
        describeRow(row, model, le ? *le : *re);
        row.left = le ? le->value : std::nullopt;
        row.right = re ? re->value : std::nullopt;
        row.leftText = sideText(le, model, address, row.wide);
        row.rightText = sideText(re, model, address, row.wide);
        row.presence = !le ? Presence::RightOnly : !re ? Presence::LeftOnly : Presence::Both;
        row.mark = markOf(row);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Unknown rows count as differences too: a value not yet read is not shown to be equal. Read-only
// rows never count.
bool isDifference(const CompareRow& row) {
    return !row.readOnly && (row.presence != Presence::Both || row.mark != CompareMark::Same);
}

bool shownUnder(const CompareRow& row, CompareFilter filter) {
    switch (filter) {
    case CompareFilter::All:
        return true;
    case CompareFilter::Different:
        return isDifference(row);
    // Both values have to be known and equal; an unknown row therefore appears under Different and
    // not here.
    case CompareFilter::Equal:
        return !row.readOnly && row.presence == Presence::Both && row.mark == CompareMark::Same;
    case CompareFilter::OneSide:
        return !row.readOnly && row.presence != Presence::Both;
    case CompareFilter::ReadOnly:
        return row.readOnly;
    }
    return true;
}

// Read-only rows are counted apart, and each other row lands in exactly one group, so compared
// equals oneSide + same + differs + unknown.
CompareSummary summarise(const std::vector<CompareRow>& rows) {
    CompareSummary s;
    for (const CompareRow& row : rows) {
        if (row.readOnly) {
            ++s.readOnly;
            continue;
        }
        ++s.compared;
        // One-sided rows carry the mark Differs as well, so presence has to be tested first to
        // keep them out of that count.
        if (row.presence != Presence::Both)
            ++s.oneSide;
        else if (row.mark == CompareMark::Same)
            ++s.same;
        else if (row.mark == CompareMark::Differs)
            ++s.differs;
        else
            ++s.unknown;
    }
    return s;
}

QString markText(const CompareRow& row) {
    if (row.presence != Presence::Both) return QStringLiteral("≠");
    switch (row.mark) {
    case CompareMark::Same:
        return QStringLiteral("=");
    case CompareMark::Differs:
        return QStringLiteral("≠");
    case CompareMark::Unknown:
        break;
    }
    return QStringLiteral("?");
}

// The context "ParamCompare" and the English source text together are the key into the translation
// files; changing either loses the existing translation.
QString presenceText(Presence presence) {
    switch (presence) {
    case Presence::LeftOnly:
        return QCoreApplication::translate("ParamCompare", "left only");
    case Presence::RightOnly:
        return QCoreApplication::translate("ParamCompare", "right only");
    case Presence::Both:
        break;
    }
    return QCoreApplication::translate("ParamCompare", "both");
}

QStringList compareHeaders() {
    return {QCoreApplication::translate("ParamCompare", "F.Code"),
            QCoreApplication::translate("ParamCompare", "Name"),
            QCoreApplication::translate("ParamCompare", "Left"),
            QCoreApplication::translate("ParamCompare", "Right"),
            QCoreApplication::translate("ParamCompare", "Unit"),
            QCoreApplication::translate("ParamCompare", "Diff"),
            QCoreApplication::translate("ParamCompare", "Side")};
}

// The texts stand in the same order as the cases of shownUnder.
QStringList filterTexts() {
    return {QCoreApplication::translate("ParamCompare", "All"),
            QCoreApplication::translate("ParamCompare", "Different"),
            QCoreApplication::translate("ParamCompare", "Equal"),
            QCoreApplication::translate("ParamCompare", "On one side only"),
            QCoreApplication::translate("ParamCompare", "Read-only")};
}

namespace {

// A difference both sides have whose left value is known and can be written.
bool writableDifference(const CompareRow& row) {
    // A row whose right value is still unknown passes as well, so it is written rather than
    // silently left out.
    return !row.readOnly && row.presence == Presence::Both && row.left && row.mark != CompareMark::Same;
}

} // namespace

// Makes rows that carry the left side's values for writing to the drive. driveValue stays empty,
// so the batch window treats the drive's value as unknown until it is read.
std::vector<BatchRow> batchRowsFromLeft(const std::vector<CompareRow>& rows, Device& dev) {
    std::vector<BatchRow> out;
    for (const CompareRow& row : rows) {
        if (!writableDifference(row)) continue;
        BatchRow b;
        b.cells[bcol::FunctionNumber] = row.functionNumber;
        b.cells[bcol::Name] = row.name;
        b.cells[bcol::Command] = row.wide ? QStringLiteral("10") : QStringLiteral("06");
        b.cells[bcol::Address] = QString::number(row.address);
        b.fileValue = *row.left;
        // fileValueText works from the row itself, so the address, the command and the value must
        // be filled in before this call.
        b.cells[bcol::WriteValue] = fileValueText(b, dev);
        out.push_back(std::move(b));
    }
    return out;
}

// Exports the left side's value for each difference. Unlike batchRowsFromLeft this includes
// parameters only the left side has; rows without a known left value have nothing to write and are
// skipped.
std::vector<TextExportEntry> differenceEntries(const std::vector<CompareRow>& rows) {
    std::vector<TextExportEntry> out;
    for (const CompareRow& row : rows) {
        if (!isDifference(row) || !row.left) continue;
        // A 32-bit value of a register the model does not know is written as one.
        const int code = row.wide && !isFileWideCode(row.code) ? 50 : row.code;
        // A parameter without a name is listed under its function number, so the entry's key is
        // not left blank for it.
        out.push_back({row.name.isEmpty() ? row.functionNumber : row.name,
                       writeCommand(row.leftText, row.address, code)});
    }
    return out;
}
