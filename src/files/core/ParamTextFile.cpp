/*
 * Turns value texts into write commands and back, and writes and loads the parameter text files
 * made of them. An export passes entries built with writeCommand to writeParamTextFile, which puts
 * them into an INI document and saves it; writeBackupFile builds its entries from raw drive values
 * and saves the same way. For a load, loadParamTextFile reads the file, and loadRecordLines checks
 * each line with lineProblem, decodes it with quirkHex and makes a batch row. A line that fails
 * becomes a message and the load goes on.
 */
#include "ParamTextFile.h"
#include <QCoreApplication>

#include <map>

#include "DataFolder.h"
#include "Device.h"
#include "IniText.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

const QString kRecord = QStringLiteral("Record");
const QString kSys = QStringLiteral("SYS");
// quirkHex reads these eight digits as -1, which loadRecordLines takes as no value, so such a row
// gets no fileValue.
const QString kMinusOne = QStringLiteral("FFFFFFFF");

QString hex(uint32_t value, int minDigits) {
    return QStringLiteral("%1").arg(value, minDigits, 16, QLatin1Char('0')).toUpper();
}

// Non-empty and made of "-", ".", "/" and digits only.
bool looksNumeric(const QString& text) {
    if (text.isEmpty()) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/') || c.isDigit();
    });
}

// The value text with every "." removed, as a decimal integer.
std::optional<qlonglong> integerOfText(const QString& text) {
    if (!looksNumeric(text)) return std::nullopt;
    QString digits = text;
    // Dropping the point scales the number by the decimals shown: "12.50" becomes 1250, but "12.5"
    // becomes 125, so the text must carry all decimals of its parameter.
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// "0101 1100 ..." as the number of its bits.
std::optional<qlonglong> bitsOfText(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    if (digits.isEmpty() || digits.size() > 16) return std::nullopt;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok, 2);
    if (!ok) return std::nullopt;
    return v;
}

// "H.1A2B", ".1A2B" or "1A2B" as the number of its hex digits.
std::optional<qlonglong> hexOfText(const QString& text) {
    QString digits = text;
    if (digits.startsWith(QLatin1Char('H'), Qt::CaseInsensitive)) digits.remove(0, 1);
    if (digits.startsWith(QLatin1Char('.'))) digits.remove(0, 1);
    if (digits.isEmpty() || digits.size() > 4) return std::nullopt;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok, 16);
    if (!ok) return std::nullopt;
    return v;
}

// Arithmetic on the character code, without a check. For 0-9, A-F and a-f both positions give the
// usual digit; the different limits matter only for other characters. A "." (46) gives -2, the
// source of the junk byte in quirkHex.
int hexCharValue(uint8_t k, bool second) {
    if (k < (second ? 59 : 58)) return k - 48;
    if (k < (second ? 76 : 72)) return k - 55;
    return k - 87;
}

bool isHexDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
    });
}

QString problemText(int line, const QString& textIn, const QString& why) {
    // A message names the line, it does not repeat a line of megabytes.
    constexpr qsizetype kShown = 60;
    const QString text = textIn.size() > kShown ? textIn.left(kShown) + QStringLiteral("…") : textIn;
    return QCoreApplication::translate("ParamTextFile", "Record line %1 \"%2\" was not loaded: %3")
        .arg(line)
        .arg(text, why);
}

// Why a Record line cannot be loaded, or empty.
QString lineProblem(const QString& line) {
    const qsizetype p = line.indexOf(QLatin1Char('='));
    if (p <= 0) return QCoreApplication::translate("ParamTextFile", "no name");
    const QString command = line.mid(p + 1, 2);
    if (command.size() < 2 || !isHexDigits(command))
        return QCoreApplication::translate("ParamTextFile", "no command");
    if (!isHexDigits(line.mid(p + 3, 4)) || line.mid(p + 3, 4).size() < 4)
        return QCoreApplication::translate("ParamTextFile", "the address is not 4 hex digits");
    if (command == QLatin1String("03")) return {};
    QString value = line.mid(p + 7, 8);
    // One leading point is allowed, since writeCommand keeps it for hex-shown values; a point
    // alone leaves nothing and is refused.
    if (value.startsWith(QLatin1Char('.'))) value.remove(0, 1);
    if (!isHexDigits(value))
        return QCoreApplication::translate("ParamTextFile", "the value is not hex digits");
    return {};
}

} // namespace

// The code selects how the text is read and how wide the value is. With a plain 16-bit code,
// "12.50" at address 258 gives 0102 for the address and 04E2 for 1250, so "06010204E2".
QString writeCommand(const QString& valueText, uint16_t address, int code) {
    const QString addr = hex(address, 4);
    if (isFileWideCode(code)) {
        const auto v = integerOfText(valueText);
        if (!v) return QStringLiteral("10") + addr + kMinusOne;
        const auto word = uint32_t(int32_t(*v));
        return QStringLiteral("10") + addr + hex(word, 4);
    }
    // Copies the point along ("H.1A2B" gives ".1A2B"); the loader knows a hex-shown value by that
    // point.
    if (isHexCode(code) && valueText.startsWith(QLatin1String("H.")))
        return QStringLiteral("06") + addr + valueText.mid(1, 6);
    // A text that is no bit pattern falls through to the decimal reading below, so "12" is written
    // as 000C.
    if (isBitsCode(code)) {
        if (const auto bits = bitsOfText(valueText))
            return QStringLiteral("06") + addr + hex(uint32_t(*bits), 4);
    }
    const auto v = integerOfText(valueText);
    if (!v) return QStringLiteral("06") + addr + kMinusOne;
    // Cut to one register: -1 becomes FFFF, four digits, and so differs from the eight F digits
    // that mean no value.
    return QStringLiteral("06") + addr + hex(uint16_t(*v), 4);
}

std::optional<int64_t> registerValueOfText(const QString& textIn, int code) {
    const QString text = textIn.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (isBitsCode(code)) return bitsOfText(text);
    if (isHexCode(code)) return hexOfText(text);
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    const int decimals = shownDecimals(code);
    bool isSigned = false;
    if (isFileWideCode(code) || (code >= 90 && code <= 94)) isSigned = true;
    // Rounding is needed because the product can fall just short: 0.29 * 100 is 28.999999999999996
    // in a double, and a plain cast would give 28.
    const double scaled = std::round(number * std::pow(10.0, decimals));
    if (!isSigned && scaled < 0) return std::nullopt;
    // Bounds the number before the cast, since converting a double that int64_t cannot hold is
    // undefined.
    if (std::fabs(scaled) > 4294967295.0) return std::nullopt;
    const auto v = int64_t(scaled);
    // Negative values become their unsigned pattern, to compare equal with register words: -5
    // gives 4294967291 here and 65531 for the 16-bit codes below.
    if (isFileWideCode(code)) return int64_t(uint32_t(int32_t(v)));
    if (code >= 90 && code <= 94) return int64_t(uint16_t(int16_t(v)));
    return v;
}

int32_t quirkHex(const QString& textIn) {
    QString text = textIn;
    if (text.size() % 2 == 1) text.prepend(QLatin1Char('0'));
    uint32_t acc = 0;
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const auto first = uint8_t(text[i].unicode() & 0xFF);
        const auto second = uint8_t(text[i + 1].unicode() & 0xFF);
        // The mask brings a sum outside 0-255 back to one byte: "0." gives 0 - 2, which becomes
        // FE.
        const int byte = (16 * hexCharValue(first, false) + hexCharValue(second, true)) & 0xFF;
        acc = (acc << 8) | uint32_t(byte);
    }
    return int32_t(acc);
}

bool writeParamTextFile(const QString& path, const QString& modelName, const QDateTime& when,
                        const std::vector<TextExportEntry>& entries, QString* error, bool merge) {
    initext::IniDocument doc;
    // A path that does not exist starts an empty document, also with merge. If an existing file
    // cannot be read, the write stops here; going on would replace it with the new entries alone.
    if (merge && QFileInfo::exists(path) && !initext::readFile(path, &doc, error)) return false;
    doc.setValue(kSys, QStringLiteral("ModeType"), modelName);
    doc.setValue(kSys, QStringLiteral("Date"), when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    std::vector<std::pair<QString, QString>> records;
    records.reserve(entries.size());
    for (const TextExportEntry& e : entries)
        records.emplace_back(e.name, e.command);
    doc.setValues(kRecord, records);
    return initext::writeFile(path, doc, error);
}

namespace {

// A file value shown as the drive shows it from the start: scaled by the parameter's decimals,
// and a hex-shown value as hex (its raw reading carries a junk high byte: 16646155 for .000B),
// also when the drive has no parameter at that address.
QString shownFileValue(const BatchRow& row, const QString& valuePart, uint16_t address, Device* dev) {
    // Without a parameter at the address there is no format code to go by, so the point in the
    // file decides that the value is hex.
    if (row.cells[bcol::Command] != QLatin1String("10") && valuePart.startsWith(QLatin1Char('.')) &&
        (!dev || dev->indexOfAddress(address) == kNotFound))
        return Device::formatValue(uint16_t(row.fileValue), kHexShownCode);
    // Without a device this is the decimal number loadRecordLines has put into the cell, so that
    // cell must be filled before the call.
    return dev ? fileValueText(row, *dev) : row.cells[bcol::WriteValue];
}

} // namespace

TextLoad loadRecordLines(const QStringList& lines, Device* dev) {
    TextLoad out;
    int lineNo = 0;
    // Register -> the line that set it first: a register named twice (under another name or
    // in another case) keeps its first line; the later one is reported, never written.
    std::map<uint16_t, int> firstLineOf;
    for (const QString& line : lines) {
        ++lineNo;
        const QString why = lineProblem(line);
        if (!why.isEmpty()) {
            out.problems << problemText(lineNo, line, why);
            continue;
        }
        const qsizetype p = line.indexOf(QLatin1Char('='));
        const auto address = uint16_t(quirkHex(line.mid(p + 3, 4)) & 0xFFFF);
        BatchRow row;
        row.cells[bcol::Name] = line.left(p);
        const QString command = line.mid(p + 1, 2);
        row.cells[bcol::Command] = command;
        row.cells[bcol::Address] = QString::number(address);
        if (dev) row.cells[bcol::FunctionNumber] = dev->functionNumber(address);
        const QString valuePart = line.mid(p + 7, 8);
        // Negative when the top bit is set. Command "10" keeps the unsigned pattern (FFFFFFFE is
        // stored as 4294967294); under other commands a negative number without a leading point
        // leaves fileValue unset.
        const int32_t v = quirkHex(valuePart);
        row.cells[bcol::WriteValue] = QString::number(v);
        if (command == QLatin1String("03")) {
            // On a "03" line the value starts four characters after the address, and the default
            // follows it. Both are copied as text, and fileValue is not set.
            row.cells[bcol::Value] = line.mid(p + 11, 4);
            row.cells[bcol::Default] = line.mid(p + 15, 4);
        } else if (v != -1) {
            // A hex-shown value (".1A2B") reads with a junk high byte; its register is the low word.
            if (command == QLatin1String("10"))
                row.fileValue = int64_t(uint32_t(v));
            else if (valuePart.startsWith(QLatin1Char('.')))
                row.fileValue = v & 0xFFFF;
            else if (v >= 0)
                row.fileValue = v;
        }
        if (row.fileValue >= 0) row.cells[bcol::WriteValue] = shownFileValue(row, valuePart, address, dev);
        // Rows that are not writable claim no register, so they may repeat an address.
        if (isWritable(row)) {
            if (const auto [it, fresh] = firstLineOf.emplace(address, lineNo); !fresh) {
                out.problems << problemText(
                    lineNo, line,
                    QCoreApplication::translate("ParamTextFile", "its register was already set in line %1, "
                                                                 "which is kept")
                        .arg(it->second));
                continue;
            }
        }
        out.rows.push_back(std::move(row));
    }
    // Replies find their rows by address: keep the rows in ascending address order.
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const BatchRow& a, const BatchRow& b) {
        // The cells hold decimal text: compared as text, "1000" would come before "200". Rows with
        // the same address stay in file order.
        return a.cells[bcol::Address].toInt() < b.cells[bcol::Address].toInt();
    });
    return out;
}

// False means the file could not be read. Refused lines, damage and an empty section still return
// true and are told in problems, so the caller has to look there too.
bool loadParamTextFile(const QString& path, Device* dev, TextLoad* out, QString* error) {
    initext::IniDocument doc;
    QString damage;
    if (!initext::readFile(path, &doc, error, &damage)) return false;
    *out = loadRecordLines(doc.sectionLines(kRecord), dev);
    // Set after loadRecordLines, whose result replaces the whole of *out.
    out->modelType = doc.value(kSys, QStringLiteral("ModeType"));
    if (!damage.isEmpty()) out->problems.prepend(QFileInfo(path).fileName() + QStringLiteral(": ") + damage);
    if (out->rows.empty() && out->problems.isEmpty())
        out->problems << (QCoreApplication::translate(
                              "ParamTextFile",
                              "%1 holds no parameter entries (section [Record] is missing or "
                              "empty)")
                              .arg(QFileInfo(path).fileName()));
    return true;
}

QString summarisedProblems(const QStringList& problems, int shown) {
    if (problems.size() <= shown) return problems.join(QLatin1Char('\n'));
    const QString head =
        QCoreApplication::translate(
            "ParamTextFile",
            "%1 entries could not be loaded (all of them are in the message log); the first %2:")
            .arg(problems.size())
            .arg(shown);
    return head + QLatin1Char('\n') + problems.mid(0, shown).join(QLatin1Char('\n'));
}

QString writeBackupFile(const QString& folder, int station, const QString& modelName,
                        const std::vector<BatchRow>& rows, const QDateTime& when, QString* error) {
    std::vector<TextExportEntry> entries;
    for (const BatchRow& row : rows) {
        // A value that was not read cannot be restored, and one equal to the file's needs no
        // restoring, so both are left out.
        if (!isWritable(row) || !fitsItsRegisters(row) || !row.driveValue || *row.driveValue == row.fileValue)
            continue;
        const bool wide = row.cells[bcol::Command] == QLatin1String("10");
        const auto hex = [](int64_t v) {
            return QStringLiteral("%1").arg(uint32_t(v), 4, 16, QLatin1Char('0')).toUpper();
        };
        // The raw register value is written directly, without a value text: a drive value of 1300
        // at address 258 becomes "0601020514".
        entries.push_back({row.cells[bcol::Name], (wide ? QStringLiteral("10") : QStringLiteral("06")) +
                                                      hex(row.cells[bcol::Address].toUInt()) +
                                                      hex(*row.driveValue)});
    }
    if (entries.empty()) return QString();
    QString path =
        folder + proposedFileName(QStringLiteral("backup_st%1").arg(station), when) + QStringLiteral(".txt");
    QString why;
    // The path is empty for a failure as well as for nothing to save. *error is touched only on
    // failure, so it must be empty before the call to tell the two apart.
    if (!writeParamTextFile(path, modelName, when, entries, &why)) {
        *error = path + QLatin1Char('\n') + why;
        return QString();
    }
    return path;
}
