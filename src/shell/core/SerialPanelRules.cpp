/*
 * Turns the text of the send box into a checked frame, and traffic into memo lines.
 * buildRawFrame() parses, checks and only then writes to the caller's buffer, so a refusal leaves
 * that buffer untouched. The functions keep no state between calls.
 */
#include "SerialPanelRules.h"
#include <QCoreApplication>

#include "Bus.h"
#include "Frames.h"

#include <algorithm>
#include <vector>

namespace {
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
} // namespace

RawFrame buildRawFrame(const QString& text, bool decimal, bool withCrc, std::span<uint8_t> frame) {
    RawFrame out;
    std::vector<uint8_t> bytes;
    if (decimal) {
        bytes.resize(6);
        if (!parseDecimalBytes(text, bytes.data(), 6)) {
            out.memoLine = QStringLiteral("input error char");
            return out;
        }
    } else {
        QString hex = text;
        hex.remove(u' ');
        bool clean = !hex.isEmpty();
        for (QChar c : hex)
            clean = clean && isHexDigit(c);
        // Spaces are already gone, so "01 0" counts as three digits and is refused, while "0 103"
        // passes as 01 03.
        if (!clean || hex.size() < 2 || hex.size() % 2 != 0) {
            out.memoLine = QStringLiteral("input error char");
            return out;
        }
        bytes.resize(static_cast<size_t>(hex.size() / 2));
        int written = 0;
        parseHexBytes(hex, bytes.data(), static_cast<int>(bytes.size()), &written);
        bytes.resize(static_cast<size_t>(written));
    }
    const int n = static_cast<int>(bytes.size());
    const QString asHex = toSpacedHex(bytes.data(), n);
    // Without the CRC box the user types the CRC too, so two more bytes fit.
    const int limit = withCrc ? kMaxRawFrame : kMaxRawFrame + 2;
    // A missing byte counts as 0, so a single byte has function 0 and is refused. For 01 03 00 00
    // 01 00 the high count byte is 1, which is refused too.
    const uint8_t func = n > 1 ? bytes[1] : 0;
    const uint8_t countHigh = n > 4 ? bytes[4] : 0;
    const bool funcOk = (func == 3 && countHigh == 0) || func == 6 || func == 16;
    if (!funcOk || n > limit) {
        out.memoLine = QStringLiteral("input error ") + asHex;
        return out;
    }
    // Checked before the copy, with room for the two CRC bytes that appendCrc() adds behind the n
    // data bytes.
    if (static_cast<size_t>(n) + (withCrc ? 2 : 0) > frame.size()) {
        out.memoLine = QStringLiteral("input error ") + asHex;
        return out;
    }
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    out.len = withCrc ? appendCrc(frame, n) : n;
    out.ok = true;
    out.memoLine = toSpacedHex(frame.data(), out.len);
    return out;
}

QString exceptionReplyLine(const uint8_t* frame, int len) {
    // The five bytes are station, function with its top bit set, code and two CRC bytes; anything
    // after them is ignored.
    if (!frame || len < 5 || !(frame[1] & 0x80) || !crcMatches(frame, 5)) return QString();
    return toSpacedHex(frame, 5) + QCoreApplication::translate("SerialPanelRules", " exception: ") +
           exceptionMeaning(frame[2]);
}

QString timeStamp(const QTime& t) {
    return QString::asprintf("%02d.%03d ", t.second(), t.msec());
}

QString sentLine(bool allWritten, const QTime& t, const uint8_t* frame, int len) {
    return (allWritten ? QStringLiteral("IS Empty ") : QStringLiteral("NotE ")) + timeStamp(t) +
           toLoggedHex(frame, len);
}

QString receivedLine(bool allWritten, const QTime& t, const uint8_t* frame, int len) {
    return (allWritten ? QStringLiteral("Empty ") : QStringLiteral("NotE ")) + timeStamp(t) +
           toLoggedHex(frame, len);
}

QString outTimeLine(const uint8_t* frame, int len) {
    return QStringLiteral("OutTime  ") + toLoggedHex(frame, len);
}

bool parseIntervalBoxes(const QString& interval, const QString& readInterval, int* sendMs, int* readMs) {
    if (!isNumberText(interval) || !isNumberText(readInterval)) return false;
    bool ok1 = false, ok2 = false;
    const int a = interval.toInt(&ok1, 10);
    const int b = readInterval.toInt(&ok2, 10);
    // 70000 converts but is above 65535; 99999999999 already fails in toInt(). The outputs are
    // written after both boxes have passed.
    if (!ok1 || !ok2 || a < kMinPollIntervalMs || a > 65535 || b < 0 || b > 65535) return false;
    *sendMs = a;
    *readMs = b;
    return true;
}
