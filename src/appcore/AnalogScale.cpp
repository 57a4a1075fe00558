/*
 * Turns the stored hex text of the analogue scalings into numbers and back, keeping the original
 * text whenever it still stands for the same values.
 */
#include "AnalogScale.h"

#include "Frames.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

AnalogScales decodeAnalog(const QString& text, bool* ok) {
    AnalogScales out{};
    uint8_t buf[20] = {};
    int n = 0;
    if (!parseHexBytes(text, buf, int(sizeof buf), &n)) n = 0;
    for (std::ptrdiff_t g = 0; g < 4; ++g) {
        const uint8_t* p = buf + 5 * g;
        if (n < 5 * (g + 1)) break;
        // Hex 1000 is 4096 and gives slope 1.0; offset bytes FF FE give -2.
        out[size_t(g)].slope = ((p[0] << 8) | p[1]) / 4096.0;
        out[size_t(g)].offset = int16_t(uint16_t((p[2] << 8) | p[3]));
        out[size_t(g)].extra = p[4];
    }
    if (ok) *ok = n == 20 && text.trimmed().size() == 40;
    return out;
}

QString encodeAnalog(const AnalogScales& scales) {
    QString out;
    for (const AnalogScale& s : scales) {
        const long slope = std::lround(s.slope * 4096.0);
        // The slope must fit 16 unsigned bits, so negatives are stored as 0 and 16.0 as FFFF.
        const uint16_t w = uint16_t(std::clamp(slope, 0L, 65535L));
        const uint16_t o = uint16_t(s.offset);
        const uint8_t bytes[5] = {uint8_t(w >> 8), uint8_t(w), uint8_t(o >> 8), uint8_t(o), s.extra};
        out += toHex(bytes, 5);
    }
    return out.toUpper();
}

QString analogTextToStore(const QString& original, const AnalogScales& scales) {
    if (decodeAnalog(original) == scales) return original;
    return encodeAnalog(scales);
}
