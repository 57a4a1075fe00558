#pragma once
// Which stations answer on the bus: one read request per station through the scheduler's
// one-shot queue (no retries), one at a time, alongside the ordinary polling. A good reply or an
// exception reply means a drive is there; a time-out means nobody is. Used by drivectl scan and
// the device management window's "Scan bus".

#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <span>

class PollScheduler;
struct ReplyEvent;

struct ScanHit {
    int station = 0;
    int exceptionCode = -1; // -1: a good reply; otherwise the drive's exception code
};

class BusScan : public QObject {
    Q_OBJECT
public:
    // The register every probe reads (the status word of most families; any other family's
    // exception reply counts as well).
    static constexpr uint16_t kProbeAddress = 0x3000;

    explicit BusScan(PollScheduler* scheduler, QObject* parent = nullptr);
    ~BusScan() override;

    // Starts a scan of the stations (1..247; others are skipped). A running scan is restarted.
    void start(const QList<int>& stations, uint16_t address = kProbeAddress);
    void cancel();
    bool running() const { return m_next >= 0; }
    const QList<ScanHit>& hits() const { return m_hits; }
    // Why the last scan ended early (port closed, queue refusing); empty after a whole scan.
    QString problem() const { return m_problem; }

signals:
    void progress(int done, int total);
    void stationFound(const ScanHit& hit);
    void finished();

private:
    void onAnswered(const ReplyEvent& event, bool exception);
    void onTimedOut(std::span<const uint8_t> request);
    void onCheck();
    void probeNext();
    void finish(const QString& problem = {});
    bool probeStillQueued() const;

    PollScheduler* m_scheduler;
    QList<int> m_stations;
    QList<ScanHit> m_hits;
    QString m_problem;
    uint16_t m_address = kProbeAddress;
    int m_next = -1;        // index of the station being probed; -1 when idle
    bool m_sent = false;    // the probe has left the queue (sent or dropped)
    int m_refusals = 0;     // consecutive refusals of the queue
    int m_waitedChecks = 0; // checks since the probe was queued
    QTimer m_check;
};
