#pragma once
// The process-wide objects of the link layer, in one place so that every test can
// build a fresh world: message log, the two queues, the two link buffers and the counters.

#include "CommandQueues.h"
#include "MessageLog.h"

#include <cstdint>

// Bookkeeping bytes of the 256-byte link buffers.
namespace linkbuf {
constexpr int kSize = 256;
constexpr int kSendControl = 18; // sendBuffer: control byte of the record being sent
constexpr int kSendLen = 19;     // sendBuffer: frame length including CRC
constexpr int kMaxFrame = 17;    // longest frame before its CRC
constexpr int kRecMax = 251;     // receiveBuffer: at most this many bytes gathered
constexpr int kAwaiting = 253;   // receiveBuffer: 1 after a request was written, 0 once a reply was processed
constexpr int kLastLen = 254;    // receiveBuffer: length of the last processed frame
constexpr int kGathered = 255;   // receiveBuffer: bytes gathered so far
} // namespace linkbuf

struct LinkCounters {
    uint16_t sent = 0;
    uint16_t received = 0;
    uint16_t good = 0;
    uint16_t timeouts = 0;
    uint16_t secondsTick = 0;
    void zero() { sent = received = good = timeouts = 0; }
};

struct LinkWorld {
    MessageLog log;
    CommandQueues queues;
    uint8_t sendBuffer[linkbuf::kSize]{};
    uint8_t receiveBuffer[linkbuf::kSize]{};
    LinkCounters counters;
};

// The current world. Tests call resetLinkWorld() to start from scratch.
LinkWorld& linkWorld();
void resetLinkWorld();

// Shorthands on the current world, under the names every caller uses.
void logMessage(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount);
// Station 0 (broadcast) and 248-255 (reserved) are never polled nor sent commands: the two
// queueing functions below refuse them (false). The serial monitor's typed frames go out as typed.
inline bool stationAddressable(uint8_t station) {
    return station >= 1 && station <= 247;
}
bool queueRequest(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control);
bool queueWrite32(uint8_t station, uint16_t addr, uint32_t value, uint8_t control);
bool removeCyclic(uint8_t station, uint8_t func, uint16_t addr);
bool keepOnlyCyclic(uint8_t station, uint8_t func, uint16_t addr);
