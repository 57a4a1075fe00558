/*
 * Converts parameter values between typed text, register contents and shown text. For a write,
 * planWrite parses the text, scales it with scaleToRaw, checks it with rawFits and fills either
 * the wide value or the single word. For a read, decodeReadBack extracts the number and
 * readBackText formats it. The display code steers both directions: it sets the decimals, the
 * range and whether two registers are used. The last two functions find a register or a
 * neighbouring entry by function number.
 */
#include "ParamValues.h"
#include <QCoreApplication>

#include "Device.h"
#include "ParseDecimal.h"

#include <QRegularExpression>
#include <cmath>

int64_t scaleToRaw(double value, int code) {
    // The last digit of the code is the number of decimals: code 52 scales by 100.
    const int decimals = code % 10;
    const double product = value * std::pow(10.0, decimals);
    const double whole = std::floor(product);
    const double frac = product - whole;
    // The tolerance grows with the product, because the error of a double does too. It absorbs
    // noise such as 0.29 * 100 giving 28.999999999999996, which becomes 29.
    const double eps = 1e-9 * std::max(1.0, std::fabs(product));
    if (frac < eps) return static_cast<int64_t>(whole);
    if (frac > 1.0 - eps) return static_cast<int64_t>(whole) + 1;
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5, whose floor is
    // -3, gives -2.
    if (std::fabs(frac - 0.5) < eps) {
        const auto w = static_cast<int64_t>(whole);
        return (w % 2 == 0) ? w : w + 1;
    }
    return static_cast<int64_t>(std::llround(product));
}

bool rawFits(int64_t raw, int code) {
    if (isWideCode(code)) return raw >= 0 && raw <= 0xFFFFFFFFLL;
    if (isSignedCode(code)) return raw >= -32768 && raw <= 32767;
    return raw >= 0 && raw <= 0xFFFF;
}

bool isStrictValueText(const QString& text, int code, QString* why) {
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!number.match(text).hasMatch()) {
        *why = QStringLiteral("not a number");
        return false;
    }
    const int decimals = shownDecimals(code);
    const qsizetype point = text.indexOf(u'.');
    // Counts the characters after the point, trailing zeros included: "1.250" has three decimals,
    // "5." has none.
    const qsizetype given = point < 0 ? 0 : text.size() - point - 1;
    if (given > decimals) {
        *why = QStringLiteral("at most %1 decimals").arg(decimals);
        return false;
    }
    return true;
}

std::optional<ParamWrite> planWrite(const QString& text, const QString& lastRead, int code,
                                    WriteRefusal* why) {
    *why = WriteRefusal::None;
    // A comparison of texts, so "5.0" against a last read "5.00" still plans a write.
    if (text == lastRead) {
        *why = WriteRefusal::SameValue;
        return std::nullopt;
    }
    double value = 0;
    if (!parseDecimal(text, &value) || !std::isfinite(value) || std::fabs(value) > 1e15) {
        *why = WriteRefusal::Illegal;
        return std::nullopt;
    }
    const int64_t raw = scaleToRaw(value, code);
    // The range is checked before the narrowing below; otherwise 70000 would be cut to 4464 in a
    // 16-bit register.
    if (!rawFits(raw, code)) {
        *why = WriteRefusal::Illegal;
        return std::nullopt;
    }
    ParamWrite w;
    w.wide = isWideCode(code);
    // A negative value for a signed code goes out in two's complement: -5 becomes 0xFFFB.
    if (w.wide)
        w.wideValue = static_cast<uint32_t>(raw);
    else
        w.word = static_cast<uint16_t>(raw & 0xFFFF);
    return w;
}

QString writeRefusalText(WriteRefusal why) {
    switch (why) {
    case WriteRefusal::None:
        return {};
    case WriteRefusal::SameValue:
        return QStringLiteral("Same number, not modified");
    case WriteRefusal::Illegal:
        return QCoreApplication::translate("ParamValues", "Illegal input value");
    }
    return {};
}

QString writeSentText() {
    return QCoreApplication::translate("ParamValues", "sent to device");
}

std::optional<ReadBack> decodeReadBack(std::span<const uint8_t> reply, int code) {
    if (reply.size() < 3 || reply[1] != 3) return std::nullopt;
    ReadBack rb;
    // Tested before the length check, so a byte count of 128 counts as empty whatever follows it.
    if (reply[2] == 128) {
        rb.empty = true;
        return rb;
    }
    const size_t words = reply[2] / 2;
    if (words < 1 || reply.size() < 3 + 2 * words) return std::nullopt;
    auto word = [&](size_t k) { return static_cast<uint32_t>((reply[3 + 2 * k] << 8) | reply[4 + 2 * k]); };
    rb.value = word(0);
    // The first register is the low word: 0x0002 followed by 0x0001 gives 0x00010002, or 65538.
    if (isWideCode(code) && words >= 2) rb.value += word(1) << 16;
    return rb;
}

QString formatWide(uint32_t value, int code) {
    if (code >= 50 && code <= 54) {
        // Codes 50 to 54 read the 32 bits as signed: 0xFFFFFF85 is -123, shown as "-1.23" for code
        // 52.
        const auto v = static_cast<int32_t>(value);
        if (code == 50) return QString::number(v);
        const int d = code - 50;
        return QString::number(v / std::pow(10.0, d), 'f', d);
    }
    return Device::formatValue(static_cast<uint16_t>(value & 0xFFFF), static_cast<uint8_t>(code));
}

QString readBackText(const ReadBack& rb, int code, bool selected) {
    if (rb.empty) return {};
    return selected ? formatWide(rb.value, code) : QString::number(rb.value);
}

std::optional<uint16_t> registerOfFunction(const Device& dev, const QString& text) {
    // Characters 3 and 4 are read below, so five are needed. "P1.05" takes the base of "P1" and
    // adds 5.
    if (text.size() <= 4) return std::nullopt;
    const uint16_t base = dev.groupBaseAddress(text.left(2));
    const QChar d1 = text[3];
    const QChar d2 = text[4];
    // isDigit also accepts digits of other scripts, which the comparison with '9' shuts out.
    if (base >= 65534 || !d1.isDigit() || !d2.isDigit() || d1.unicode() > '9' || d2.unicode() > '9')
        return std::nullopt;
    return static_cast<uint16_t>(base + (d1.unicode() - '0') * 10 + (d2.unicode() - '0'));
}

QString stepFunction(Device& dev, int direction) {
    const int n = static_cast<int>(dev.values.size());
    if (n == 0) return {};
    int pos = dev.currentIndex < n ? dev.currentIndex : 0;
    for (int step = 0; step < n; ++step) {
        // Adding n - 1 steps back without a negative remainder: with 5 entries, position 0 goes to
        // 4. After n steps the walk is back at its start, so a sole numbered entry finds itself;
        // if there is none, currentIndex stays unchanged.
        pos = (pos + (direction < 0 ? n - 1 : 1)) % n;
        if (!dev.values[size_t(pos)].functionNumber.isEmpty()) {
            dev.currentIndex = static_cast<uint16_t>(pos);
            return dev.values[size_t(pos)].functionNumber;
        }
    }
    return {};
}
