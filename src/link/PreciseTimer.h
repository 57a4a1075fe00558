#pragma once
// A single-shot timer with microsecond precision that never spins: on Linux a timerfd watched
// by a QSocketNotifier wakes the event loop at the due time; elsewhere a precise QTimer rounded
// up to the next whole millisecond (late by up to 1 ms, never early).

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>

class QSocketNotifier;

class PreciseTimer : public QObject {
    Q_OBJECT
public:
    explicit PreciseTimer(QObject* parent = nullptr);
    ~PreciseTimer() override;
    PreciseTimer(const PreciseTimer&) = delete;
    PreciseTimer& operator=(const PreciseTimer&) = delete;

    // Fires timeout() once, delayUs microseconds from now (at once for 0 or less, through the
    // event loop). A new start replaces a pending one.
    void start(int64_t delayUs);
    void stop();
    bool isActive() const { return m_active; }
    // Whether the wake-up is microsecond-precise (a timerfd) rather than the millisecond fallback.
    bool precise() const { return m_fd >= 0; }

signals:
    void timeout();

private:
    void fire();
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback;
    bool m_active = false;
};
