// Value-list look-ups and reply decoding on a large value list (2,000 registers, about the
// size of a drive's whole parameter set). For scale: one 12-register reply takes 29 bytes on
// the wire, about 33 ms at 9600 baud and 2.5 ms at 115200 baud.

#include "Bus.h"
#include "DeviceList.h"
#include "Frames.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kEntries = 2000;
constexpr int kRegs = 12;

// Registers in runs of 20 with a gap of 12 after each run, starting at 0xF000.
std::unique_ptr<Device> bigDevice() {
    auto d = std::make_unique<Device>(QStringLiteral("bench"), QStringLiteral("01"));
    uint16_t a = 0xF000 - 0x4000;
    for (int i = 0; i < kEntries; ++i) {
        RegisterValue r;
        r.address = a;
        d->values.push_back(r);
        a = uint16_t(a + ((i + 1) % 20 == 0 ? 13 : 1));
    }
    return d;
}

std::vector<uint8_t> readReply(uint8_t station, int regs) {
    std::vector<uint8_t> f{station, 3, uint8_t(regs * 2)};
    for (int i = 0; i < regs; ++i) {
        f.push_back(uint8_t(i >> 8));
        f.push_back(uint8_t(i * 7));
    }
    const uint16_t crc = modbusCrc(f.data(), f.size());
    f.push_back(uint8_t(crc & 0xFF));
    f.push_back(uint8_t(crc >> 8));
    return f;
}

// Look-ups in random order: the hint never helps, every call is a binary search.
void BM_getAddrInd_Search(benchmark::State& state) {
    auto d = bigDevice();
    std::vector<uint16_t> keys;
    std::mt19937 rng(7);
    keys.reserve(4096);
    for (int i = 0; i < 4096; ++i)
        keys.push_back(d->values[rng() % kEntries].address);
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d->indexOfAddress(keys[k]));
        k = (k + 1) & 4095;
    }
}
BENCHMARK(BM_getAddrInd_Search);

// Consecutive look-ups through valueOf: the hint finds each next register at once.
void BM_getAddrInd_Consecutive(benchmark::State& state) {
    auto d = bigDevice();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d->valueOf(d->values[i].address));
        i = i + 1 < d->values.size() ? i + 1 : 0;
    }
}
BENCHMARK(BM_getAddrInd_Consecutive);

// Absent addresses (in the gaps): a full search that finds nothing.
void BM_getAddrInd_Absent(benchmark::State& state) {
    auto d = bigDevice();
    const uint16_t gap = uint16_t(d->values[19].address + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(d->indexOfAddress(gap));
}
BENCHMARK(BM_getAddrInd_Absent);

// One 12-register reply whose registers are all in the list (the cyclic case).
void BM_RecePro12_Existing(benchmark::State& state) {
    resetMessageLog();
    auto d = bigDevice();
    const std::vector<uint8_t> reply = readReply(1, kRegs);
    const uint16_t start = d->values[1000].address;
    for (auto _ : state) {
        d->decodeReply(start, reply.data(), int(reply.size()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecePro12_Existing);

// One 12-register reply into the gap after a run: 12 entries are created. The list is
// restored outside the timed part, so every iteration starts from the same 2,000 entries.
void BM_RecePro12_NewEntries(benchmark::State& state) {
    resetMessageLog();
    auto d = bigDevice();
    const std::vector<RegisterValue> original = d->values;
    const std::vector<uint8_t> reply = readReply(1, kRegs);
    const uint16_t start = uint16_t(d->values[999].address + 1);
    for (auto _ : state) {
        d->decodeReply(start, reply.data(), int(reply.size()));
        state.PauseTiming();
        d->values = original;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecePro12_NewEntries);

// The device layer's whole share of one good reply: station look-up among 32 devices
// (another station answered last, so the cache misses), decoding 12 registers into a
// 2,000-entry list and the status decoding the monitoring panel asks for.
void BM_DecodeReply12_EndToEnd(benchmark::State& state) {
    resetMessageLog();
    DeviceList list(QString(), false);
    for (int s = 1; s <= 32; ++s)
        list.addDevice(std::make_unique<Device>(QStringLiteral("d%1").arg(s), QString::asprintf("%02X", s)));
    Device* dev = list.at(31);
    dev->values = bigDevice()->values;
    dev->storeValue(0x7000, 0, 0);
    const std::vector<uint8_t> frame = readReply(32, kRegs);
    for (auto _ : state) {
        list.byStation(1);
        Device* d = list.findStation(32);
        list.decodeReply(d, 0x7000, frame.data(), int(frame.size()));
        benchmark::DoNotOptimize(d->decodeStatus(0x7000));
    }
}
BENCHMARK(BM_DecodeReply12_EndToEnd);

} // namespace

BENCHMARK_MAIN();
