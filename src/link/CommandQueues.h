#pragma once
// The two request queues: oneShot (one-shot, at most 10, FIFO) and cyclic (cyclic).
// A command record is the request frame before its CRC followed by a control byte:
// 7 bytes for 03/06, 12 bytes for 16. At most kMaxOneShot ordinary one-shot records wait;
// urgent ones may add up to kMaxUrgent more.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

constexpr uint8_t kCyclicControl = 89;  // control >= 89: cyclic
constexpr uint8_t kSpacedControl = 102; // control >= 102: every (control-100)-th cycle
constexpr uint16_t kAllCyclic = 19997;  // removeCyclic: remove every cyclic record
constexpr int kMaxOneShot = 10;
constexpr int kMaxUrgent = 4;

// Why a request was not queued (CommandQueues::lastRefusal).
enum class QueueRefusal {
    None,
    BadStation,    // station 0 (broadcast) or 248-255 (reserved)
    BadRequest,    // not a request the queue can hold (a 32-bit write with a cyclic control byte)
    QueueFull,     // kMaxOneShot one-shot requests are already waiting
    Duplicate,     // a request to the same register of the same station is already waiting
    PollingPaused, // the poll scheduler is paused (serial monitor): it would go out late
    PortClosed,    // the port is closed: it would go out late or never
};

// Urgent one-shot requests (stop, free stop) are never held back: they are queued ahead of
// every ordinary one-shot request, also when the queue is full, and go out while polling is paused.
enum class Urgency { Normal, Urgent };

struct CommandRecord {
    std::vector<uint8_t> bytes; // 7 or 12 bytes, control byte last
    int64_t queuedUs = -1;      // one-shot records: when it was queued (CommandQueues::clock), -1 unknown
    bool urgent = false;
    // Cyclic records queued with their own interval (queueCyclicEvery): sent at most once per
    // everyMs of line time; 0 for the rest, which go every cycle.
    int everyMs = 0;
    int64_t lastSentMs = -1; // line time (PollScheduler's tick clock) it last went out, -1 never

    uint8_t station() const { return bytes[0]; }
    uint8_t function() const { return bytes[1]; }
    uint16_t address() const { return static_cast<uint16_t>((bytes[2] << 8) | bytes[3]); }
    uint8_t& control() { return bytes.back(); }
    uint8_t control() const { return bytes.back(); }
    int frameLen() const { return static_cast<int>(bytes.size()) - 1; } // 6 or 11
};

class CommandQueues {
public:
    // headOnLine: the first one-shot record is on the line now, so an urgent record goes behind it
    // (its reply or failure removes the head).
    bool queueRequest(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control,
                      Urgency urgency = Urgency::Normal, bool headOnLine = false);
    bool queueWrite32(uint8_t station, uint16_t addr, uint32_t value, uint8_t control);
    // A one-shot write of several coils (15: data = the bits, eight to a byte, first coil in the
    // lowest bit) or registers (16: data = the words, high byte first). Refused (BadRequest) when
    // the frame would not fit a request or the data does not match the quantity.
    bool queueWriteMultiple(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                            std::span<const uint8_t> data, uint8_t control);
    // A cyclic read that goes out at most once per everyMs (> 0) of line time, in its turn among
    // the other cyclic records: a window polling at its own pace without a second master on the
    // line. It belongs to whoever queued it: only removeCyclicEvery (or kAllCyclic) removes it.
    bool queueCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity, int everyMs);
    bool removeCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity, int everyMs);
    bool hasCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity, int everyMs) const;
    // The last cyclic record of this station, function and address (every record with kAllCyclic).
    bool removeCyclic(uint8_t station, uint8_t func, uint16_t addr);
    bool keepOnlyCyclic(uint8_t station, uint8_t func, uint16_t addr);

    std::vector<CommandRecord> oneShot;
    std::vector<CommandRecord> cyclic;
    int32_t cyclicIndex = 0;
    // Why the last refused request was refused (None after one was queued).
    QueueRefusal lastRefusal = QueueRefusal::None;
    // Monotonic microseconds for the queue time of one-shot records; the poll scheduler binds its
    // own clock here while it exists. Unset: records carry no queue time and never expire.
    std::function<int64_t()> clock;
};
