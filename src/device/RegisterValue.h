#pragma once
// One entry of a device's value list: a register described by the parameter database
// or read from the drive, with its last raw value and how to show it.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>

// Raw value of a register that has not been read yet (shown as the caller's null text).
constexpr uint16_t kNoValue = 17779;
// No position: value-list and grid look-ups that found nothing.
constexpr uint16_t kNotFound = 9999;
// Unknown function-group key.
constexpr uint16_t kUnknownKey = 65535;
// Write property of entries created by a reply for an undescribed register (read-only monitor value).
constexpr uint16_t kProMonitor = 32;

struct RegisterValue {
    uint16_t address = 0;       // register address (database "ID")
    uint16_t raw = kNoValue;    // last raw value read
    uint16_t stamp = 0;         // secondsTick when v was stored
    QString unit;               // unit ("Unit")
    QString name;               // name ("Name")
    QString functionNumber;     // function number text ("FunctNo")
    uint8_t formatCode = 0;     // display-format code ("DotPosition")
    uint16_t defaultRaw = 0;    // default raw value ("Default1")
    QString maxText;            // maximum ("MaxValue")
    QString minText;            // minimum ("MinValue")
    uint16_t writeProperty = 0; // write property code ("WriteProperty")
    QString description;        // description ("DetailDesc")
};

// The first of the values in [first, last), kept in ascending address order, whose address is
// at or above address.
template <class It> It firstAtOrAbove(It first, It last, uint16_t address) {
    return std::lower_bound(first, last, address,
                            [](const RegisterValue& v, uint16_t a) { return v.address < a; });
}

// Decimal places a display-format code shows (0-4, 32-bit 50-54, signed 90-94); nothing for
// the other codes (bits, hex, text).
inline std::optional<int> decimalsOfFormat(int code) {
    if (code >= 0 && code <= 4) return code;
    if (code >= 50 && code <= 54) return code - 50;
    if (code >= 90 && code <= 94) return code - 90;
    return std::nullopt;
}
// The same with 0 for the codes that show no decimals.
inline int shownDecimals(int code) {
    return decimalsOfFormat(code).value_or(0);
}

// Access text of a write property: "write", "stopWrite", "writeOnly", "readOnly" (or Chinese).
QString accessText(uint16_t pro);
// Kind text of a write property ("factory corrected", "study param", ...), possibly empty.
QString propertyKindText(uint16_t pro);
// Marker of a write property: "●" read-only, "★" odd, "☆" even.
QString accessMarker(uint16_t pro);
