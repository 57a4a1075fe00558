#pragma once
// The poll scheduler of one bus: one request at a time from its queues, time-outs and retries,
// reply reassembly from chunks, CRC check, and the receive events.
//
// Never late: a one-shot request (a command: run, stop, a write...) is refused when queued while
// polling is paused or the port is closed (Bus::queueRequest), and one that has still
// waited in the queue longer than kOneShotExpiryMs (3 s) is dropped and logged ("CmdExpired")
// instead of being sent, so no command reaches a drive long after the user gave it. Urgent
// requests (stop, free stop) go out while polling is paused.
//
// Never misattributed: a reply carries no register address, so a late or repeated reply of the
// same shape as the next request would pass for its answer. The scheduler keeps the line settled
// per station instead:
// - After a time-out of station S, the next request to S waits until nothing stray has arrived
//   for S's late-reply horizon (kLateHorizonFactor x the time-out, raised to cover the latest
//   reply seen from S, at most kMaxLateHorizonMs). Requests to other stations go on at once: a
//   late reply of S arriving meanwhile is rejected by its station byte.
// - A frame that arrives while nothing is outstanding, or that does not answer the outstanding
//   request, is stray: "LateReply" when its station had timed out, "DupReply" otherwise (a
//   repeated reply). Either way the station must be quiet again before it is asked again.
// - Fast send waits for the station to prove its line clean (cleanRepliesBeforeFastSend answers
//   in a row with nothing stray after them, at the normal pace), so that a gateway or drive that
//   repeats its replies is caught while the pace still leaves room to see the copies.
// - Bytes that cannot start a frame are dropped one by one (noise before a reply), and a frame
//   that fails its CRC is looked for again further on in what was gathered.
//
// The device list itself (loading, saving, look-ups, decoding replies into a device)
// belongs to the device layer; the scheduler reaches it through DeviceDirectory.

#include "Bus.h"
#include "CommPort.h"
#include "DeviceDirectory.h"
#include "PreciseTimer.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

#include <span>

class Device; // defined by the device layer; the scheduler only passes pointers on

// A reply that ended an exchange, as its listeners get it.
struct ReplyEvent {
    Device* device = nullptr;         // the listed device of the replying station
    uint16_t address = 0;             // register address of the request it answers
    std::span<const uint8_t> request; // the request as written, CRC included
    std::span<const uint8_t> reply;   // the reply as received, CRC included
};

class PollScheduler : public QObject {
    Q_OBJECT
public:
    // The scheduler's clock is a tick every 10 ms (onTick). With startTimer the ticks that are due
    // by the monotonic clock are run whenever the scheduler wakes (a reply arrives, or its timer),
    // and the timer is armed only for the next tick that can do something (send or time out,
    // complete a second): a steady exchange of replies needs no wake-up every 10 ms.
    // startTimer=false leaves the timer off; tests then call onTick() directly.
    // The scheduler drives bus (its queues, line state and counters), which must outlive it.
    explicit PollScheduler(Bus& bus, CommPort* port, DeviceDirectory* directory = nullptr,
                           bool startTimer = true, QObject* parent = nullptr);
    ~PollScheduler() override;

    // Binds the port's receive event to onPortData (and unbinds the previous port). The
    // port must outlive this object or be replaced with setPort(nullptr) before it goes.
    void setPort(CommPort* port);
    CommPort* port() const { return m_port; }
    Bus& bus() const { return m_bus; }
    void setDirectory(DeviceDirectory* d) { m_directory = d; }

    void onTick();
    bool sendNextRequest();
    void handleTimeout();
    void onPortData(const uint8_t* data, int len);
    // Gathers one chunk into the line's reply buffer (at most linkframe::kMaxReply bytes are kept).
    void appendChunk(const uint8_t* data, int len);
    // Handles the first len gathered bytes as one complete frame. A reply is accepted only while
    // a request is outstanding and only when it answers it (matchReply): then it is counted good,
    // the queues move on and the device decodes it. A bad CRC or an exception reply is a failed
    // attempt of the outstanding request, like a time-out (without waiting for it; "CRCErr",
    // "Exception"). A frame while nothing is outstanding ("LateReply") or one that does not answer
    // the request ("ReplyMismatch") is counted received, logged and discarded; the request keeps
    // waiting. True when the frame ended the exchange (the bus may go on).
    bool processReply(int len);
    // Longest typed frame before its CRC.
    static constexpr int kMaxRawFrame = linkframe::kMaxRequestBody;
    // A frame typed by the user (serial monitor panel): at most kMaxRawFrame bytes and the CRC
    // appended when addCrc, otherwise at most kMaxRawFrame + 2 bytes sent as they are. Counted as sent; its
    // reply takes the ordinary receive path but never completes a queued one-shot request. False when refused
    // or the port did not accept it.
    bool sendRaw(const uint8_t* frame, int len, bool addCrc);
    uint16_t secondsSince(uint16_t stamp) const;
    // Longest time a one-shot request may wait in the queue before it is dropped, never sent late.
    static constexpr int64_t kOneShotExpiryMs = 3000;

    // Polling on or off. While it is off the ticks go on (the seconds tick, urgent requests and
    // their time-outs) but no ordinary request is sent. With startTimer=false it is on as well,
    // but the ticks come from the caller.
    bool pollingEnabled() const { return m_pollingEnabled; }
    void setPollingEnabled(bool on);

    // Silent interval between frames (3.5 character times, 1.75 ms above 19200 baud) for the
    // port's current baud rate and framing, in microseconds.
    static int silentIntervalUs(int baud, Parity parity, StopBits stop);

    // Fast send: after a processed reply the next request waits for the silent interval. The
    // wait ends in runPendingFastSend(), called by a microsecond-precise single-shot timer (when
    // the poll timer was started by the constructor) and by every onTick tick.
    bool fastSendPending() const { return m_fastSendDueUs >= 0; }
    void runPendingFastSend();
    // Monotonic clock in microseconds; tests replace it with a fake one.
    std::function<int64_t()> clock;

    // Late and repeated replies (see the top of this file).
    static constexpr int kLateHorizonFactor = 5;
    // At most 2 s: a one-shot request waiting for its station is still sent within its 3 s expiry.
    static constexpr int kMaxLateHorizonMs = 2000;
    static constexpr int kCleanRepliesBeforeFastSend = 3;
    int cleanRepliesBeforeFastSend = kCleanRepliesBeforeFastSend;
    // The late-reply horizon of a station now, in ms.
    int lateHorizonMs(uint8_t station) const;
    // A station is not asked before this much line time (ms, the scheduler's tick clock) has passed.
    bool stationReady(uint8_t station) const;
    // Once per station that answered after its time-out: how late (ms after its request).
    std::function<void(uint8_t station, int lateMs)> onLateStation;

    uint16_t msSinceSend = 0;
    uint16_t pollIntervalMs = 80;
    uint16_t cycleCount = 0;
    bool fastSend = false;
    int ticksThisSecond = 0;

    // Single-slot events: a later binding replaces an earlier one. The frames in the events are
    // valid during the call only.
    std::function<void()> onTimeoutForWindow;
    std::function<void(std::span<const uint8_t> request)> onTimeoutForMain;
    std::function<void(const ReplyEvent& event)> onReplyForWindow;
    std::function<void(const ReplyEvent& event)> onReplyForMain;
    std::function<void(std::span<const uint8_t> request)> onRequestSent;
    // The serial monitor panel: when it is visible the time-out line goes to its memo.
    std::function<bool()> monitorVisible;
    std::function<void(const QString& line)> onMonitorLine;

signals:
    // Every answer to the outstanding request, a good reply or an exception reply, from any
    // station (listed or not), before it is dispatched. The frames are valid during the call
    // only. The bus scan listens here: an exception reply also says that a drive is there.
    void answered(const ReplyEvent& event, bool exception);
    // A request that was written timed out (after its retry was counted or it was removed). A
    // request queued from here goes out in the same tick: the bus scan moves on at once.
    void timedOut(std::span<const uint8_t> request);
    // A one-shot request removed from the queue after its last attempt failed (time-out, damaged
    // reply or exception): nothing more will be sent for it. The frame has no CRC.
    void oneShotDropped(std::span<const uint8_t> request);

public:
    // Control byte recorded for a raw frame: cyclic range, so its reply or failure only moves the
    // cyclic position and never completes or uses up a queued one-shot request.
    static constexpr uint8_t kRawControl = 0xFF;

private:
    // What the scheduler knows of one station's line.
    struct StationLine {
        int64_t lastSentMs = -1;  // line time of the last request to it
        int64_t quietUntilMs = 0; // not asked before this line time
        int horizonMs = 0;        // raised from the latest reply seen; 0: the default
        int cleanReplies = 0;     // answers in a row with nothing stray after them
        bool timedOut = false;    // its last request timed out and no answer came since
        bool lateReported = false;
    };
    // A frame that answers nothing (late, repeated, or for another request): counted, logged and
    // its station kept quiet. crcOk: the frame's CRC was right (its station byte can be trusted).
    void noteStray(std::span<const uint8_t> frame, bool crcOk, const QString& why);
    // Length of a complete frame starting at offset k of what was gathered: > 0 complete, 0 not
    // complete yet, -1 when no frame of ours can start there.
    int frameLengthAt(int k) const;
    // Drops the first k gathered bytes.
    void dropGathered(int k);
    // Offset of a later complete frame with a good CRC from the station and function of the
    // outstanding request, or -1.
    int resyncOffset() const;
    void advanceCyclic();
    // The cyclic record due now whose station may be asked, or nullptr.
    CommandRecord* nextCyclicRecord();
    // Drops (and logs "CmdExpired") every one-shot record that waited longer than kOneShotExpiryMs.
    void dropExpiredOneShots();
    // The outstanding request failed (time-out, bad CRC, exception): a one-shot request uses a
    // retry or is removed with none left; otherwise the cyclic position moves on.
    void failAttempt();
    void endExchange();
    // An exception reply to the outstanding request: a failed attempt; shown when it answers a typed frame.
    void handleExceptionReply(ReplyEvent& event, bool raw);
    // The answer to the outstanding request: counted good, the queues move on, the device decodes it.
    void acceptReply(ReplyEvent& event);
    // The working window learns that its request failed without a time-out (onTimeoutForWindow).
    void raiseAttemptFailed();
    // Writes the line's request and does the bookkeeping of an accepted request.
    bool writeRequest();
    // Copies frame (len bytes) into the line's request, with a CRC appended when addCrc.
    bool setRequest(const uint8_t* frame, int len, bool addCrc, uint8_t control, bool urgent);
    void advanceSecondsTick();
    // Polling is paused and no urgent request waits or is on the line.
    bool idleWhilePaused() const;
    void publishAvailability();
    // The next request may leave one silent interval after replyEndUs (nowUs() time).
    void scheduleFastSend(int64_t replyEndUs);
    // The port's silent interval in µs (none on a TCP gateway).
    int silentUs() const;
    void cancelFastSend();
    // Own timers: runs the ticks due since the last one (at most kMaxCatchUpTicks), then arms the
    // timer for the next tick that matters.
    void onTickTimer();
    void catchUpTicks();
    void armTickTimer();
    static constexpr int64_t kTickUs = 10'000;
    static constexpr int kMaxCatchUpTicks = 100;
    int64_t m_lastTickUs = 0;
    int64_t nowUs() const;
    Bus& m_bus;
    CommPort* m_port = nullptr;
    DeviceDirectory* m_directory = nullptr;
    QTimer m_tickTimer;
    PreciseTimer m_fastSendTimer;
    bool m_ownTimers = true;
    bool m_pollingEnabled = true;
    int64_t m_fastSendDueUs = -1;
    int64_t m_lastChunkUs = -1;    // when the last bytes came in (nowUs() time)
    bool m_rawOutstanding = false; // the last request written was a raw frame (sendRaw)
    std::array<StationLine, 256> m_stations{};
    int64_t m_lineMs = 0; // the scheduler's own clock: 10 ms per tick
};
