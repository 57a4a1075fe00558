/*
 * Matches the writes a window sent with what became of them and hands each result to that write's
 * callback. setScheduler hooks the two signals, expect lists a write, and an answer or a dropped
 * request goes through resolve, which takes the oldest entry with the same station, function and
 * address and posts its callback to the event loop. One shared timer reports whatever is still
 * listed as unanswered. Callbacks already posted are no longer in the list, so clear cancels them
 * through m_generation.
 */
#include "WriteWatch.h"
#include <QCoreApplication>

#include "Frames.h"
#include "PollScheduler.h"

QString writeOutcomeText(const WriteOutcome& outcome) {
    switch (outcome.kind) {
    case WriteOutcome::Kind::Written:
        return QCoreApplication::translate("WriteWatch", "Written");
    case WriteOutcome::Kind::Refused:
        return QCoreApplication::translate("WriteWatch", "The drive refused the write: exception %1 (%2)")
            .arg(outcome.exceptionCode, 2, 10, QLatin1Char('0'))
            .arg(exceptionMeaning(outcome.exceptionCode));
    case WriteOutcome::Kind::NoAnswer:
        break;
    }
    return QCoreApplication::translate(
        "WriteWatch", "No answer from the drive (time-out): the value may not have been written");
}

WriteWatch::WriteWatch(QObject* parent) : QObject(parent) {
    m_giveUp.setSingleShot(true);
    m_giveUp.setInterval(kGiveUpMs);
    connect(&m_giveUp, &QTimer::timeout, this, &WriteWatch::onGiveUp);
}

void WriteWatch::setScheduler(PollScheduler* scheduler) {
    disconnect(m_answered);
    disconnect(m_dropped);
    if (!scheduler) return;
    m_answered = connect(scheduler, &PollScheduler::answered, this, &WriteWatch::onAnswered);
    m_dropped = connect(scheduler, &PollScheduler::oneShotDropped, this, &WriteWatch::onDropped);
}

void WriteWatch::expect(uint8_t station, uint8_t function, uint16_t address,
                        std::function<void(const WriteOutcome&)> done) {
    m_pending.push_back({station, function, address, std::move(done)});
    // Starting a running timer restarts it: writes expected at 0 s and 10 s are both given up at
    // 25 s.
    m_giveUp.start();
}

void WriteWatch::clear() {
    ++m_generation; // outcomes already on their way are dropped too
    m_pending.clear();
    m_giveUp.stop();
}

void WriteWatch::onAnswered(const ReplyEvent& event, bool exception) {
    WriteOutcome outcome;
    outcome.kind = exception ? WriteOutcome::Kind::Refused : WriteOutcome::Kind::Written;
    // A Modbus exception reply is station, function with its top bit set, then the code at index
    // 2.
    if (exception && event.reply.size() > 2) outcome.exceptionCode = event.reply[2];
    resolve(event.request, outcome);
}

void WriteWatch::onDropped(std::span<const uint8_t> request) {
    resolve(request, WriteOutcome{});
}

void WriteWatch::resolve(std::span<const uint8_t> request, const WriteOutcome& outcomeIn) {
    if (request.size() < 4 || m_pending.empty()) return;
    const uint8_t station = request[0];
    const uint8_t function = request[1];
    // High byte first: bytes 0x10 and 0x02 give address 0x1002.
    const auto address = static_cast<uint16_t>((request[2] << 8) | request[3]);
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        // The function compared comes from the request, so an exception reply's changed function
        // byte cannot spoil the match.
        if (it->station != station || it->function != function || it->address != address) continue;
        auto done = std::move(it->done);
        m_pending.erase(it);
        if (m_pending.empty()) m_giveUp.stop();
        WriteOutcome outcome = outcomeIn;
        outcome.address = address;
        // Told from the event loop, never from inside the link's reply handling: the window may
        // open a message box.
        if (done)
            QMetaObject::invokeMethod(
                this,
                [this, done = std::move(done), outcome, generation = m_generation] {
                    if (generation == m_generation) done(outcome);
                },
                Qt::QueuedConnection);
        // One answer settles one entry; an identical second write waits for its own.
        return;
    }
}

void WriteWatch::onGiveUp() {
    std::vector<Pending> left;
    // The list is emptied first, so a callback may call expect() without disturbing this loop.
    left.swap(m_pending);
    for (Pending& p : left) {
        WriteOutcome outcome;
        outcome.address = p.address;
        if (p.done) p.done(outcome);
    }
}
