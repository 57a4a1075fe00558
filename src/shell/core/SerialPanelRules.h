#pragma once
// The serial monitor panel's rules without widgets: building a raw frame from the send box,
// the traffic lines of the memo, the link-setting texts and the interval boxes.

#include "CommPort.h"
#include "LinkSettings.h"
#include "PollScheduler.h" // the parity and stop-bit texts of the boxes

#include <QString>
#include <QTime>
#include <cstdint>
#include <span>

// Longest raw frame before its CRC: the scheduler's limit, the one place it is defined.
constexpr int kMaxRawFrame = PollScheduler::kMaxRawFrame;
// The memo is cleared before a line is added whenever it holds more lines than this.
constexpr int kMemoMaxLines = 500;

struct RawFrame {
    bool ok = false;
    int len = 0;      // bytes to write (with the CRC when it was appended)
    QString memoLine; // the line for the memo: the frame in hex, or the reason it was refused
};

// Converts the send box into frame and appends the CRC when asked. Refuses unconvertible text and
// an odd number of hex digits ("input error char"), function codes other than 03 (count high byte
// 0), 06 and 16, and frames longer than the link sends or than frame holds ("input error " + the
// frame in hex).
RawFrame buildRawFrame(const QString& text, bool decimal, bool withCrc, std::span<uint8_t> frame);

// A Modbus exception reply (function + 0x80, exception code, CRC) as a memo line with its
// meaning ("01 83 02 C0 F1  exception: illegal data address"); empty when frame is no whole,
// intact exception reply.
QString exceptionReplyLine(const uint8_t* frame, int len);

// Memo lines of the traffic display.
QString sentLine(bool allWritten, const QTime& t, const uint8_t* frame, int len);
QString receivedLine(bool allWritten, const QTime& t, const uint8_t* frame, int len);
QString outTimeLine(const uint8_t* frame, int len);
QString timeStamp(const QTime& t); // "SS.ZZZ "

// The scheduler ticks every 10 ms: a shorter poll interval cannot be kept.
constexpr int kMinPollIntervalMs = 10;
// The interval and read-interval boxes of the save button: both must be whole numbers that
// fit the settings (interval kMinPollIntervalMs..65535 ms, read interval 0..65535 ms). False leaves the
// outputs alone.
bool parseIntervalBoxes(const QString& interval, const QString& readInterval, int* sendMs, int* readMs);
