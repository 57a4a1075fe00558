#pragma once
// The rules of reading and writing one parameter by its function number, without widgets:
// scaling a typed value to the register, whether it fits, the 32-bit split and read-back,
// function-number parsing and stepping through the value list.
//
// Display-format codes (database column DotPosition): 0-4 unsigned 16-bit with decimals,
// 50-59 32-bit (this register the low word, the next one the high word), 90-94 signed
// 16-bit with decimals, anything else unsigned 16-bit.

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

class Device;

inline bool isWideCode(int code) {
    return code >= 50 && code <= 59;
}
inline bool isSignedCode(int code) {
    return code >= 90 && code <= 94;
}
// Registers one parameter of this code spans.
inline int registersOf(int code) {
    return isWideCode(code) ? 2 : 1;
}

// value x 10^(code mod 10), rounded to nearest with ties to even. The product is taken as
// exact when it lies within a rounding error of an integer or a half (typed 1.005 with two
// decimals is the tie 100.5, not 100.49999...).
int64_t scaleToRaw(double value, int code);
// Whether a raw value fits the register(s) of the code: 0..65535 unsigned, -32768..32767 signed,
// 0..4294967295 for 32-bit codes. The database's own limits are not checked here: the drive decides.
bool rawFits(int64_t raw, int code);

// A value typed for a parameter, strictly: digits with at most one sign in front and one decimal
// point, and no more decimals than the parameter shows. Anything else ("-", ".", "12-5", "1,5",
// "45.678" for two decimals) is refused with the reason in *why, never read as something the
// user did not type.
bool isStrictValueText(const QString& text, int code, QString* why);

enum class WriteRefusal { None, SameValue, Illegal };

// One write to queue: function 06 of word at the address, or function 16 of wide (low word first).
struct ParamWrite {
    bool wide = false;
    uint16_t word = 0; // two's complement for a negative signed value
    uint32_t wideValue = 0;
};

// The write of a typed text for a parameter of this code whose read-back text was lastRead.
// Refused: SameValue when the text is the one read back, Illegal when it is not a number or its
// raw value does not fit the register.
std::optional<ParamWrite> planWrite(const QString& text, const QString& lastRead, int code,
                                    WriteRefusal* why);

// "Same number, not modified" (both languages), "Illegal input value" / "输入值非法,不能修改",
// "sent to device" / "已发送到设备".
QString writeRefusalText(WriteRefusal why);
QString writeSentText();

// A 03 reply to a read of the parameter: empty when the byte count is 128 (the drive's way of
// saying nothing), otherwise the value (first register, plus the second x 65536 for wide codes).
struct ReadBack {
    bool empty = false;
    uint32_t value = 0;
};
std::optional<ReadBack> decodeReadBack(std::span<const uint8_t> reply, int code);
// Text of a read-back: the code's format when a parameter is selected, else plain decimal.
QString readBackText(const ReadBack& rb, int code, bool selected);
// Format of a value that may be 32-bit (codes 50-54: signed 32-bit with decimals).
QString formatWide(uint32_t value, int code);

// The register of a typed function number: group key (first two characters) + two decimal
// digits (characters 4 and 5). Nothing for a text of five characters or fewer than that, an
// unknown key or digits that are not digits. Like every key look-up, an "F"/"P" key sets the
// function prefix.
std::optional<uint16_t> registerOfFunction(const Device& dev, const QString& text);

// Steps the device's current entry back (-1) or forward (+1), wrapping, to the next entry with a
// function number; returns that number, or empty after a whole round without one.
QString stepFunction(Device& dev, int direction);
