#pragma once
// Modbus RTU framing helpers and the small text conversions used for frames.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>

// The Modbus function codes the program uses.
inline constexpr uint8_t kReadCoils = 1;
inline constexpr uint8_t kReadDiscreteInputs = 2;
inline constexpr uint8_t kReadHoldingRegisters = 3;
inline constexpr uint8_t kReadInputRegisters = 4;
inline constexpr uint8_t kWriteSingleCoil = 5;
inline constexpr uint8_t kWriteSingleRegister = 6;
inline constexpr uint8_t kWriteMultipleCoils = 15;
inline constexpr uint8_t kWriteMultipleRegisters = 16;
// The drive's user password (PP.00): never shown, logged or stored.
inline constexpr uint16_t kPasswordRegister = 0x1F00;

uint16_t modbusCrc(const uint8_t* data, size_t n);

// CRC over frame[0..n-1], stored at n (low byte) and n+1 (high byte). Returns the length with
// the CRC (n + 2), or 0 when n is below 1 or the CRC would not fit into frame.
int appendCrc(std::span<uint8_t> frame, int n);
// CRC over recBuf[0..n-3] compared with recBuf[n-2] (low), recBuf[n-1] (high).
bool crcMatches(const uint8_t* recBuf, int n);

// How a reply frame (CRC included, already checked) relates to the request it should answer.
// request: the request frame as written (its CRC, when present, is not looked at).
enum class ReplyMatch {
    Answers,   // same station and function; 01/02: byte count (quantity + 7) / 8; 03/04: byte count
               // 2 x quantity; 05/06: address and value echoed; 15/16: address and quantity echoed
    Exception, // same station, function + 0x80, 5 bytes: a Modbus exception reply
    Mismatch,  // anything else: another station, another function, a wrong count or echo
};
ReplyMatch matchReply(std::span<const uint8_t> request, std::span<const uint8_t> reply);
// The meaning of a Modbus exception code ("illegal data address"), "unknown exception" otherwise:
// exceptionName() in English (the message log), exceptionMeaning() in the language in use.
const char* exceptionName(uint8_t code);
QString exceptionMeaning(uint8_t code);

QString toSpacedHex(const uint8_t* bytes, int n); // "01 03 " (upper case, trailing space)
// The same for frames shown in the message log and the traffic memo: a write to the password
// register 0x1F00 (request or echo) shows its value and CRC as "**", since the CRC would give the
// password away as well. Only the wire carries the password.
QString toLoggedHex(const uint8_t* bytes, int n);
QString toHex(const uint8_t* bytes, int n); // "0103"
uint8_t hexPairToByte(QChar hi, QChar lo);
// Converts two characters at a time into dest (at most destSize bytes); returns false only for an
// empty text. *written (optional) receives the number of bytes produced.
bool parseHexBytes(const QString& text, uint8_t* dest, int destSize, int* written = nullptr);
// At least four decimal numbers separated by spaces/commas -> 6-byte request in dest (>= 6 bytes).
bool parseDecimalBytes(const QString& text, uint8_t* dest, int destSize);
uint32_t parseHexNumber(const QString& text);
bool isNumberText(const QString& text);
bool isDigitText(const QString& text);
bool isUnusableName(const QString& text);
int lastUnderscorePos(const QString& text);
int decimalCount(const QString& text);
