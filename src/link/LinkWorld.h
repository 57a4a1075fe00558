#pragma once
// The process-wide objects of the link layer, in one place so that every test can
// build a fresh world: message log, the two queues, the two link buffers and the counters.

#include "CmdQueue.h"
#include "MessageLog.h"

#include <cstdint>

// Bookkeeping bytes of the 256-byte link buffers.
namespace linkbuf {
constexpr int kSize = 256;
constexpr int kSendControl = 18; // SendBuf: control byte of the record being sent
constexpr int kSendLen = 19;     // SendBuf: frame length including CRC
constexpr int kMaxFrame = 17;    // longest frame before its CRC
constexpr int kRecMax = 251;     // RecBuf: at most this many bytes gathered
constexpr int kAwaiting = 253;   // RecBuf: 1 after a request was written, 0 once a reply was processed
constexpr int kLastLen = 254;    // RecBuf: length of the last processed frame
constexpr int kGathered = 255;   // RecBuf: bytes gathered so far
} // namespace linkbuf

struct LinkCounters {
    uint16_t SendNum = 0;
    uint16_t RecNum = 0;
    uint16_t RightNum = 0;
    uint16_t OutTimeNum = 0;
    uint16_t SecTick = 0;
    void zero() { SendNum = RecNum = RightNum = OutTimeNum = 0; }
};

struct LinkWorld {
    MessageLog mess;
    CmdQueues queues;
    uint8_t SendBuf[linkbuf::kSize]{};
    uint8_t RecBuf[linkbuf::kSize]{};
    LinkCounters counters;
};

// The current world. Tests call resetLinkWorld() to start from scratch.
LinkWorld& linkWorld();
void resetLinkWorld();

// Shorthands on the current world, under the names every caller uses.
void AddMess(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount);
bool AddCmd(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control);
bool AddCmdInt(uint8_t station, uint16_t addr, uint32_t value, uint8_t control);
bool DelIdleCmd(uint8_t station, uint8_t func, uint16_t addr);
bool KeepIdleCmd(uint8_t station, uint8_t func, uint16_t addr);
