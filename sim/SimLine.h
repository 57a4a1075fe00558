#pragma once
// Timing of an RS-485 line and the faults the simulated bus can inject into its replies.

#include <cstdint>

enum class SimParity { None, Odd, Even };

struct SimLineConfig {
    int baud = 9600;
    SimParity parity = SimParity::None;
    int stopBits = 1;
    // Wire time of request and reply is added to every answer (start, data, parity and stop bits).
    bool emulateLine = false;
    // Time the drive takes between the end of a request and the first byte of its reply.
    int turnaroundUs = 0;
    // Bytes of one request separated by at least this much silence belong to different frames.
    // 0 means 3.5 character times (1750 us above 19200 baud), as the line requires.
    int frameGapUs = 0;

    int bitsPerChar() const { return 1 + 8 + (parity == SimParity::None ? 0 : 1) + (stopBits >= 2 ? 2 : 1); }
    // Microseconds that n characters occupy the wire.
    int64_t wireUs(int64_t n) const {
        return baud > 0 ? (n * bitsPerChar() * 1000000LL + baud - 1) / baud : 0;
    }
    // The silent interval that ends a frame.
    int64_t silentUs() const { return baud > 19200 ? 1750 : (wireUs(7) + 1) / 2; }
    int64_t gapUs() const { return frameGapUs > 0 ? frameGapUs : silentUs(); }
};

struct SimFaultConfig {
    double drop = 0;      // fraction of replies not sent
    double corrupt = 0;   // fraction of replies sent with a wrong CRC
    bool split = false;   // replies leave in random chunks
    int delayUs = 0;      // extra delay before every reply
    double noise = 0;     // fraction of replies preceded by a few random bytes
    int duplicateUs = -1; // every reply sent a second time this long after the first (-1: never)
};
