#pragma once
// The poll scheduler: one request at a time from the queues, time-outs and retries,
// reply reassembly from chunks, CRC check, and the receive events.
//
// The device list itself (loading, saving, look-ups, decoding replies into a device)
// belongs to the device layer; the scheduler reaches it through IDeviceDirectory.

#include "CommPort.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

class TDeviceClass; // defined by the device layer; the scheduler only passes pointers on

class IDeviceDirectory {
public:
    virtual ~IDeviceDirectory() = default;
    // The device with this station number, or nullptr.
    virtual TDeviceClass* findStation(uint8_t station) = 0;
    // Decode a good reply of length len (in recBuf) for the request at address addr.
    virtual void decodeReply(TDeviceClass* dev, uint16_t addr, const uint8_t* recBuf, int len) = 0;
};

class TDevList : public QObject {
    Q_OBJECT
public:
    // startTimer=false leaves the 10 ms QTimer off; tests then call DoTimer() directly.
    explicit TDevList(ICommPort* port, IDeviceDirectory* directory = nullptr, bool startTimer = true,
                      QObject* parent = nullptr);
    ~TDevList() override;

    // Binds the port's receive event to CommReceiveData (and unbinds the previous port). The
    // port must outlive this object or be replaced with setPort(nullptr) before it goes.
    void setPort(ICommPort* port);
    ICommPort* port() const { return FPort; }
    void setDirectory(IDeviceDirectory* d) { FDirectory = d; }

    void DoTimer();
    bool sendCmd();
    void outTimePro();
    void CommReceiveData(const uint8_t* data, int len);
    // Gathers one chunk into RecBuf (at most 251 bytes are kept).
    void AppendRec(const uint8_t* data, int len);
    void ProcessReply(int len);
    // Longest frame before its CRC whose CRC still ends before the control byte SendBuf[18].
    static constexpr int kMaxRawFrame = 16;
    // A frame typed by the user (serial monitor panel): at most kMaxRawFrame bytes and the CRC
    // appended when addCrc, otherwise at most kMaxRawFrame + 2 bytes sent as they are. Counted as sent; its
    // reply takes the ordinary receive path but never completes a queued one-shot request. False when refused
    // or the port did not accept it.
    bool sendRaw(const uint8_t* frame, int len, bool addCrc);
    uint16_t GetIntervalSecond(uint16_t stamp) const;

    // Polling on or off. With startTimer=false it is on as well, but the ticks come from the caller.
    bool TimeEnable() const { return FTimeEnable; }
    void setTimeEnable(bool on);

    // Silent interval between frames (3.5 character times, 1.75 ms above 19200 baud) for the
    // port's current baud rate and framing, in microseconds.
    static int silentIntervalUs(int baud, TParity parity, TStopBits stop);

    // Fast send: after a processed reply the next request waits for the silent interval. The
    // wait ends in runPendingFastSend(), called by a precise single-shot timer (when the poll
    // timer was started by the constructor) and by every DoTimer tick.
    bool fastSendPending() const { return FFastDueUs >= 0; }
    void runPendingFastSend();
    // Monotonic clock in microseconds; tests replace it with a fake one.
    std::function<int64_t()> Clock;

    uint16_t w_SendMs = 0;
    uint16_t SendMs = 80;
    uint16_t IdleCount = 0;
    bool FaseSend = false;
    int TimerTag = 0;

    // Single-slot events: a later binding replaces an earlier one.
    std::function<void()> OnOutTimeEvent;
    std::function<void()> OnOutTimeMainEvent;
    std::function<void(TDeviceClass* dev, uint16_t addr)> OnReceiveEvent;
    std::function<void(TDeviceClass* dev, uint16_t addr)> OnReceiveMainEvent;
    std::function<void(const uint8_t* sendBuf)> OnSendEvent;
    // The serial monitor panel: when it is visible the time-out line goes to its memo.
    std::function<bool()> MonitorVisible;
    std::function<void(const QString& line)> OnMonitorLine;

private:
    void advanceIdle();
    // Writes SendBuf (length in byte 19) and does the bookkeeping of an accepted request.
    bool writeSendBuf();
    void scheduleFastSend();
    void cancelFastSend();
    int64_t nowUs() const;
    ICommPort* FPort = nullptr;
    IDeviceDirectory* FDirectory = nullptr;
    QTimer FTimer;
    QTimer FFastTimer;
    bool FOwnTimers = true;
    bool FTimeEnable = true;
    int64_t FFastDueUs = -1;
    static constexpr int64_t kSpinLimitUs = 1000; // longest remainder of a silent gap waited out busily
    bool FUnanswered = false; // a request was written and neither answered nor timed out
};
