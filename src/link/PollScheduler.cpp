#include "PollScheduler.h"

#include "Bus.h"
#include "Frames.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <exception>
#include <span>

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

PollScheduler::PollScheduler(Bus& bus, CommPort* port, DeviceDirectory* directory, bool startTimer,
                             QObject* parent)
    : QObject(parent), m_bus(bus), m_directory(directory), m_ownTimers(startTimer) {
    m_tickTimer.setSingleShot(true);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, &PollScheduler::onTickTimer);
    connect(&m_fastSendTimer, &PreciseTimer::timeout, this, &PollScheduler::runPendingFastSend);

    setPort(port);
    auto& w = m_bus;
    w.queues.clock = [this] { return nowUs(); };
    // The first due tick runs the time-out step before the first request.
    w.line.awaiting = true;
    w.line.schedulerAttached = true;
    publishAvailability();
    if (m_ownTimers) {
        m_lastTickUs = nowUs();
        m_tickTimer.start(10);
    }
}

PollScheduler::~PollScheduler() {
    m_tickTimer.stop();
    m_fastSendTimer.stop();
    if (m_port) m_port->onData = nullptr;
    auto& w = m_bus;
    w.queues.clock = nullptr;
    w.line.schedulerAttached = false;
    w.line.port = nullptr;
}

void PollScheduler::setPort(CommPort* port) {
    if (m_port == port) return;
    if (m_port) m_port->onData = nullptr;
    m_port = port;
    if (m_port) m_port->onData = [this](const uint8_t* data, int len) { onPortData(data, len); };
    publishAvailability();
}

void PollScheduler::publishAvailability() {
    LinkState& line = m_bus.line;
    line.port = m_port;
    line.pollingPaused = !m_pollingEnabled;
}

void PollScheduler::setPollingEnabled(bool on) {
    if (on == m_pollingEnabled) return;
    m_pollingEnabled = on;
    publishAvailability();
    // The tick timer keeps running: the seconds tick goes on and urgent requests still go out.
    if (!on) cancelFastSend();
}

void PollScheduler::advanceSecondsTick() {
    if (ticksThisSecond >= 99) {
        ticksThisSecond = 0;
        ++m_bus.counters.secondsTick;
    } else {
        ++ticksThisSecond;
    }
}

bool PollScheduler::idleWhilePaused() const {
    if (m_pollingEnabled) return false;
    const auto& w = m_bus;
    if (w.line.unanswered && w.line.requestUrgent) return false;
    return std::none_of(w.queues.oneShot.begin(), w.queues.oneShot.end(),
                        [](const CommandRecord& r) { return r.urgent; });
}

int64_t PollScheduler::nowUs() const {
    return clock ? clock() : monotonicUs();
}

int PollScheduler::silentIntervalUs(int baud, Parity parity, StopBits stop) {
    // Above 19200 baud the gap is fixed at 1.75 ms so that fast lines need no sub-millisecond timing.
    if (baud > 19200) return 1750;
    if (baud <= 0) baud = 9600;
    // Character: start bit, 8 data bits, optional parity bit, stop bits (in half bits to keep 1.5 exact).
    int halfBits = 2 * (1 + 8 + (parity == Parity::None ? 0 : 1));
    halfBits += stop == StopBits::One ? 2 : stop == StopBits::OnePointFive ? 3 : 4;
    // 3.5 characters = 7 half characters; round up to whole microseconds.
    const int64_t num = int64_t(7) * halfBits * 1000000;
    const int64_t den = int64_t(4) * baud;
    return static_cast<int>((num + den - 1) / den);
}

void PollScheduler::advanceCyclic() {
    auto& q = m_bus.queues;
    if (q.cyclicIndex < static_cast<int32_t>(q.cyclic.size()) - 1) {
        ++q.cyclicIndex;
    } else {
        q.cyclicIndex = 0;
        cycleCount = cycleCount > 9999 ? 1 : static_cast<uint16_t>(cycleCount + 1);
    }
}

void PollScheduler::onTickTimer() {
    // Woken late (the event loop was held up): a reply may be waiting unread in the port. It is
    // taken first, so a stall never turns an answered request into a time-out.
    if (m_port && m_bus.line.awaiting && nowUs() - m_lastTickUs >= 2 * kTickUs) m_port->readArrived();
    catchUpTicks();
}

void PollScheduler::catchUpTicks() {
    if (!m_ownTimers) return;
    const int64_t now = nowUs();
    int64_t due = (now - m_lastTickUs) / kTickUs;
    if (due > kMaxCatchUpTicks) {
        // A long stall (a suspended machine): the ticks beyond a second are dropped, as a
        // periodic timer would have dropped them.
        m_lastTickUs = now - kMaxCatchUpTicks * kTickUs;
        due = kMaxCatchUpTicks;
    }
    for (; due > 0; --due) {
        m_lastTickUs += kTickUs;
        onTick();
    }
    armTickTimer();
}

void PollScheduler::armTickTimer() {
    // Ticks until one may send or time out (the poll interval since the last request) or
    // completes a second; every tick while paused, when an urgent request may come at any time.
    int ticks = 1;
    if (!idleWhilePaused())
        ticks = std::clamp(std::min((pollIntervalMs - msSinceSend + 9) / 10, 100 - ticksThisSecond), 1, 100);
    const int64_t inUs = m_lastTickUs + ticks * kTickUs - nowUs();
    m_tickTimer.start(static_cast<int>(std::max<int64_t>(0, (inUs + 999) / 1000)));
}

void PollScheduler::onTick() {
    try {
        advanceSecondsTick();
        m_lineMs += 10;
        if (idleWhilePaused()) return;
        auto& line = m_bus.line;
        if (fastSendPending()) runPendingFastSend();

        // Saturate instead of wrapping, so a long stretch with a closed port cannot make the
        // scheduler wait another pollIntervalMs before the next attempt.
        msSinceSend = static_cast<uint16_t>(std::min<int>(msSinceSend + 10, 0xFFFF));
        if (msSinceSend < pollIntervalMs) return;
        // A time-out keeps its station quiet for its late-reply horizon (handleTimeout); the
        // next request, to another station, may go at once.
        if (line.awaiting) handleTimeout();
        // A frame that came in just now (a reply at the end of its wait) is followed by the
        // silent interval like any other, also without fast send.
        if (m_lastChunkUs >= 0 && nowUs() - m_lastChunkUs < silentUs()) {
            scheduleFastSend(m_lastChunkUs);
            return;
        }
        sendNextRequest();
    } catch (...) {
        logMessage(exceptionText(std::current_exception()), QStringLiteral("DoTimer"), 0, 100);
    }
}

bool PollScheduler::sendNextRequest() {
    auto& w = m_bus;
    if (!m_port || !m_port->isOpen()) {
        logMessage(QStringLiteral("comm Connected fail"), QStringLiteral("spcomm"), 0, 19);
        return false;
    }
    auto& q = w.queues;
    // Only here, between exchanges: the record at the head is never the one still awaited.
    dropExpiredOneShots();
    // Urgent records first (a stop goes before the retry of an earlier command); safe here
    // because no exchange is open.
    std::stable_partition(q.oneShot.begin(), q.oneShot.end(),
                          [](const CommandRecord& r) { return r.urgent; });
    // An urgent request (stop) does not wait for its station to be quiet: it is sent again as
    // it was, so a late echo of the earlier try answers it truthfully.
    CommandRecord* rec = nullptr;
    if (!q.oneShot.empty() && (m_pollingEnabled || q.oneShot.front().urgent) &&
        (q.oneShot.front().urgent || stationReady(q.oneShot.front().bytes[0])))
        rec = &q.oneShot.front();
    else if (m_pollingEnabled)
        rec = nextCyclicRecord();
    if (!rec) {
        // Nothing to ask now: the link is idle, so later due ticks must not keep counting
        // time-outs for a request that was answered, dropped or never sent.
        w.line.awaiting = false;
        w.line.unanswered = false;
        return false;
    }

    // The frame length comes from the record itself, so a malformed record can never make the
    // copy read past its bytes.
    const int n = std::clamp(rec->frameLen(), 1, kMaxRawFrame);
    setRequest(rec->bytes.data(), n, true, rec->control(), rec->urgent);

    if (!writeRequest()) return false;
    rec->lastSentMs = m_lineMs;
    m_rawOutstanding = false;
    if (onRequestSent) onRequestSent(w.line.requestFrame());
    return true;
}

CommandRecord* PollScheduler::nextCyclicRecord() {
    auto& q = m_bus.queues;
    if (q.cyclic.empty()) return nullptr;
    if (q.cyclicIndex < 0 || q.cyclicIndex >= static_cast<int32_t>(q.cyclic.size())) q.cyclicIndex = 0;
    // Spaced records wait for a cycle number divisible by (control - 100). Every spacing divides
    // some cycle number in 1..10000 (and cycle 0 qualifies all), so this ends. A record of a
    // station that must stay quiet, or one with its own interval that went out less than that
    // long ago, is passed over for this cycle; when no due record can go, the cyclic position
    // stays where it was and the line waits (the next tick tries again).
    const int records = static_cast<int>(q.cyclic.size());
    const int32_t startIndex = q.cyclicIndex;
    const uint16_t startCycle = cycleCount;
    int passedOver = 0;
    for (;;) {
        CommandRecord& r = q.cyclic[static_cast<size_t>(q.cyclicIndex)];
        const uint8_t c = r.control();
        if (c < kSpacedControl || cycleCount % (c - 100) == 0) {
            const bool paceDue = r.everyMs <= 0 || r.lastSentMs < 0 || m_lineMs - r.lastSentMs >= r.everyMs;
            if (paceDue && stationReady(r.bytes[0])) return &r;
            if (++passedOver > records) {
                q.cyclicIndex = startIndex;
                cycleCount = startCycle;
                return nullptr;
            }
        }
        advanceCyclic();
    }
}

bool PollScheduler::setRequest(const uint8_t* frame, int len, bool addCrc, uint8_t control, bool urgent) {
    LinkState& line = m_bus.line;
    if (!frame || len < 1 || len > (addCrc ? kMaxRawFrame : linkframe::kMaxRequest)) return false;
    std::memcpy(line.request.data(), frame, static_cast<size_t>(len));
    line.requestSize = addCrc ? appendCrc(line.request, len) : len;
    line.requestControl = control;
    line.requestUrgent = urgent;
    return line.requestSize > 0;
}

bool PollScheduler::writeRequest() {
    auto& w = m_bus;
    // A fresh request: whatever is still gathered belongs to an earlier exchange.
    w.line.gathered = 0;
    if (!m_port->write(w.line.request.data(), w.line.requestSize)) {
        logMessage(QStringLiteral("send comm fail"), QStringLiteral("spcomm"), 0, 19);
        return false;
    }
    cancelFastSend();
    msSinceSend = 0;
    m_stations[w.line.request[0]].lastSentMs = m_lineMs;
    w.line.awaiting = true;
    w.line.unanswered = true;
    ++w.counters.sent;
    return true;
}

bool PollScheduler::sendRaw(const uint8_t* frame, int len, bool addCrc) {
    if (!frame || len < 1 || len > (addCrc ? kMaxRawFrame : kMaxRawFrame + 2)) return false;
    if (!m_port || !m_port->isOpen()) return false;
    // A control byte of the cyclic range: the reply then only moves the cyclic position and
    // never removes a pending one-shot request it does not answer.
    if (!setRequest(frame, len, addCrc, kRawControl, false)) return false;
    if (!writeRequest()) return false;
    m_rawOutstanding = true;
    return true;
}

void PollScheduler::dropExpiredOneShots() {
    auto& q = m_bus.queues;
    if (q.oneShot.empty()) return;
    const int64_t now = nowUs();
    std::erase_if(q.oneShot, [&](const CommandRecord& r) {
        if (r.queuedUs < 0 || now - r.queuedUs <= kOneShotExpiryMs * 1000) return false;
        logMessage(toLoggedHex(r.bytes.data(), r.frameLen()) +
                       QString::asprintf("waited %lld ms", static_cast<long long>((now - r.queuedUs) / 1000)),
                   QStringLiteral("CmdExpired"), 0, 20);
        return true;
    });
}

void PollScheduler::failAttempt() {
    auto& w = m_bus;
    auto& q = w.queues;
    // A one-shot request uses one retry (and stays first, to be sent again) or, with none left,
    // is removed; otherwise the cyclic position moves on (also after a removed one-shot request).
    if (!q.oneShot.empty() && w.line.requestControl < kCyclicControl) {
        uint8_t& c = q.oneShot.front().control();
        if (c > 0) {
            --c;
            return;
        }
        const std::vector<uint8_t> dropped = q.oneShot.front().bytes;
        q.oneShot.erase(q.oneShot.begin());
        emit oneShotDropped(std::span<const uint8_t>(dropped.data(), dropped.size() - 1));
    }
    advanceCyclic();
}

void PollScheduler::handleTimeout() {
    if (!m_port || !m_port->isOpen()) return;
    auto& w = m_bus;

    // The awaiting flag also stays set at creation and after a time-out with nothing left to send.
    // The time-out is counted then too, but the queues change only for a request that was really
    // written and not answered: a one-shot request queued meanwhile is never dropped unsent.
    const bool unanswered = w.line.unanswered;
    w.line.unanswered = false;
    if (unanswered) {
        failAttempt();
        StationLine& st = m_stations[w.line.request[0]];
        st.timedOut = true;
        st.cleanReplies = 0;
        st.quietUntilMs = std::max(st.quietUntilMs, m_lineMs + lateHorizonMs(w.line.request[0]));
    }
    ++w.counters.timeouts;

    const QString frame = toLoggedHex(w.line.request.data(), w.line.requestSize);
    if (monitorVisible && monitorVisible()) {
        // "buf255": bytes gathered, "buf254": length of the last frame handled.
        if (onMonitorLine)
            onMonitorLine(QString::asprintf("out time buf255=%d buf254=%d,%dMs,%s", w.line.gathered,
                                            w.line.lastReplySize, msSinceSend, qPrintable(frame)));
    } else {
        logMessage(frame, QStringLiteral("outTimePro"), 0, 19);
    }
    if (onTimeoutForWindow) onTimeoutForWindow();
    if (onTimeoutForMain) onTimeoutForMain(w.line.requestFrame());
    if (unanswered) emit timedOut(w.line.requestFrame());
}

void PollScheduler::appendChunk(const uint8_t* data, int len) {
    LinkState& line = m_bus.line;
    int gathered = line.gathered;
    if (gathered < 0 || gathered > linkframe::kMaxReply) gathered = 0;
    if (!data || len <= 0) return;
    if (gathered + len <= linkframe::kMaxReply) {
        std::memcpy(line.reply.data() + gathered, data, static_cast<size_t>(len));
        gathered += len;
    } else if (len < linkframe::kMaxReply) {
        // Too much for what is gathered: the new chunk starts a new frame.
        std::memcpy(line.reply.data(), data, static_cast<size_t>(len));
        gathered = len;
    } else {
        gathered = 0;
    }
    line.gathered = gathered;
}

void PollScheduler::onPortData(const uint8_t* data, int len) {
    // The silent interval runs from the end of the reply on the line, not from the end of its
    // processing (decoding and the receive events may take a while).
    const int64_t arrivedUs = nowUs();
    m_lastChunkUs = arrivedUs;
    try {
        LinkState& line = m_bus.line;
        if (!data || len <= 0) {
            logMessage(QStringLiteral("BufferLength=0"), QStringLiteral("Recs"), 0, 19);
            return;
        }
        appendChunk(data, len);

        bool processed = false;
        int noise = 0;
        for (;;) {
            const int frameLen = frameLengthAt(0);
            if (frameLen < 0) {
                // No frame of ours starts here (noise on the line, or the tail of a frame that
                // was cut): drop up to the next byte where one could start, all at once.
                int k = 1;
                while (k < line.gathered && frameLengthAt(k) < 0)
                    ++k;
                noise += k;
                dropGathered(k);
                continue;
            }
            // Junk in front may look like the start of a frame: a complete answer further on wins.
            if (frameLen == 0 || !crcMatches(line.reply.data(), frameLen)) {
                const int k = resyncOffset();
                if (k > 0) {
                    noise += k;
                    dropGathered(k);
                    continue;
                }
                if (frameLen == 0) break;
            }
            processed = processReply(frameLen);
            break;
        }
        if (noise > 0)
            logMessage(QString::asprintf("%d bytes dropped", noise), QStringLiteral("noFindCMD"), 0, 25);

        // Only a reply that ended the exchange (answered it, or failed it: exception, bad CRC)
        // releases the bus early; a discarded frame leaves the request waiting for its own reply.
        // Fast send only for a station whose line has proven clean (see the top of the header).
        if (processed && fastSend && line.gathered == 0 && m_pollingEnabled &&
            m_stations[line.request[0]].cleanReplies >= cleanRepliesBeforeFastSend)
            scheduleFastSend(arrivedUs);
        // The ticks due by now run after the chunk: a reply in hand is never timed out first.
        catchUpTicks();
    } catch (...) {
        logMessage(exceptionText(std::current_exception()), QStringLiteral("ReceiveData"), 0, 20);
    }
}

bool PollScheduler::processReply(int len) {
    auto& w = m_bus;
    LinkState& line = w.line;
    const int L = std::clamp(len, 0, linkframe::kMaxReply);
    line.lastReplySize = L;
    line.gathered = 0;
    ++w.counters.received;
    const std::span<const uint8_t> reply = line.lastReply();
    const std::span<const uint8_t> request = line.requestFrame();

    if (!crcMatches(reply.data(), L)) {
        if (!line.unanswered) {
            noteStray(reply, false, QString());
            return false;
        }
        logMessage(toLoggedHex(reply.data(), L), QStringLiteral("CRCErr"), 0, 20);
        m_stations[line.request[0]].cleanReplies = 0;
        // A damaged reply is a failed attempt, exactly like a time-out: a one-shot request uses
        // a retry, a cyclic one moves on. Sending the same record again at once for ever would
        // stall the bus.
        endExchange();
        failAttempt();
        raiseAttemptFailed();
        return true;
    }
    if (!line.unanswered) {
        // Nothing is outstanding (the request timed out, or this frame was never asked for).
        noteStray(reply, true, QString());
        return false;
    }
    const ReplyMatch match = matchReply(request, reply);
    if (match == ReplyMatch::Mismatch) {
        // Not the answer to the outstanding request: discarded, the request keeps waiting for
        // its own reply or its time-out.
        logMessage(toLoggedHex(reply.data(), L) + QStringLiteral("for ") +
                       toLoggedHex(request.data(), int(request.size())),
                   QStringLiteral("ReplyMismatch"), 0, 20);
        noteStray(reply, true, QStringLiteral("while another request was outstanding"));
        return false;
    }
    const bool raw = m_rawOutstanding;
    ReplyEvent event;
    event.address = static_cast<uint16_t>((request[2] << 8) | request[3]);
    event.request = request;
    event.reply = reply;
    endExchange();
    emit answered(event, match == ReplyMatch::Exception);
    if (match == ReplyMatch::Exception)
        handleExceptionReply(event, raw);
    else
        acceptReply(event);
    return true;
}

void PollScheduler::handleExceptionReply(ReplyEvent& event, bool raw) {
    const uint8_t code = event.reply[2];
    m_stations[event.request[0]].timedOut = false; // it answers, in time
    logMessage(toLoggedHex(event.reply.data(), int(event.reply.size())) +
                   QString::asprintf("exception %02X ", code) + QString::fromLatin1(exceptionName(code)),
               QStringLiteral("Exception"), 0, 20);
    failAttempt();
    raiseAttemptFailed();
    // A frame typed in the serial monitor panel: its answer is shown there.
    if (!raw) return;
    try {
        event.device = m_directory ? m_directory->findStation(event.reply[0]) : nullptr;
        if (event.device && onReplyForMain) onReplyForMain(event);
    } catch (...) {
        logMessage(exceptionText(std::current_exception()), QStringLiteral("UartRece"), 0, 100);
    }
}

void PollScheduler::acceptReply(ReplyEvent& event) {
    auto& w = m_bus;
    ++w.counters.good;
    StationLine& st = m_stations[event.request[0]];
    st.timedOut = false;
    st.cleanReplies = std::min(st.cleanReplies + 1, 1 << 20);
    auto& q = w.queues;
    if (q.oneShot.empty() || w.line.requestControl >= kCyclicControl)
        advanceCyclic();
    else
        q.oneShot.erase(q.oneShot.begin());

    try {
        event.device = m_directory ? m_directory->findStation(event.reply[0]) : nullptr;
        if (!event.device) return;
        const int len = static_cast<int>(event.reply.size());
        if (len < 99) m_directory->decodeReply(event.device, event.address, event.reply.data(), len);
        if (onReplyForMain) onReplyForMain(event);
        if (onReplyForWindow) onReplyForWindow(event);
    } catch (...) {
        logMessage(exceptionText(std::current_exception()), QStringLiteral("UartRece"), 0, 100);
    }
}

void PollScheduler::endExchange() {
    LinkState& line = m_bus.line;
    line.awaiting = false;
    line.unanswered = false;
}

void PollScheduler::raiseAttemptFailed() {
    try {
        if (onTimeoutForWindow) onTimeoutForWindow();
    } catch (...) {
        logMessage(exceptionText(std::current_exception()), QStringLiteral("UartRece"), 0, 100);
    }
}

uint16_t PollScheduler::secondsSince(uint16_t stamp) const {
    const int now = m_bus.counters.secondsTick;
    return static_cast<uint16_t>(now >= stamp ? now - stamp : 65535 - stamp + now);
}

int PollScheduler::silentUs() const {
    if (!m_port) return 1750;
    return m_port->needsSilentInterval()
               ? silentIntervalUs(m_port->baudRate, m_port->parity, m_port->stopBits)
               : 0;
}

void PollScheduler::scheduleFastSend(int64_t replyEndUs) {
    m_fastSendDueUs = replyEndUs + silentUs();
    if (m_ownTimers) m_fastSendTimer.start(m_fastSendDueUs - nowUs());
}

void PollScheduler::cancelFastSend() {
    m_fastSendDueUs = -1;
    m_fastSendTimer.stop();
}

void PollScheduler::runPendingFastSend() {
    if (m_fastSendDueUs < 0) return;
    if (!m_pollingEnabled) {
        cancelFastSend();
        return;
    }
    // Bytes that came in since it was scheduled (noise, the tail of a late reply) start the
    // silent interval again.
    if (m_lastChunkUs >= 0) m_fastSendDueUs = std::max(m_fastSendDueUs, m_lastChunkUs + silentUs());
    const int64_t left = m_fastSendDueUs - nowUs();
    if (left > 0) {
        // Woken early (a tick, or the millisecond fallback): never send inside the silent
        // interval. A timer still armed for the due time is left as it is.
        if (m_ownTimers && !m_fastSendTimer.isActive()) m_fastSendTimer.start(left);
        return;
    }
    cancelFastSend();
    try {
        // A request written meanwhile (raw send) owns the bus now.
        if (!m_bus.line.awaiting) sendNextRequest();
    } catch (...) {
        logMessage(exceptionText(std::current_exception()), QStringLiteral("ReceiveData"), 0, 20);
    }
}

int PollScheduler::lateHorizonMs(uint8_t station) const {
    const int fromTimeOut = kLateHorizonFactor * std::max<int>(pollIntervalMs, 10);
    return std::min(kMaxLateHorizonMs, std::max(fromTimeOut, m_stations[station].horizonMs));
}

bool PollScheduler::stationReady(uint8_t station) const {
    return m_lineMs >= m_stations[station].quietUntilMs;
}

void PollScheduler::noteStray(std::span<const uint8_t> frame, bool crcOk, const QString& why) {
    auto& w = m_bus;
    const QString hex = toLoggedHex(frame.data(), int(frame.size()));
    if (!crcOk || frame.empty()) {
        logMessage(hex, QStringLiteral("CRCErr"), 0, 20);
        return;
    }
    const uint8_t station = frame[0];
    StationLine& st = m_stations[station];
    if (st.timedOut && st.lastSentMs >= 0) {
        // The answer to a request that already timed out: the station answers later than the
        // time-out. The horizon grows to cover it (half as much again), within its bound.
        ++w.counters.lateReplies;
        const int lateMs = int(std::min<int64_t>(m_lineMs - st.lastSentMs, kMaxLateHorizonMs));
        st.horizonMs = std::min(kMaxLateHorizonMs, std::max(st.horizonMs, lateMs + lateMs / 2));
        st.timedOut = false;
        logMessage(hex + why + QString::asprintf(" %d ms after its request", lateMs),
                   QStringLiteral("LateReply"), 0, 20);
        if (!st.lateReported) {
            st.lateReported = true;
            logMessage(QStringLiteral("Station %1 answers %2 ms after its request, later than the time-out "
                                      "(%3 ms): raise TimeMs/OutTimeMs in the settings")
                           .arg(station)
                           .arg(lateMs)
                           .arg(pollIntervalMs),
                       QStringLiteral("LateStation"), 1, 100);
            if (onLateStation) onLateStation(station, lateMs);
        }
        st.quietUntilMs = std::max(st.quietUntilMs, m_lineMs + lateHorizonMs(station));
    } else {
        // A repeated reply, or one nobody asked for: the station is asked again only once the
        // line has stayed quiet for a time-out, and fast send waits for clean answers again.
        ++w.counters.dupReplies;
        logMessage(hex + why, QStringLiteral("DupReply"), 0, 20);
        st.quietUntilMs = std::max(st.quietUntilMs, m_lineMs + std::max<int>(pollIntervalMs, 10));
    }
    st.cleanReplies = 0;
}

int PollScheduler::frameLengthAt(int k) const {
    const LinkState& line = m_bus.line;
    const int n = line.gathered - k;
    if (n <= 0) return 0;
    // Station 0 is a broadcast, which is never answered.
    if (line.reply[k] == 0) return -1;
    if (n < 2) return 0;
    const uint8_t func = line.reply[k + 1];
    if ((func < 1 || func > 6) && func != 15 && func != kWriteMultipleRegisters && (func & 0x80) == 0)
        return -1;
    if (n < 3) return 0;
    switch (func) {
    case 1: // bits, registers: a byte count, then the data
    case 2:
    case 4:
    case kReadHoldingRegisters: {
        const int byteCount = line.reply[k + 2];
        if (n >= byteCount + 5) return byteCount + 5;
        // A frame longer than the buffer cannot be a reply: no frame starts here.
        return byteCount + 5 > linkframe::kMaxReply ? -1 : 0;
    }
    case 5: // echoes of writes: address and value or quantity
    case kWriteSingleRegister:
    case 15:
    case kWriteMultipleRegisters:
        return n >= 8 ? 8 : 0;
    default: // a Modbus exception reply: station, function + 0x80, code, CRC
        return n >= 5 ? 5 : 0;
    }
}

void PollScheduler::dropGathered(int k) {
    LinkState& line = m_bus.line;
    k = std::clamp(k, 0, line.gathered);
    std::memmove(line.reply.data(), line.reply.data() + k, static_cast<size_t>(line.gathered - k));
    line.gathered -= k;
}

int PollScheduler::resyncOffset() const {
    const LinkState& line = m_bus.line;
    if (!line.unanswered || line.requestSize < 2) return -1;
    const uint8_t station = line.request[0];
    const uint8_t func = line.request[1];
    for (int k = 1; k + 4 < line.gathered; ++k) {
        if (line.reply[k] != station || (line.reply[k + 1] & 0x7F) != func) continue;
        const int len = frameLengthAt(k);
        if (len > 0 && crcMatches(line.reply.data() + k, len)) return k;
    }
    return -1;
}
