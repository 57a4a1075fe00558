/*
 * Turns the texts of a record form into register values and decides whether the result may enter a
 * value list. checkRecord parses address, default and format code into a CheckedRecord and returns
 * the first problem as text. addRefusal compares a new record with the entries a device already
 * has, and applyRecord copies form and checked values into one entry. The CheckedRecord is filled
 * only on success, so applyRecord must follow a checkRecord that returned an empty text.
 */
#include "RecordEditRules.h"

#include "Device.h"
#include "Frames.h"
#include "ParamValues.h"

#include <algorithm>

// The two ranges are tested before the stop bit, so an odd code above 14 never becomes StopWrite.
// The kind flags are read independently of the access: 5 gives study with StopWrite, 6 gives
// factory and study with ReadWrite.
ProChoice decodePro(uint16_t pro) {
    const int code = pro & 0xFF;
    ProChoice c;
    c.factory = (code & 2) != 0;
    c.study = (code & 4) != 0;
    c.power = (code & 8) != 0;
    if (code >= 32)
        c.access = RecordAccess::ReadOnly;
    else if (code > 14)
        c.access = RecordAccess::WriteOnly;
    else if (code & 1)
        c.access = RecordAccess::StopWrite;
    else
        c.access = RecordAccess::ReadWrite;
    return c;
}

uint16_t encodePro(const ProChoice& choice) {
    // Only the first ticked kind survives, so decoding and encoding again can change a property: 6
    // decodes to factory and study and comes back as 2.
    const uint16_t kind = choice.factory ? 2 : choice.study ? 4 : choice.power ? 8 : 0;
    switch (choice.access) {
    case RecordAccess::ReadWrite:
        return kind;
    case RecordAccess::StopWrite:
        return uint16_t(kind + 1);
    case RecordAccess::ReadOnly:
        return kProMonitor;
    case RecordAccess::WriteOnly:
        return 16;
    }
    return kind;
}

int decimalsOf(const QString& text) {
    if (text.size() < 3) return 0;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == text.size() - 1) return 0;
    return int(text.size() - 1 - dot);
}

int proposeFormatCode(const QString& defaultText, const QString& maxText, const QString& minText) {
    if (isNumberText(maxText)) {
        QString whole = maxText;
        whole.remove(QLatin1Char('.'));
        bool ok = false;
        const qlonglong v = whole.toLongLong(&ok);
        // The points are removed first, so the raw register size decides: "70000.00" becomes
        // 7000000 and gives code 52. This test comes before the sign test, so a large maximum wins
        // over a negative minimum.
        if (ok && v > 65536) return std::min(50 + decimalsOf(maxText), 54);
    }
    if (isNumberText(minText)) {
        bool ok = false;
        const double v = minText.toDouble(&ok);
        if (ok && v < -0.0001) return std::min(90 + decimalsOf(minText), 94);
    }
    return decimalsOf(defaultText);
}

std::optional<uint16_t> addressOfFunctionText(const Device& dev, const QString& text) {
    if (text.size() != 5) return std::nullopt;
    return registerOfFunction(dev, text);
}

QString addressText(uint16_t address, bool hex) {
    return hex ? QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper()
               : QString::number(address);
}

namespace {

std::optional<uint16_t> parseAddress(const QString& text, bool hex) {
    bool ok = false;
    const uint v = text.toUInt(&ok, hex ? 16 : 10);
    if (!ok || v > 0xFFFF || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return uint16_t(v);
}

// Decimal places of a typed number, trailing zeros not counted ("12.50" has one).
int typedDecimals(const QString& text) {
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) return 0;
    qsizetype end = text.size();
    // Stops right behind the point, so "12.00" ends with 0 decimals and never a negative count.
    while (end > dot + 1 && text[end - 1] == QLatin1Char('0'))
        --end;
    return int(end - dot - 1);
}

// The default register value of a typed default: scaled by the decimals of the code when it has
// some (12.5 with two decimals is 1250, as is 12.50; more decimals than the code shows are
// refused rather than rounded away), else the digits with the points removed.
std::optional<uint16_t> parseDefault(const QString& text, std::optional<int> code) {
    if (!isNumberText(text)) return std::nullopt;
    int64_t raw = 0;
    const std::optional<int> decimals = code ? decimalsOfFormat(*code) : std::nullopt;
    bool ok = false;
    if (decimals) {
        if (typedDecimals(text) > *decimals) return std::nullopt;
        const double v = text.toDouble(&ok);
        if (ok) raw = scaleToRaw(v, *decimals);
    } else {
        QString whole = text;
        whole.remove(QLatin1Char('.'));
        raw = whole.toInt(&ok);
    }
    // The bounds join the signed and unsigned 16-bit ranges, whatever the code is; the cast then
    // wraps negatives, so -1 is stored as 65535.
    if (!ok || raw < -32768 || raw > 65535) return std::nullopt;
    return uint16_t(raw);
}

} // namespace

QString checkRecord(const RecordForm& form, CheckedRecord* out) {
    if (form.address.isEmpty()) return QStringLiteral("Address not have");
    const auto address = parseAddress(form.address, form.hex);
    if (!address) return QStringLiteral("Address not have");
    // Worked out before the default, whose scaling depends on the code, but reported after it. The
    // limit of three characters keeps toInt far from overflow.
    const bool codeFits =
        isDigitText(form.formatCode) && form.formatCode.size() <= 3 && form.formatCode.toInt() <= 255;
    const auto def =
        parseDefault(form.defaultText, codeFits ? std::optional<int>(form.formatCode.toInt()) : std::nullopt);
    if (!def) return QStringLiteral("Default Value error");
    if (!codeFits) return QStringLiteral("decimal point error");
    if (isUnusableName(form.name)) return QStringLiteral("There are spaces or carriage return line feed");
    out->address = *address;
    out->defaultRaw = *def;
    out->formatCode = uint8_t(form.formatCode.toInt());
    return {};
}

QString addRefusal(const Device& dev, uint16_t address, const QString& functionNumber, const QString& name) {
    // A full loop of its own, so an address clash anywhere in the list is reported before a clash
    // of function number or name.
    for (const RegisterValue& v : dev.values)
        if (v.address == address) return QStringLiteral("CMD address same not add");
    if (functionNumber.isEmpty()) return {};
    for (const RegisterValue& v : dev.values) {
        if (v.functionNumber == functionNumber)
            return QStringLiteral("add paramt Function.NO same Not add ") + functionNumber;
        if (v.name == name) return QStringLiteral("add paramt name same Not add ") + name;
    }
    return {};
}

// The address is not copied, so a new entry must get checked.address from the caller.
void applyRecord(RegisterValue& entry, const RecordForm& form, const CheckedRecord& checked) {
    entry.name = form.name;
    entry.maxText = form.maxText;
    entry.minText = form.minText;
    entry.unit = form.unit;
    entry.defaultRaw = checked.defaultRaw;
    entry.formatCode = checked.formatCode;
    entry.functionNumber = form.functionNumber;
    entry.description = form.description;
    entry.writeProperty = encodePro(form.pro);
}
