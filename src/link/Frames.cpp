/*
 * Holds the byte-level helpers for request and reply frames and for the text around them. Outgoing
 * frames get their CRC from appendCrc; for incoming ones crcMatches tests the checksum and
 * matchReply tests whether the frame fits the request, and neither does the other's work. The
 * remaining functions turn bytes into hex text for display and logs, and parse or check typed
 * text. They share no changing state, only the constant digit and CRC tables.
 */
#include "Frames.h"
#include <QCoreApplication>

#include <QRegularExpression>
#include <QStringList>
#include <array>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Gives -1 for anything but a hex digit, and the callers treat that differently: hexPairToByte
// takes it as 0, parseHexNumber gives up on the whole text.
int nibble(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Modbus CRC-16 (reflected polynomial 0xA001, start 0xFFFF), one table step per byte.
constexpr std::array<uint16_t, 256> makeCrcTable() {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        // Eight shifts work one whole byte through the polynomial in advance, so modbusCrc needs a
        // single lookup per byte. Entry 1, for example, becomes 0xC0C1.
        for (int b = 0; b < 8; ++b)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
        t[static_cast<size_t>(i)] = c;
    }
    return t;
}
constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();

} // namespace

uint16_t modbusCrc(const uint8_t* data, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

int appendCrc(std::span<uint8_t> frame, int n) {
    // Needs room for two more bytes after the n already there. Returning 0 leaves the frame
    // untouched, so the caller must check the result before sending.
    if (n < 1 || static_cast<size_t>(n) + 2 > frame.size()) return 0;
    const uint16_t crc = modbusCrc(frame.data(), static_cast<size_t>(n));
    // The CRC goes out low byte first, unlike the addresses and values. For 01 03 00 00 00 0A the
    // CRC is 0xCDC5, so C5 and then CD are appended and 8 is returned.
    frame[static_cast<size_t>(n)] = static_cast<uint8_t>(crc & 0xFF);
    frame[static_cast<size_t>(n) + 1] = static_cast<uint8_t>(crc >> 8);
    return n + 2;
}

bool crcMatches(const uint8_t* recBuf, int n) {
    // Three bytes is the least that leaves something to check before the two CRC bytes, and the
    // lower bound also keeps n - 2 from going negative.
    if (n < 3 || n > 256) return false;
    const uint16_t crc = modbusCrc(recBuf, static_cast<size_t>(n - 2));
    return recBuf[n - 2] == (crc & 0xFF) && recBuf[n - 1] == (crc >> 8);
}

ReplyMatch matchReply(std::span<const uint8_t> request, std::span<const uint8_t> reply) {
    // Five bytes is the shortest reply accepted: station, function, one code or count byte, and
    // the CRC.
    if (request.size() < 2 || reply.size() < 5) return ReplyMatch::Mismatch;
    if (reply[0] != request[0]) return ReplyMatch::Mismatch;
    const uint8_t func = request[1];
    // An exception reply repeats the function code with its top bit set, so 03 comes back as 83.
    // The second test matters for a request whose code already has that bit: its plain echo would
    // otherwise be taken for an exception.
    if (reply[1] == static_cast<uint8_t>(func | 0x80) && (func & 0x80) == 0)
        return reply.size() == 5 ? ReplyMatch::Exception : ReplyMatch::Mismatch;
    if (reply[1] != func || request.size() < 6) return ReplyMatch::Mismatch;
    // Only meaningful for reads and multiple writes. For functions 5 and 6 these bytes hold the
    // value, and the echo check below compares them directly.
    const int quantity = (request[4] << 8) | request[5];
    switch (func) {
    case 1: // coils and discrete inputs: one bit each, eight to a byte
    case 2: {
        const int byteCount = reply[2];
        // Both the count byte and the real length must agree with the request: 10 coils need a
        // count of 2 and a reply of 2 + 5 = 7 bytes.
        const bool ok = byteCount == (quantity + 7) / 8 && static_cast<int>(reply.size()) == byteCount + 5;
        return ok ? ReplyMatch::Answers : ReplyMatch::Mismatch;
    }
    case 3:
    case 4: {
        const int byteCount = reply[2];
        // Two bytes per register: a read of 2 registers needs a count of 4 and a reply of 9 bytes.
        const bool ok = byteCount == 2 * quantity && static_cast<int>(reply.size()) == byteCount + 5;
        return ok ? ReplyMatch::Answers : ReplyMatch::Mismatch;
    }
    case 5:  // address and coil value echoed
    case 6:  // address and value echoed
    case 15: // address and coil count echoed
    case 16: // address and register count echoed
        if (reply.size() != 8) return ReplyMatch::Mismatch;
        // Station and function were compared above, so the echo check starts at byte 2. It stops
        // before the CRC, which differs from the request's for a multiple write.
        for (size_t i = 2; i < 6; ++i)
            if (reply[i] != request[i]) return ReplyMatch::Mismatch;
        return ReplyMatch::Answers;
    default:
        return ReplyMatch::Mismatch;
    }
}

// Returns the untranslated literal, which is only marked for the translation tools;
// exceptionMeaning looks it up at run time. The context "Frames" must be the same in both places
// or the lookup finds nothing.
const char* exceptionName(uint8_t code) {
    switch (code) {
    case 1:
        return QT_TRANSLATE_NOOP("Frames", "illegal function");
    case 2:
        return QT_TRANSLATE_NOOP("Frames", "illegal data address");
    case 3:
        return QT_TRANSLATE_NOOP("Frames", "illegal data value");
    case 4:
        return QT_TRANSLATE_NOOP("Frames", "slave device failure");
    case 5:
        return QT_TRANSLATE_NOOP("Frames", "acknowledge");
    case 6:
        return QT_TRANSLATE_NOOP("Frames", "slave device busy");
    case 8:
        return QT_TRANSLATE_NOOP("Frames", "memory parity error");
    case 10:
        return QT_TRANSLATE_NOOP("Frames", "gateway path unavailable");
    case 11:
        return QT_TRANSLATE_NOOP("Frames", "gateway target device failed to respond");
    default:
        return QT_TRANSLATE_NOOP("Frames", "unknown exception");
    }
}

QString exceptionMeaning(uint8_t code) {
    return QCoreApplication::translate("Frames", exceptionName(code));
}

QString toSpacedHex(const uint8_t* bytes, int n) {
    if (n <= 0) return QString();
    // The buffer starts uninitialized, so the loop must fill exactly three characters per byte.
    // The space after the last byte stays in the text, and toLoggedHex relies on this fixed step
    // of three.
    QString s(qsizetype(n) * 3, Qt::Uninitialized);
    QChar* out = s.data();
    for (int i = 0; i < n; ++i) {
        *out++ = QLatin1Char(kHexDigits[bytes[i] >> 4]);
        *out++ = QLatin1Char(kHexDigits[bytes[i] & 0xF]);
        *out++ = QLatin1Char(' ');
    }
    return s;
}

QString toLoggedHex(const uint8_t* bytes, int n) {
    constexpr int kValueOffset = 4;
    QString s = toSpacedHex(bytes, n);
    // The length is tested first because bytes 1 to 3 are read right after it.
    const bool passwordWrite =
        n >= kValueOffset + 1 && bytes[1] == 6 && ((bytes[2] << 8) | bytes[3]) == kPasswordRegister;
    if (!passwordWrite) return s;
    // Starts at character 3 * 4 = 12, the first value byte, and runs to the end. A CRC in the
    // frame is masked too, since it depends on the value.
    for (qsizetype at = qsizetype(3) * kValueOffset; at + 1 < s.size(); at += 3) {
        s[at] = QLatin1Char('*');
        s[at + 1] = QLatin1Char('*');
    }
    return s;
}

QString toHex(const uint8_t* bytes, int n) {
    if (n <= 0) return QString();
    QString s(qsizetype(n) * 2, Qt::Uninitialized);
    QChar* out = s.data();
    for (int i = 0; i < n; ++i) {
        *out++ = QLatin1Char(kHexDigits[bytes[i] >> 4]);
        *out++ = QLatin1Char(kHexDigits[bytes[i] & 0xF]);
    }
    return s;
}

uint8_t hexPairToByte(QChar hi, QChar lo) {
    // Not validated: a character that is no hex digit counts as 0.
    const int h = nibble(hi);
    // A bad digit affects only its own half: '4' followed by 'x' gives 0x40.
    const int l = nibble(lo);
    return static_cast<uint8_t>(((h < 0 ? 0 : h) << 4) | (l < 0 ? 0 : l));
}

bool parseHexBytes(const QString& text, uint8_t* dest, int destSize, int* written) {
    int n = 0;
    if (!text.isEmpty() && dest) {
        // Takes whole pairs only: "0A1" yields the single byte 0A. Text longer than destSize
        // allows is cut off, and the return value stays true, so *written is what tells how many
        // bytes arrived.
        for (int i = 0; i + 1 < text.size() && n < destSize; i += 2)
            dest[n++] = hexPairToByte(text[i], text[i + 1]);
    }
    if (written) *written = n;
    return !text.isEmpty();
}

bool parseDecimalBytes(const QString& text, uint8_t* dest, int destSize) {
    if (!dest || destSize < 6) return false;
    static const QRegularExpression separators(QStringLiteral("[ ,]"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    if (parts.size() < 4) return false;
    long long v[4];
    // Every part must be a number, including those after the fourth, whose values are then
    // ignored. Nothing is written to dest until all have parsed.
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const long long x = parts[i].toLongLong(&ok, 10);
        if (!ok) return false;
        if (i < 4) v[i] = x;
    }
    // Station and function take one byte each, the other two numbers a high and a low byte: "1 3
    // 100 2" becomes 01 03 00 64 00 02. Larger numbers keep only their low bits.
    dest[0] = static_cast<uint8_t>(v[0] & 0xFF);
    dest[1] = static_cast<uint8_t>(v[1] & 0xFF);
    dest[2] = static_cast<uint8_t>((v[2] >> 8) & 0xFF);
    dest[3] = static_cast<uint8_t>(v[2] & 0xFF);
    dest[4] = static_cast<uint8_t>((v[3] >> 8) & 0xFF);
    dest[5] = static_cast<uint8_t>(v[3] & 0xFF);
    return true;
}

uint32_t parseHexNumber(const QString& text) {
    if (text.isEmpty()) return 0;
    // A leading zero completes an odd number of digits, so "ABC" is read as 0A BC.
    const QString t = (text.size() % 2) ? QStringLiteral("0") + text : text;
    uint32_t v = 0;
    for (int i = 0; i + 1 < t.size(); i += 2) {
        const int h = nibble(t[i]);
        const int l = nibble(t[i + 1]);
        // Invalid text gives 0, the same result as a real zero; a caller that must tell them apart
        // has to check the text itself.
        if (h < 0 || l < 0) return 0;
        // Beyond eight digits the earliest ones are shifted out and the last 32 bits remain.
        v = (v << 8) | static_cast<uint32_t>((h << 4) | l);
    }
    return v;
}

bool isNumberText(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() < '-' || c.unicode() > '9') return false;
    return true;
}

bool isDigitText(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() < '0' || c.unicode() > '9') return false;
    return true;
}

bool isUnusableName(const QString& text) {
    if (text.isEmpty()) return true;
    if (text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' ')) return true;
    for (int i = 1; i < text.size(); ++i)
        if (text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')) return true;
    return false;
}

int lastUnderscorePos(const QString& text) {
    if (text.size() < 2) return 0;
    // The result is the index just after the underscore, so 0 is free to mean none: "ab_12" gives
    // 3. The search starts one before the end, so a closing underscore does not count.
    for (qsizetype i = text.size() - 2; i >= 0; --i)
        if (text[i] == QLatin1Char('_')) return static_cast<int>(i + 1);
    return 0;
}

int decimalCount(const QString& text) {
    if (text.size() < 3) return 0;
    // A point counts only with a character on each side. "12.50" has it at index 2, giving 5 - 1 -
    // 2 = 2 decimals, while "12." gives 0.
    for (qsizetype i = text.size() - 2; i >= 1; --i)
        if (text[i] == QLatin1Char('.')) return static_cast<int>(text.size() - 1 - i);
    return 0;
}
