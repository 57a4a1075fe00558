#pragma once
// One bus: the two command queues, the state of the line and the counters of one port, and the
// rules for queueing a request on it. Whoever runs the bus owns it (the application's runtime,
// drivectl's session, a test's fixture); its poll scheduler drives it, devices reach it through
// Device::bus(), windows through their host. Nothing outside the link layer reaches a bus but
// through one of those. The message log is the program's, not the bus's (MessageLog.h).

#include "CommandQueues.h"
#include "MessageLog.h"

#include <array>
#include <cstdint>
#include <span>

// Frame sizes on the line.
namespace linkframe {
constexpr int kMaxRequestBody = 16; // longest request before its CRC (a 32-bit write is 11 bytes)
constexpr int kMaxRequest = kMaxRequestBody + 2; // with its CRC
constexpr int kMaxReply = 251;                   // at most this many reply bytes are gathered
} // namespace linkframe

class CommPort;

// The exchange on the line, owned by the poll scheduler and read by the link layer only:
// listeners get the frames with the events (PollScheduler::onRequestSent, ReplyEvent).
struct LinkState {
    std::array<uint8_t, linkframe::kMaxRequest> request{}; // the request last written, CRC included
    int requestSize = 0;
    uint8_t requestControl = 0; // control byte of the record it came from (cyclic range for a typed frame)
    bool requestUrgent = false; // it was an urgent one-shot request (stop), sent even while polling is paused
    std::array<uint8_t, linkframe::kMaxReply> reply{}; // the reply being gathered, then the last one handled
    int gathered = 0;                                  // reply bytes gathered so far
    int lastReplySize = 0; // length of the last complete frame handled (0 before the first)
    // The time-out step is due: a request was written and no reply ended it yet. Also set when the
    // scheduler starts, so the first due tick runs the time-out step before the first request.
    bool awaiting = true;
    // A request was written and neither answered nor timed out: only then does a reply count.
    bool unanswered = false;

    // Who may queue commands now: set by the poll scheduler while it exists.
    bool schedulerAttached = false;
    bool pollingPaused = false;
    const CommPort* port = nullptr;

    std::span<const uint8_t> requestFrame() const {
        return {request.data(), static_cast<size_t>(requestSize)};
    }
    std::span<const uint8_t> lastReply() const { return {reply.data(), static_cast<size_t>(lastReplySize)}; }
};

struct LinkCounters {
    uint16_t sent = 0;
    uint16_t received = 0;
    uint16_t good = 0;
    uint16_t timeouts = 0;
    uint16_t secondsTick = 0;
    uint16_t lateReplies = 0; // answers that came after their request had timed out
    uint16_t dupReplies = 0;  // frames that answered nothing outstanding otherwise (repeats, strays)
    void zero() { sent = received = good = timeouts = lateReplies = dupReplies = 0; }
};

// Station 0 (broadcast) and 248-255 (reserved) are never polled nor sent commands: the queueing
// functions of Bus refuse them. The serial monitor's typed frames go out as typed.
inline bool stationAddressable(uint8_t station) {
    return station >= 1 && station <= 247;
}

class Bus {
public:
    // While a poll scheduler drives this bus, a one-shot request is also refused when it could
    // not go out now: the port is closed, or polling is paused and the request is not urgent.
    // The reason of a refusal is in queues.lastRefusal.
    bool queueRequest(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control,
                      Urgency urgency = Urgency::Normal);
    bool queueWrite32(uint8_t station, uint16_t addr, uint32_t value, uint8_t control);
    // Function 15 or 16 with several values, as CommandQueues::queueWriteMultiple, on the same terms.
    bool queueWriteMultiple(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                            std::span<const uint8_t> data, uint8_t control);
    // A cyclic read at its own pace (CommandQueues::queueCyclicEvery), refused for stations 0 and 248-255.
    bool queueCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity, int everyMs);
    bool removeCyclic(uint8_t station, uint8_t func, uint16_t addr);
    bool keepOnlyCyclic(uint8_t station, uint8_t func, uint16_t addr);
    // Why the last refused request was refused (None after one was queued).
    QueueRefusal lastRefusal() const { return queues.lastRefusal; }

    CommandQueues queues;
    LinkState line; // written by the poll scheduler; read by the link layer only
    LinkCounters counters;

private:
    // A one-shot request is taken only when it can go out now: never queued to go out late.
    bool takesOneShot(Urgency urgency);
    bool refuseStation(uint8_t station);
};
