#include "TDevList.h"

#include "Frames.h"
#include "LinkWorld.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <exception>

namespace {

int64_t monotonicUs() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.nsecsElapsed() / 1000;
}

QString exceptionText(const std::exception_ptr& p) {
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

TDevList::TDevList(ICommPort* port, IDeviceDirectory* directory, bool startTimer, QObject* parent)
    : QObject(parent), FDirectory(directory), FOwnTimers(startTimer) {
    FTimer.setInterval(10);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TDevList::DoTimer);
    FFastTimer.setSingleShot(true);
    FFastTimer.setTimerType(Qt::PreciseTimer);
    connect(&FFastTimer, &QTimer::timeout, this, &TDevList::runPendingFastSend);

    setPort(port);
    // The first due tick runs the time-out step before the first request.
    linkWorld().RecBuf[linkbuf::kAwaiting] = 1;
    if (FOwnTimers) FTimer.start();
}

TDevList::~TDevList() {
    FTimer.stop();
    FFastTimer.stop();
    if (FPort) FPort->OnReceiveData = nullptr;
}

void TDevList::setPort(ICommPort* port) {
    if (FPort == port) return;
    if (FPort) FPort->OnReceiveData = nullptr;
    FPort = port;
    if (FPort) FPort->OnReceiveData = [this](const uint8_t* data, int len) { CommReceiveData(data, len); };
}

void TDevList::setTimeEnable(bool on) {
    if (on == FTimeEnable) return;
    FTimeEnable = on;
    if (!on) cancelFastSend();
    if (FOwnTimers) {
        if (on)
            FTimer.start();
        else
            FTimer.stop();
    }
}

int64_t TDevList::nowUs() const {
    return Clock ? Clock() : monotonicUs();
}

int TDevList::silentIntervalUs(int baud, TParity parity, TStopBits stop) {
    // Above 19200 baud the gap is fixed at 1.75 ms so that fast lines need no sub-millisecond timing.
    if (baud > 19200) return 1750;
    if (baud <= 0) baud = 9600;
    // Character: start bit, 8 data bits, optional parity bit, stop bits (in half bits to keep 1.5 exact).
    int halfBits = 2 * (1 + 8 + (parity == TParity::None ? 0 : 1));
    halfBits += stop == TStopBits::One ? 2 : stop == TStopBits::OnePointFive ? 3 : 4;
    // 3.5 characters = 7 half characters; round up to whole microseconds.
    const int64_t num = int64_t(7) * halfBits * 1000000;
    const int64_t den = int64_t(4) * baud;
    return static_cast<int>((num + den - 1) / den);
}

void TDevList::advanceIdle() {
    auto& q = linkWorld().queues;
    if (q.IdleInd < static_cast<int32_t>(q.IdleList.size()) - 1) {
        ++q.IdleInd;
    } else {
        q.IdleInd = 0;
        IdleCount = IdleCount > 9999 ? 1 : static_cast<uint16_t>(IdleCount + 1);
    }
}

void TDevList::DoTimer() {
    if (!FTimeEnable) return;
    try {
        auto& w = linkWorld();
        if (TimerTag >= 99) {
            TimerTag = 0;
            ++w.counters.SecTick;
        } else {
            ++TimerTag;
        }
        if (fastSendPending()) runPendingFastSend();

        // Saturate instead of wrapping, so a long stretch with a closed port cannot make the
        // scheduler wait another SendMs before the next attempt.
        w_SendMs = static_cast<uint16_t>(std::min<int>(w_SendMs + 10, 0xFFFF));
        if (w_SendMs < SendMs) return;
        if (w.RecBuf[linkbuf::kAwaiting] == 1) outTimePro();
        sendCmd();
    } catch (...) {
        AddMess(exceptionText(std::current_exception()), QStringLiteral("DoTimer"), 0, 100);
    }
}

bool TDevList::sendCmd() {
    auto& w = linkWorld();
    if (!FPort || !FPort->connected()) {
        AddMess(QStringLiteral("comm Connected fail"), QStringLiteral("spcomm"), 0, 19);
        return false;
    }
    auto& q = w.queues;
    const TCmdRec* rec = nullptr;
    if (!q.CmdList.empty()) {
        rec = &q.CmdList.front();
    } else {
        if (q.IdleList.empty()) {
            // Nothing left to ask: the link is idle, so later due ticks must not keep counting
            // time-outs for a request that was answered, dropped or never sent.
            w.RecBuf[linkbuf::kAwaiting] = 0;
            FUnanswered = false;
            return false;
        }
        if (q.IdleInd < 0 || q.IdleInd >= static_cast<int32_t>(q.IdleList.size())) q.IdleInd = 0;
        // Spaced records wait for a cycle number divisible by (control - 100). Every spacing
        // divides some cycle number in 1..10000 (and cycle 0 qualifies all), so this ends.
        for (;;) {
            const TCmdRec& r = q.IdleList[static_cast<size_t>(q.IdleInd)];
            const uint8_t c = r.control();
            if (c < kSpacedControl || IdleCount % (c - 100) == 0) {
                rec = &r;
                break;
            }
            advanceIdle();
        }
    }

    // The frame length comes from the record itself, so a malformed record can never make the
    // copy read past its bytes, nor its CRC reach the control byte at SendBuf[18].
    const int n = std::clamp(rec->frameLen(), 1, kMaxRawFrame);
    std::memcpy(w.SendBuf, rec->bytes.data(), static_cast<size_t>(n));
    AddCRC(w.SendBuf, n);
    w.SendBuf[linkbuf::kSendControl] = rec->control();

    if (!writeSendBuf()) return false;
    if (OnSendEvent) OnSendEvent(w.SendBuf);
    return true;
}

bool TDevList::writeSendBuf() {
    auto& w = linkWorld();
    // A fresh request: whatever is still gathered belongs to an earlier exchange.
    w.RecBuf[linkbuf::kGathered] = 0;
    if (!FPort->WriteCommData(w.SendBuf, w.SendBuf[linkbuf::kSendLen])) {
        AddMess(QStringLiteral("send comm fail"), QStringLiteral("spcomm"), 0, 19);
        return false;
    }
    cancelFastSend();
    w_SendMs = 0;
    w.RecBuf[linkbuf::kAwaiting] = 1;
    FUnanswered = true;
    ++w.counters.SendNum;
    return true;
}

bool TDevList::sendRaw(const uint8_t* frame, int len, bool addCrc) {
    auto& w = linkWorld();
    // The frame with its CRC has to end before the control byte at SendBuf[18].
    if (!frame || len < 1 || len > (addCrc ? kMaxRawFrame : kMaxRawFrame + 2)) return false;
    if (!FPort || !FPort->connected()) return false;
    std::memcpy(w.SendBuf, frame, static_cast<size_t>(len));
    if (addCrc)
        AddCRC(w.SendBuf, len);
    else
        w.SendBuf[linkbuf::kSendLen] = static_cast<uint8_t>(len);
    // A control byte of the cyclic range: the reply then only moves the cyclic position and
    // never removes a pending one-shot request it does not answer.
    w.SendBuf[linkbuf::kSendControl] = 0xFF;
    return writeSendBuf();
}

void TDevList::outTimePro() {
    if (!FPort || !FPort->connected()) return;
    auto& w = linkWorld();
    auto& q = w.queues;
    const int sentLen = w.SendBuf[linkbuf::kSendLen];

    // The awaiting flag also stays set at creation and after a time-out with nothing left to send.
    // The time-out is counted then too, but the queues change only for a request that was really
    // written and not answered: a one-shot request queued meanwhile is never dropped unsent.
    const bool unanswered = FUnanswered;
    FUnanswered = false;
    bool advance = unanswered;
    if (unanswered && !q.CmdList.empty() && w.SendBuf[linkbuf::kSendControl] < kCyclicControl) {
        uint8_t& c = q.CmdList.front().control();
        if (c > 0) {
            --c;
            advance = false;
        } else {
            q.CmdList.erase(q.CmdList.begin());
        }
    }
    if (advance) advanceIdle();
    ++w.counters.OutTimeNum;

    const QString frame = BufToHexStr(w.SendBuf, sentLen);
    if (MonitorVisible && MonitorVisible()) {
        if (OnMonitorLine)
            OnMonitorLine(QString::asprintf("out time buf255=%d buf254=%d,%dMs,%s",
                                            w.RecBuf[linkbuf::kGathered], w.RecBuf[linkbuf::kLastLen],
                                            w_SendMs, qPrintable(frame)));
    } else {
        AddMess(frame, QStringLiteral("outTimePro"), 0, 19);
    }
    if (OnOutTimeEvent) OnOutTimeEvent();
    if (OnOutTimeMainEvent) OnOutTimeMainEvent();
}

void TDevList::AppendRec(const uint8_t* data, int len) {
    auto& w = linkWorld();
    int gathered = w.RecBuf[linkbuf::kGathered];
    if (gathered > linkbuf::kRecMax) gathered = 0;
    if (!data || len <= 0) return;
    if (gathered + len <= linkbuf::kRecMax) {
        std::memcpy(w.RecBuf + gathered, data, static_cast<size_t>(len));
        gathered += len;
    } else if (len <= 250) {
        std::memcpy(w.RecBuf, data, static_cast<size_t>(len));
        gathered = len;
    } else {
        gathered = 0;
    }
    w.RecBuf[linkbuf::kGathered] = static_cast<uint8_t>(gathered);
}

void TDevList::CommReceiveData(const uint8_t* data, int len) {
    try {
        auto& w = linkWorld();
        if (!data || len <= 0) {
            AddMess(QStringLiteral("BufferLength=0"), QStringLiteral("Recs"), 0, 19);
            return;
        }
        AppendRec(data, len);

        bool processed = false;
        const int n = w.RecBuf[linkbuf::kGathered];
        if (n >= 3) {
            switch (w.RecBuf[1]) {
            case 3: {
                const int byteCount = w.RecBuf[2];
                if (n >= byteCount + 5) {
                    ProcessReply(byteCount + 5);
                    processed = true;
                } else if (byteCount >= 128) {
                    ProcessReply(n);
                    processed = true;
                }
                break;
            }
            case 6:
            case 16:
                if (n >= 8) {
                    ProcessReply(8);
                    processed = true;
                }
                break;
            default:
                // Also the end of a Modbus exception reply; its request then times out.
                AddMess(BufToHexStr(w.RecBuf, n), QStringLiteral("noFindCMD"), 0, 25);
                w.RecBuf[linkbuf::kLastLen] = static_cast<uint8_t>(n);
                w.RecBuf[linkbuf::kGathered] = 0;
                break;
            }
        }

        // Only a processed reply releases the bus early; after an unknown or exception reply the
        // request has to time out, or it would be repeated at once for ever.
        if (processed && FaseSend && w.RecBuf[linkbuf::kGathered] == 0 && FTimeEnable) scheduleFastSend();
    } catch (...) {
        AddMess(exceptionText(std::current_exception()), QStringLiteral("ReceiveData"), 0, 20);
    }
}

void TDevList::ProcessReply(int len) {
    auto& w = linkWorld();
    const int L = std::clamp(len, 0, linkbuf::kRecMax);
    w.RecBuf[linkbuf::kLastLen] = static_cast<uint8_t>(L);
    w.RecBuf[linkbuf::kGathered] = 0;
    w.RecBuf[linkbuf::kAwaiting] = 0;
    FUnanswered = false;
    ++w.counters.RecNum;

    if (!CheckCRC(w.RecBuf, L)) {
        AddMess(BufToHexStr(w.RecBuf, L), QStringLiteral("CRCErr"), 0, 20);
        return;
    }
    ++w.counters.RightNum;

    auto& q = w.queues;
    if (q.CmdList.empty() || w.SendBuf[linkbuf::kSendControl] >= kCyclicControl)
        advanceIdle();
    else
        q.CmdList.erase(q.CmdList.begin());

    if (w.RecBuf[1] > 16) {
        AddMess(BufToHexStr(w.SendBuf, w.SendBuf[linkbuf::kSendLen]), QStringLiteral("SendError"), 0, 15);
        return;
    }
    try {
        TDeviceClass* dev = FDirectory ? FDirectory->findStation(w.RecBuf[0]) : nullptr;
        if (!dev) return;
        const uint16_t addr = static_cast<uint16_t>((w.SendBuf[2] << 8) | w.SendBuf[3]);
        if (L < 99) FDirectory->decodeReply(dev, addr, w.RecBuf, L);
        if (OnReceiveMainEvent) OnReceiveMainEvent(dev, addr);
        if (OnReceiveEvent) OnReceiveEvent(dev, addr);
    } catch (...) {
        AddMess(exceptionText(std::current_exception()), QStringLiteral("UartRece"), 0, 100);
    }
}

uint16_t TDevList::GetIntervalSecond(uint16_t stamp) const {
    const int now = linkWorld().counters.SecTick;
    return static_cast<uint16_t>(now >= stamp ? now - stamp : 65535 - stamp + now);
}

void TDevList::scheduleFastSend() {
    int silent = 1750;
    if (FPort) silent = silentIntervalUs(FPort->BaudRate, FPort->Parity, FPort->StopBits);
    FFastDueUs = nowUs() + silent;
    // Wake up at the last whole millisecond before the gap ends; runPendingFastSend waits out the rest.
    if (FOwnTimers) FFastTimer.start(silent / 1000);
}

void TDevList::cancelFastSend() {
    FFastDueUs = -1;
    FFastTimer.stop();
}

void TDevList::runPendingFastSend() {
    if (FFastDueUs < 0) return;
    if (!FTimeEnable) {
        cancelFastSend();
        return;
    }
    int64_t left = FFastDueUs - nowUs();
    if (left > 0 && left < kSpinLimitUs && !Clock) {
        // Timers have millisecond resolution: a 1.75 ms gap would become 2 ms or more, which at
        // high baud rates costs a tenth of the bus. The last fraction is waited out here.
        while (left > 0) left = FFastDueUs - nowUs();
    }
    if (left > 0) {
        if (FOwnTimers) FFastTimer.start(static_cast<int>(std::max<int64_t>(1, left / 1000)));
        return;
    }
    cancelFastSend();
    try {
        // A request written meanwhile (raw send) owns the bus now.
        if (linkWorld().RecBuf[linkbuf::kAwaiting] == 0) sendCmd();
    } catch (...) {
        AddMess(exceptionText(std::current_exception()), QStringLiteral("ReceiveData"), 0, 20);
    }
}
