/*
 * Turns register words into display text and typed text back into words. Formats of one register
 * are shown by one and read by parseText and parseWord; 32-bit formats join two registers with
 * combine and take a value apart with split. The two name tables serve both directions of the name
 * look-ups, so a new format or order needs an entry there as well as its cases in the switches. A
 * refused text gives nullopt and, when the caller passed why, the reason.
 */
#include "WordFormats.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The shift works on int, and the cast drops what went above bit 15: 0x1234 gives 0x123412, cut to
// 0x3412.
uint16_t swapBytes(uint16_t w) {
    return static_cast<uint16_t>((w << 8) | (w >> 8));
}

// The 32-bit value of two registers (first at the lower address) in the given order.
uint32_t combine(uint16_t first, uint16_t second, WordOrder order) {
    // The float 1.0 is 0x3F800000: ABCD expects the registers 0x3F80, 0x0000, CDAB 0x0000, 0x3F80,
    // BADC 0x803F, 0x0000 and DCBA 0x0000, 0x803F.
    switch (order) {
    case WordOrder::ABCD:
        return (uint32_t(first) << 16) | second;
    case WordOrder::CDAB:
        return (uint32_t(second) << 16) | first;
    case WordOrder::BADC:
        return (uint32_t(swapBytes(first)) << 16) | swapBytes(second);
    case WordOrder::DCBA:
        return (uint32_t(swapBytes(second)) << 16) | swapBytes(first);
    }
    return 0;
}

// Inverse of combine: swapping bytes twice restores them, so a value split and combined in the
// same order comes back unchanged. The vector is in register order, lower address first.
std::vector<uint16_t> split(uint32_t v, WordOrder order) {
    const auto hi = static_cast<uint16_t>(v >> 16);
    const auto lo = static_cast<uint16_t>(v & 0xFFFF);
    switch (order) {
    case WordOrder::ABCD:
        return {hi, lo};
    case WordOrder::CDAB:
        return {lo, hi};
    case WordOrder::BADC:
        return {swapBytes(hi), swapBytes(lo)};
    case WordOrder::DCBA:
        return {swapBytes(lo), swapBytes(hi)};
    }
    return {};
}

QString one(uint16_t w, WordFormat format) {
    switch (format) {
    case WordFormat::Signed:
        return QString::number(static_cast<int16_t>(w));
    case WordFormat::Hex:
        // Only the digits are upper-cased, so the prefix stays 0x: 171 gives 0x00AB.
        return QStringLiteral("0x") + QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper();
    case WordFormat::Binary:
        // High byte first, with a blank between: 0x0A05 gives 00001010 00000101, a form that
        // parseText takes back.
        return QStringLiteral("%1 %2")
            .arg(w >> 8, 8, 2, QLatin1Char('0'))
            .arg(w & 0xFF, 8, 2, QLatin1Char('0'));
    // A byte outside printable ASCII becomes a dot, so a word gives exactly two characters: 0x4100
    // gives A followed by a dot.
    case WordFormat::Ascii: {
        QString s;
        for (const int c : {w >> 8, w & 0xFF})
            s += c >= 0x20 && c < 0x7F ? QChar(c) : QChar(u'.');
        return s;
    }
    default:
        return QString::number(w);
    }
}

} // namespace

namespace {
constexpr std::pair<const char*, WordFormat> kFormatNames[] = {
    {"unsigned", WordFormat::Unsigned}, {"signed", WordFormat::Signed}, {"hex", WordFormat::Hex},
    {"binary", WordFormat::Binary},     {"ascii", WordFormat::Ascii},   {"int32", WordFormat::Int32},
    {"uint32", WordFormat::UInt32},     {"float", WordFormat::Float32}};
constexpr std::pair<const char*, WordOrder> kOrderNames[] = {{"ABCD", WordOrder::ABCD},
                                                             {"CDAB", WordOrder::CDAB},
                                                             {"BADC", WordOrder::BADC},
                                                             {"DCBA", WordOrder::DCBA}};
} // namespace

std::optional<WordFormat> wordFormatNamed(const QString& name) {
    const QString n = name.trimmed().toLower();
    for (const auto& [text, format] : kFormatNames)
        if (n == QLatin1String(text)) return format;
    return std::nullopt;
}

std::optional<WordOrder> wordOrderNamed(const QString& name) {
    const QString n = name.trimmed().toUpper();
    for (const auto& [text, order] : kOrderNames)
        if (n == QLatin1String(text)) return order;
    return std::nullopt;
}

QString wordFormatName(WordFormat format) {
    for (const auto& [text, f] : kFormatNames)
        if (f == format) return QLatin1String(text);
    return {};
}

QString wordOrderName(WordOrder order) {
    for (const auto& [text, o] : kOrderNames)
        if (o == order) return QLatin1String(text);
    return {};
}

int wordsPerValue(WordFormat format) {
    return format == WordFormat::Int32 || format == WordFormat::UInt32 || format == WordFormat::Float32 ? 2
                                                                                                        : 1;
}

QStringList formatWords(std::span<const uint16_t> words, WordFormat format, WordOrder order) {
    QStringList out;
    if (wordsPerValue(format) == 1) {
        for (const uint16_t w : words)
            out << one(w, format);
        return out;
    }
    // Comparing i + 1 with the size avoids size() - 1, which would wrap on an empty span. Five
    // words give two values from words 0 to 3 and leave i at 4 for the single last word.
    size_t i = 0;
    for (; i + 1 < words.size(); i += 2) {
        const uint32_t v = combine(words[i], words[i + 1], order);
        if (format == WordFormat::Int32)
            out << QString::number(static_cast<int32_t>(v));
        else if (format == WordFormat::UInt32)
            out << QString::number(v);
        else
            out << QString::number(double(std::bit_cast<float>(v)), 'g', 7);
    }
    if (i < words.size()) out << QString::number(words[i]);
    return out;
}

namespace {

using Words = std::optional<std::vector<uint16_t>>;

Words refused(QString* why, const QString& reason) {
    if (why) *why = reason;
    return std::nullopt;
}

Words parseWide(const QString& t, WordFormat format, WordOrder order, QString* why) {
    bool ok = false;
    if (format == WordFormat::Float32) {
        const float f = t.toFloat(&ok);
        // Qt reads inf and nan as valid numbers, so the finite test is what refuses them.
        if (!ok || !std::isfinite(f)) return refused(why, QStringLiteral("%1 is not a number").arg(t));
        return split(std::bit_cast<uint32_t>(f), order);
    }
    // Parsed with 64 bits so that the range test sees the true value. Int32 refuses 0xFFFFFFFF,
    // which is 4294967295, and takes -1 for the same bit pattern.
    const qlonglong v = t.toLongLong(&ok, 0);
    const qlonglong lo = format == WordFormat::Int32 ? std::numeric_limits<int32_t>::min() : 0;
    const qlonglong hi = format == WordFormat::Int32 ? std::numeric_limits<int32_t>::max()
                                                     : std::numeric_limits<uint32_t>::max();
    if (!ok) return refused(why, QStringLiteral("%1 is not a whole number").arg(t));
    if (v < lo || v > hi)
        return refused(why, QStringLiteral("%1 does not fit %2 to %3").arg(t).arg(lo).arg(hi));
    return split(static_cast<uint32_t>(v), order);
}

Words parseText(const QString& t, WordFormat format, QString* why) {
    if (format == WordFormat::Ascii) {
        const QByteArray b = t.toLatin1();
        if (b.isEmpty() || b.size() > 2) return refused(why, QStringLiteral("give one or two characters"));
        // The first character goes to the high byte, and a single one leaves the low byte 0: A
        // gives 0x4100.
        return std::vector<uint16_t>{
            static_cast<uint16_t>((uint8_t(b[0]) << 8) | (b.size() > 1 ? uint8_t(b[1]) : 0))};
    }
    QString digits = t;
    // The blanks go first so that the length test counts digits only; fewer than 16 are allowed,
    // and 101 gives 5.
    digits.remove(u' ');
    bool ok = false;
    const uint v = digits.toUInt(&ok, 2);
    if (!ok || digits.size() > 16)
        return refused(why, QStringLiteral("%1 is not 16 binary digits at most").arg(t));
    return std::vector<uint16_t>{static_cast<uint16_t>(v)};
}

// Decimal, or hexadecimal with 0x (hexadecimal without it in the hex format); signed values
// down to -32768.
Words parseWord(const QString& t, WordFormat format, QString* why) {
    // Base 0 lets the prefix decide: 10 is sixteen in the hex format and ten in the others, while
    // 0x10 is sixteen in both cases.
    const bool hexDigits =
        format == WordFormat::Hex && !t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, hexDigits ? 16 : 0);
    if (!ok) return refused(why, QStringLiteral("%1 is not a whole number").arg(t));
    const qlonglong lo = format == WordFormat::Signed ? -32768 : 0;
    const qlonglong hi = format == WordFormat::Signed ? 32767 : 65535;
    if (v < lo || v > hi)
        return refused(why, QStringLiteral("%1 does not fit %2 to %3").arg(t).arg(lo).arg(hi));
    // The cast keeps the low 16 bits, so a signed -1 becomes 0xFFFF.
    return std::vector<uint16_t>{static_cast<uint16_t>(v)};
}

} // namespace

std::optional<std::vector<uint16_t>> parseWordValue(const QString& text, WordFormat format, WordOrder order,
                                                    QString* why) {
    const QString t = text.trimmed();
    if (wordsPerValue(format) == 2) return parseWide(t, format, order, why);
    if (format == WordFormat::Ascii || format == WordFormat::Binary) return parseText(t, format, why);
    return parseWord(t, format, why);
}
