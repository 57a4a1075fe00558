#include "BusScan.h"

#include "Bus.h"
#include "PollScheduler.h"

namespace {
constexpr int kCheckMs = 10;
constexpr int kMaxRefusals = 300; // 3 s of a queue that takes nothing: give up
} // namespace

BusScan::BusScan(PollScheduler* scheduler, QObject* parent) : QObject(parent), m_scheduler(scheduler) {
    m_check.setInterval(kCheckMs);
    connect(&m_check, &QTimer::timeout, this, &BusScan::onCheck);
    if (m_scheduler) {
        connect(m_scheduler, &PollScheduler::answered, this, &BusScan::onAnswered);
        connect(m_scheduler, &PollScheduler::timedOut, this, &BusScan::onTimedOut);
    }
}

BusScan::~BusScan() = default;

void BusScan::start(const QList<int>& stations, uint16_t address) {
    m_stations.clear();
    for (int s : stations)
        if (s >= 1 && s <= 247) m_stations << s;
    m_hits.clear();
    m_problem.clear();
    m_address = address;
    m_next = -1;
    if (m_stations.isEmpty() || !m_scheduler) {
        finish(m_scheduler ? QString() : QStringLiteral("no bus"));
        return;
    }
    m_next = 0;
    m_check.start();
    probeNext();
}

void BusScan::cancel() {
    if (!running()) return;
    finish(QStringLiteral("cancelled"));
}

void BusScan::finish(const QString& problem) {
    m_check.stop();
    m_next = -1;
    m_problem = problem;
    emit finished();
}

void BusScan::probeNext() {
    if (m_next >= m_stations.size()) {
        finish();
        return;
    }
    m_sent = false;
    m_waitedChecks = 0;
    // No retries: a silent station costs one time-out, not three.
    if (m_scheduler->bus().queueRequest(static_cast<uint8_t>(m_stations[m_next]), 3, m_address, 1, 0)) {
        m_refusals = 0;
        return;
    }
    if (!m_scheduler->port() || !m_scheduler->port()->isOpen()) {
        finish(QStringLiteral("the port is closed"));
        return;
    }
    if (++m_refusals > kMaxRefusals) finish(QStringLiteral("the request queue takes no more requests"));
    m_sent = true; // nothing queued: the next check tries again
    m_waitedChecks = -1;
}

bool BusScan::probeStillQueued() const {
    const auto station = static_cast<uint8_t>(m_stations[m_next]);
    for (const auto& r : m_scheduler->bus().queues.oneShot)
        if (r.station() == station && r.function() == 3 && r.address() == m_address) return true;
    return false;
}

void BusScan::onAnswered(const ReplyEvent& event, bool exception) {
    if (!running() || event.reply.size() < 3 || event.request.size() < 4) return;
    const int station = m_stations[m_next];
    if (event.reply[0] != station || event.request[1] != 3 || event.address != m_address) return;
    ScanHit hit{station, exception ? event.reply[2] : -1};
    m_hits << hit;
    emit stationFound(hit);
    emit progress(m_next + 1, static_cast<int>(m_stations.size()));
    ++m_next;
    // The queue moves on after this call returns; queue the next probe from the event loop.
    QTimer::singleShot(0, this, [this] {
        if (running()) probeNext();
    });
    m_sent = true;
    m_waitedChecks = -2; // the singleShot above queues the next probe
}

void BusScan::onTimedOut(std::span<const uint8_t> request) {
    if (!running() || m_waitedChecks < 0 || request.size() < 4) return;
    const auto address = static_cast<uint16_t>((request[2] << 8) | request[3]);
    if (request[0] != m_stations[m_next] || request[1] != 3 || address != m_address || probeStillQueued())
        return;
    // The probe timed out (it has no retries): the next one is queued now and leaves in this tick,
    // so a scan costs one time-out per silent station.
    emit progress(m_next + 1, static_cast<int>(m_stations.size()));
    ++m_next;
    probeNext();
}

void BusScan::onCheck() {
    if (!running() || m_waitedChecks == -2) return;
    if (m_waitedChecks == -1) { // refused last time: try again
        probeNext();
        return;
    }
    ++m_waitedChecks;
    // The probe left the queue without an answer: it timed out (or expired unsent).
    if (!probeStillQueued() && !m_scheduler->bus().line.awaiting) {
        emit progress(m_next + 1, static_cast<int>(m_stations.size()));
        ++m_next;
        probeNext();
    }
}
