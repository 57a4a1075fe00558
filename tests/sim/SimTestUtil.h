#pragma once
// Frame helpers shared by the simulator tests.

#include "SimEngine.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes withCrc(Bytes f) {
    simAppendCrc(f);
    return f;
}

inline Bytes read03(uint8_t st, uint16_t addr, uint16_t count) {
    return withCrc({st, 0x03, uint8_t(addr >> 8), uint8_t(addr), uint8_t(count >> 8), uint8_t(count)});
}

inline Bytes write06(uint8_t st, uint16_t addr, uint16_t value) {
    return withCrc({st, 0x06, uint8_t(addr >> 8), uint8_t(addr), uint8_t(value >> 8), uint8_t(value)});
}

inline Bytes write16(uint8_t st, uint16_t addr, const std::vector<uint16_t>& values) {
    Bytes f{
        st, 0x10, uint8_t(addr >> 8), uint8_t(addr), 0, uint8_t(values.size()), uint8_t(2 * values.size())};
    for (uint16_t v : values) {
        f.push_back(uint8_t(v >> 8));
        f.push_back(uint8_t(v));
    }
    return withCrc(f);
}

// Sends a frame to the engine and returns the answer without line effects.
inline Bytes ask(SimEngine& e, const Bytes& f, int64_t us = 0) {
    return e.answer(f.data(), f.size(), us);
}

// Value of one register as the bus reports it; -1 after an exception or silence.
inline int reg(SimEngine& e, uint8_t st, uint16_t addr, int64_t us = 0) {
    const Bytes r = ask(e, read03(st, addr, 1), us);
    if (r.size() != 7 || r[1] != 0x03) return -1;
    return (r[3] << 8) | r[4];
}

inline bool writeOk(SimEngine& e, uint8_t st, uint16_t addr, uint16_t value, int64_t us = 0) {
    const Bytes f = write06(st, addr, value);
    return ask(e, f, us) == f;
}

inline Bytes concat(const std::vector<SimEmission>& em) {
    Bytes all;
    for (const auto& x : em)
        all.insert(all.end(), x.bytes.begin(), x.bytes.end());
    return all;
}
