// Feeds arbitrary byte streams to the scheduler's receive path, in chunks of any size, mixed
// with ticks, queue changes and well-formed replies, and checks the link bookkeeping after
// every step. Out-of-bounds access inside the line's frames would first corrupt the fields
// that follow them, so those are checked against what the fake port saw.
//
// Input: a sequence of operations; the top two bits of each operation byte choose:
//   00 LLLLLL         chunk of L bytes taken from the input
//   01 HHHHHH LLLLLLLL chunk of H*256+L bytes (large chunks, above the 256-byte buffers)
//   10 TTTTTT         T+1 timer ticks, the fake clock advancing 10 ms per tick
//   11 xxxxxx         a control operation (see control()).

#include "Bus.h"
#include "CommPort.h"
#include "Frames.h"
#include "PollScheduler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class Port : public CommPort {
public:
    bool opened = true;
    bool accept = true;
    uint16_t accepted = 0;
    bool open(QString* = nullptr) override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool write(const uint8_t* data, int len) override {
        if (!opened || !accept || !data || len <= 0 || len > linkframe::kMaxRequest) return false;
        ++accepted;
        return true;
    }
    bool allWritten() const override { return true; }
};

class Directory : public DeviceDirectory {
public:
    // The scheduler only passes the device pointer on: a station's byte here stands in for it.
    Device* findStation(uint8_t station) override {
        return station % 4 == 1 ? reinterpret_cast<Device*>(&tokens_[station]) : nullptr;
    }
    void decodeReply(Device*, uint16_t, const uint8_t* recBuf, int len) override {
        if (len < 3 || len >= 99) std::abort();
        volatile uint8_t sink = 0;
        for (int i = 0; i < len; ++i)
            sink = sink ^ recBuf[i]; // touch every byte handed over
    }

private:
    char tokens_[256] = {};
};

struct Reader {
    const uint8_t* p;
    size_t n;
    size_t i = 0;
    bool more() const { return i < n; }
    uint8_t byte() { return i < n ? p[i++] : 0; }
};

void check(const Port& port, const PollScheduler& list) {
    if (list.ticksThisSecond < 0 || list.ticksThisSecond > 99) std::abort();
    const Bus& w = list.bus();
    if (w.line.gathered < 0 || w.line.gathered > linkframe::kMaxReply) std::abort();
    if (w.line.lastReplySize < 0 || w.line.lastReplySize > linkframe::kMaxReply) std::abort();
    if (w.line.requestSize < 0 || w.line.requestSize > linkframe::kMaxRequest) std::abort();
    if (w.line.unanswered && !w.line.awaiting) std::abort();
    if (w.counters.sent != port.accepted) std::abort();
    if (w.counters.good > w.counters.received) std::abort();
    if (w.queues.oneShot.size() > static_cast<size_t>(kMaxOneShot) + kMaxUrgent) std::abort();
}

// A reply that passes the CRC check, shaped after the request last sent.
std::vector<uint8_t> replyToLastRequest(const Bus& w, Reader& in) {
    const auto& request = w.line.request;
    std::vector<uint8_t> f{request[0], request[1]};
    if (f[1] == 3) {
        const int count = std::min<int>(in.byte(), 127);
        f.push_back(static_cast<uint8_t>(count));
        for (int i = 0; i < count; ++i)
            f.push_back(in.byte());
    } else {
        for (int i = 2; i < 6; ++i)
            f.push_back(request[static_cast<size_t>(i)]);
    }
    const uint16_t crc = modbusCrc(f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc & 0xFF));
    f.push_back(static_cast<uint8_t>(crc >> 8));
    return f;
}

void feed(PollScheduler& list, const std::vector<uint8_t>& bytes, size_t split) {
    split = std::min(split, bytes.size());
    if (split > 0) list.onPortData(bytes.data(), static_cast<int>(split));
    if (split < bytes.size()) list.onPortData(bytes.data() + split, static_cast<int>(bytes.size() - split));
}

void control(uint8_t op, Reader& in, PollScheduler& list, Port& port) {
    Bus& bus = list.bus();
    switch (op & 0x3F) {
    case 0: {
        const uint8_t st = in.byte(), fn = in.byte(), ctl = in.byte();
        const uint16_t addr = static_cast<uint16_t>(in.byte() << 8 | in.byte());
        bus.queueRequest(st, fn, addr, in.byte(), ctl);
        break;
    }
    case 1:
        bus.queueWrite32(in.byte(), static_cast<uint16_t>(in.byte() << 8 | in.byte()),
                         0x12345678u * in.byte(), in.byte());
        break;
    case 2:
        bus.removeCyclic(in.byte(), in.byte(), (in.byte() & 1) ? kAllCyclic : in.byte());
        break;
    case 3:
        bus.keepOnlyCyclic(in.byte(), in.byte(), in.byte());
        break;
    case 4:
        list.fastSend = !list.fastSend;
        break;
    case 5:
        list.setPollingEnabled(!list.pollingEnabled());
        break;
    case 6:
        port.opened = !port.opened;
        break;
    case 7:
        port.accept = !port.accept;
        break;
    case 8:
        list.runPendingFastSend();
        break;
    case 9:
        list.onPortData(nullptr, 0);
        break;
    case 10:
        list.pollIntervalMs = static_cast<uint16_t>(in.byte() * 4);
        break;
    case 11: {
        const uint8_t frame[20] = {in.byte(), in.byte(), in.byte(), in.byte(), in.byte(), in.byte()};
        list.sendRaw(frame, in.byte() % 20, in.byte() & 1);
        break;
    }
    case 12:
        list.cycleCount = static_cast<uint16_t>(in.byte() << 8 | in.byte());
        break;
    default: {
        const auto reply = replyToLastRequest(list.bus(), in);
        feed(list, reply, in.byte());
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetMessageLog();
    Bus bus;
    Port port;
    Directory dir;
    PollScheduler list(bus, &port, &dir, false);
    int64_t now = 0;
    list.clock = [&now] { return now; };
    list.onReplyForMain = [](const ReplyEvent& e) {
        if (!e.device || e.reply.size() < 5 || e.request.size() < 8) std::abort();
    };
    // A few requests so that there is traffic to answer even for short inputs.
    bus.queueRequest(1, 3, 0xF002, 12, 89);
    bus.queueRequest(5, 6, 0x2000, 1, 103);
    bus.queueRequest(1, 3, 0x1000, 2, 1);

    Reader in{data, size};
    std::vector<uint8_t> chunk;
    while (in.more()) {
        const uint8_t op = in.byte();
        switch (op >> 6) {
        case 0:
        case 1: {
            size_t len = op & 0x3F;
            if (op >> 6 == 1) len = len << 8 | in.byte();
            len = std::min(len, in.n - in.i);
            chunk.assign(in.p + in.i, in.p + in.i + len);
            in.i += len;
            // An exactly sized heap copy, so reading past the chunk is caught as well.
            list.onPortData(chunk.empty() ? nullptr : chunk.data(), static_cast<int>(chunk.size()));
            break;
        }
        case 2:
            for (int t = 0; t <= (op & 0x3F); ++t) {
                now += 10'000;
                list.onTick();
            }
            break;
        default:
            control(op, in, list, port);
            break;
        }
        check(port, list);
    }
    return 0;
}
