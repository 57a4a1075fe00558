/*
 * Gives the drive model one set of names for its Modbus addresses, with helpers that round a
 * computed value into a 16-bit word and tell how many decimals a display code carries. The
 * constants are inline, so several source files can include them without clashing definitions.
 */
#pragma once
// Register addresses and small helpers shared by the drive model's files.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace simreg {

inline constexpr uint16_t kCommandReg = 0x2000;
inline constexpr uint16_t kCommSetpointReg = 0x2001;
inline constexpr uint16_t kPercentReg = 0x1000;
inline constexpr uint16_t kStateReg = 0x3000;
inline constexpr uint16_t kMonitorReg = 0x7000;
inline constexpr uint16_t kMonitorCount = 0x80;
inline constexpr uint16_t kFaultReg = 0x8000;
inline constexpr uint16_t kHistoryFirst = 0xF90E;
inline constexpr uint16_t kHistoryLast = 0xF92C;
inline constexpr uint16_t kPasswordReg = 0x1F00;
inline constexpr uint16_t kInitReg = 0x1F01;
inline constexpr uint16_t kWqResetReg = 0x0D01;
inline constexpr uint16_t kCommandSource = 0xF002;
inline constexpr uint16_t kMainSource = 0xF003;
inline constexpr uint16_t kAuxSource = 0xF004;
inline constexpr uint16_t kMaxFreq = 0xF00C;
inline constexpr uint16_t kAccelTime = 0xF011;
inline constexpr uint16_t kDecelTime = 0xF012;

// Family K and the compressor controller keep their live values in the first registers.
inline constexpr uint16_t kKStatusCount = 41;
// builtinSimParams() creates these rows with literal numbers, so an address changed here has to be
// changed there as well.
inline constexpr uint16_t kKSetpoint = 100, kKSource = 101, kKCommandSource = 102, kKMaxFreq = 103,
                          kKAccel = 106, kKDecel = 107, kKRatedCurrent = 116, kKPressure = 200;
inline constexpr uint16_t kKInit = 117; // also the compressor's
inline constexpr uint16_t kAcStatusCount = 21;
inline constexpr uint16_t kAcLoadPressure = 100, kAcUnloadPressure = 101, kAcFanStart = 104,
                          kAcStartDelay = 200, kAcLoadDelay = 201, kAcStopDelay = 203, kAcMaxFreq = 207,
                          kAcMinFreq = 208;

inline constexpr double kJogHz = 5.0;
inline constexpr double kDefaultRamp = 10.0; // Hz/s without a usable acceleration time

// The negated test sends NaN to 0 together with zero and negative values; v <= 0 would not catch
// it. 49.6 becomes 50 and 70000 becomes 65535.
inline uint16_t clampWord(double v) {
    if (!(v > 0)) return 0;
    return static_cast<uint16_t>(std::min(65535.0, std::round(v)));
}

// Codes 50 to 54 and 90 to 94 carry their decimals in the last digit: 52 gives 2, 91 gives 1.
// Codes outside the three ranges, such as 20, count as whole numbers.
inline int decimalsOf(uint8_t dot) {
    if (dot <= 4) return dot;
    if (dot >= 50 && dot <= 54) return dot - 50;
    if (dot >= 90 && dot <= 94) return dot - 90;
    return 0;
}

} // namespace simreg
