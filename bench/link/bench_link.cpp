// Cost of the scheduler's hot paths: an idle 10 ms tick, and one complete exchange
// (request built and written, reply gathered from chunks, CRC checked, queues advanced,
// device decode and events called). Each exchange also reports how many heap allocations it
// made (should be 0) and the wire time of the same exchange at 115200 baud for scale.

#include "Bus.h"
#include "CommPort.h"
#include "Frames.h"
#include "PollScheduler.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Counts allocations from all threads. It is constant-initialized, so it is ready even for
// allocations made by other static initializers.
std::atomic<long> gAllocations{0};
}

// Replaces the global operator for the whole program; the default array form forwards here, so
// vectors, strings and new[] are all counted. Relaxed order is enough because the counter guards
// no other data.
void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for lack of memory, so at least one byte
    // is requested.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Has to be replaced together with operator new, because the memory comes from malloc and must go
// back through free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// A port in memory: it is always open, and a write finishes at once and only keeps a copy of the
// frame. No driver or wire time enters the measurements.
class Port : public CommPort {
public:
    uint8_t last[256];
    int lastLen = 0;
    bool open(QString* = nullptr) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool write(const uint8_t* data, int len) override {
        for (int i = 0; i < len; ++i)
            last[i] = data[i];
        lastLen = len;
        return true;
    }
    bool allWritten() const override { return true; }
};

// Replaces the device list with a minimal decoder that allocates nothing. The pointers it hands
// out are mere tokens and must never be dereferenced as a Device.
class Directory : public DeviceDirectory {
public:
    uint32_t sum = 0;
    // The scheduler only passes the device pointer on: a station's byte here stands in for it.
    Device* findStation(uint8_t station) override { return reinterpret_cast<Device*>(&tokens_[station]); }
    void decodeReply(Device*, uint16_t addr, const uint8_t* recBuf, int len) override {
        // Skips the three header bytes and stops before the two CRC bytes. For 12 registers len is
        // 29, so i runs from 3 to 25 and 12 words are added.
        for (int i = 3; i + 1 < len - 2; i += 2)
            sum += static_cast<uint32_t>(recBuf[i] << 8 | recBuf[i + 1]);
        sum += addr;
    }

private:
    // One byte for every possible uint8_t station, so the index is always in range and each
    // station has its own non-null address.
    char tokens_[256] = {};
};

// Builds a valid Modbus reply: station, function 3, byte count, data, then the CRC with its low
// byte first. The byte count must fit one byte, so 127 registers is the limit; the largest used
// here, 120, gives 240.
std::vector<uint8_t> readReply(uint8_t station, int registers) {
    std::vector<uint8_t> f{station, 3, static_cast<uint8_t>(registers * 2)};
    for (int i = 0; i < registers * 2; ++i)
        f.push_back(static_cast<uint8_t>(i * 13));
    const uint16_t crc = modbusCrc(f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc & 0xFF));
    f.push_back(static_cast<uint8_t>(crc >> 8));
    return f;
}

double wireUs(int bytes) {
    // Ten bits per byte on the line: start, eight data bits and stop. 37 bytes take about 3,212
    // µs.
    return bytes * 10 * 1e6 / 115200.0;
}

void BM_IdleTick(benchmark::State& state) {
    resetMessageLog();
    Bus bus;
    Port port;
    Directory dir;
    PollScheduler list(bus, &port, &dir, false);
    list.pollIntervalMs = 80;
    // Queued so that the tick has a request waiting and the time covers holding it back, not an
    // empty queue.
    bus.queueRequest(1, 3, 0xF002, 12, 89);
    for (auto _ : state) {
        list.msSinceSend = 0; // never due
        list.onTick();
    }
    benchmark::DoNotOptimize(bus.counters.secondsTick);
}
BENCHMARK(BM_IdleTick);

// One poll of a cyclic request for `registers` registers; the reply arrives in `chunks` pieces.
void BM_Exchange(benchmark::State& state) {
    const int registers = static_cast<int>(state.range(0));
    const int chunks = static_cast<int>(state.range(1));
    resetMessageLog();
    Bus bus;
    Port port;
    Directory dir;
    PollScheduler list(bus, &port, &dir, false);
    uint32_t events = 0;
    // The handlers add to events, which is passed to DoNotOptimize later, so the compiler cannot
    // drop their work.
    list.onRequestSent = [&](std::span<const uint8_t> request) { events += uint32_t(request.size()); };
    list.onReplyForMain = [&](const ReplyEvent& e) { events += e.address; };
    list.onReplyForWindow = [&](const ReplyEvent& e) { events += e.address; };
    bus.queueRequest(1, 3, 0xF002, static_cast<uint16_t>(registers), 89);
    bus.queueRequest(1, 3, 0xF100, static_cast<uint16_t>(registers), 89);
    // One frame serves both queued requests, because a read reply carries the station, function
    // and byte count but no register address.
    const std::vector<uint8_t> reply = readReply(1, registers);
    const int n = static_cast<int>(reply.size());
    // Rounded up so that no more than the wanted number of chunks results: 29 bytes in 3 chunks
    // gives pieces of 10, 10 and 9.
    const int piece = (n + chunks - 1) / chunks;

    // Read after the set-up, so the queues, handlers and reply buffer built above are not counted.
    const long allocBefore = gAllocations.load();
    for (auto _ : state) {
        list.sendNextRequest();
        for (int off = 0; off < n; off += piece)
            list.onPortData(reply.data() + off, std::min(piece, n - off));
    }
    const long allocs = gAllocations.load() - allocBefore;
    // If the scheduler accepted no reply, the time would describe some other path, so the result
    // is rejected.
    if (bus.counters.good == 0) state.SkipWithError("no reply was accepted");
    benchmark::DoNotOptimize(events);
    benchmark::DoNotOptimize(dir.sum);
    state.counters["allocs_per_op"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    // A read request is 8 bytes, so with a 29-byte reply the exchange puts 37 bytes on the wire.
    state.counters["wire_us_115200"] = wireUs(8 + n);
    state.SetLabel(std::to_string(n) + "-byte reply");
}
// Pairs of register count and chunk count.
BENCHMARK(BM_Exchange)->Args({1, 1})->Args({12, 1})->Args({12, 3})->Args({47, 2})->Args({120, 1});

// Reply path alone: chunk in, CRC, queues, decode, events.
void BM_ReplyOnly(benchmark::State& state) {
    resetMessageLog();
    Bus bus;
    Port port;
    Directory dir;
    PollScheduler list(bus, &port, &dir, false);
    uint32_t events = 0;
    list.onReplyForMain = [&](const ReplyEvent& e) { events += e.address; };
    bus.queueRequest(1, 3, 0xF002, 12, 89);
    list.sendNextRequest();
    const std::vector<uint8_t> reply = readReply(1, 12);
    const long allocBefore = gAllocations.load();
    for (auto _ : state)
        list.onPortData(reply.data(), static_cast<int>(reply.size()));
    state.counters["allocs_per_op"] = benchmark::Counter(
        static_cast<double>(gAllocations.load() - allocBefore), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_ReplyOnly);

void BM_Crc(benchmark::State& state) {
    const std::vector<uint8_t> reply = readReply(1, 12);
    // The CRC runs over all 29 bytes of the frame, including the two CRC bytes at its end.
    for (auto _ : state)
        benchmark::DoNotOptimize(modbusCrc(reply.data(), reply.size()));
}
BENCHMARK(BM_Crc);

} // namespace

BENCHMARK_MAIN();
