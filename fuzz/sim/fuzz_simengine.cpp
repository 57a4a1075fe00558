// Fuzzes the receive engine of the simulated bus: arbitrary bytes arrive in chunks separated by
// pauses of any length, addressed to drives of every family. The engine must never crash, and
// every reply it sends must be a well-formed frame with a good CRC unless corruption was asked for.

#include "SimEngine.h"

#include "Frames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The emissions of one call may hold several replies back to back (several requests in one
// chunk); each must be a whole frame with a good CRC from a station on the bus.
void checkReply(const std::vector<SimEmission>& em) {
    std::vector<uint8_t> all;
    for (const auto& e : em)
        all.insert(all.end(), e.bytes.begin(), e.bytes.end());
    size_t at = 0;
    while (at < all.size()) {
        check(all.size() - at >= 5);
        const uint8_t* f = all.data() + at;
        const uint8_t func = f[1];
        size_t len = 8;
        if (func & 0x80) {
            len = 5;
            check(f[2] >= 1 && f[2] <= 3);
        } else if (func == 3) {
            len = 5u + f[2];
        } else {
            check(func == 6 || func == 16);
        }
        check(len <= 255 && at + len <= all.size());
        check(f[0] >= 1 && f[0] <= 4);
        const uint16_t crc = modbusCrc(f, len - 2);
        check(f[len - 2] == (crc & 0xFF) && f[len - 1] == (crc >> 8));
        at += len;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SimLineConfig line;
    line.emulateLine = data[0] & 1;
    line.baud = (data[0] & 2) ? 115200 : 9600;
    line.turnaroundUs = (data[0] & 4) ? 2000 : 0;
    SimFaultConfig faults;
    faults.split = data[0] & 8;
    SimEngine engine(line, faults, 1);
    engine.addDrive(1, QStringLiteral("TB20"));
    engine.addDrive(2, QStringLiteral("KR31E"));
    engine.addDrive(3, QStringLiteral("AC60E"));
    engine.addDrive(4, QStringLiteral("WQ20E"));
    if (data[0] & 16) engine.drive(1)->raiseFault(7);

    // Records: [length][pause in units of 0.5 ms][length bytes]
    int64_t now = 0;
    size_t i = 1;
    while (i + 2 <= size) {
        const size_t len = data[i];
        now += static_cast<int64_t>(data[i + 1]) * 500;
        i += 2;
        const size_t n = std::min(len, size - i);
        checkReply(engine.receive(data + i, n, now));
        i += n;
        if (const auto d = engine.deadline(); d && (data[0] & 32)) checkReply(engine.poll(*d));
    }
    checkReply(engine.poll(now + 1000000));
    return 0;
}
