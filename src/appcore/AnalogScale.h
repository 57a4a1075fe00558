#pragma once
// The four analogue scalings stored in key Analog of section SYS: 40 hex digits, four groups of
// five bytes: a 16-bit slope (high byte first, stored number / 4096), a signed 16-bit offset
// (high byte first) and one byte. Nothing in the program uses them; they are decoded at start
// and the stored text is written back unchanged unless the values were changed.

#include <QString>
#include <array>
#include <cstdint>

struct AnalogScale {
    double slope = 0;
    int16_t offset = 0;
    uint8_t extra = 0;
    bool operator==(const AnalogScale&) const = default;
};
using AnalogScales = std::array<AnalogScale, 4>;

// Groups not fully present in the text decode as zero; ok (when given) tells whether the text
// held all 40 hex digits.
AnalogScales decodeAnalog(const QString& text, bool* ok = nullptr);
QString encodeAnalog(const AnalogScales& scales);
// The text to store: the original text when it still decodes to these values, else the encoding.
QString analogTextToStore(const QString& original, const AnalogScales& scales);
