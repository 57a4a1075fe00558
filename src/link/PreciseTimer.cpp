#include "PreciseTimer.h"

#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

PreciseTimer::PreciseTimer(QObject* parent) : QObject(parent) {
#ifdef Q_OS_LINUX
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            // Re-arming resets the expiry count: a wake-up that was overtaken by a new start()
            // reads nothing and is ignored.
            uint64_t expirations = 0;
            if (::read(m_fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations))
                return;
            fire();
        });
    }
#endif
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &PreciseTimer::fire);
}

PreciseTimer::~PreciseTimer() {
    m_notifier.reset();
#ifdef Q_OS_LINUX
    if (m_fd >= 0) ::close(m_fd);
#endif
}

void PreciseTimer::start(int64_t delayUs) {
    m_active = true;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        // An it_value of zero would disarm the timer: the shortest wait is one nanosecond.
        const int64_t ns = delayUs > 0 ? delayUs * 1000 : 1;
        itimerspec its{};
        its.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        its.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        if (::timerfd_settime(m_fd, 0, &its, nullptr) == 0) return;
    }
#endif
    m_fallback.start(static_cast<int>(delayUs > 0 ? (delayUs + 999) / 1000 : 0));
}

void PreciseTimer::stop() {
    // Not active: never started, stopped, or fired (the timer is one-shot and disarmed itself),
    // so there is nothing to disarm. This saves a system call per request in fast send.
    if (!m_active) return;
    m_active = false;
    m_fallback.stop();
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
        // A wake-up already signalled stays readable; fire() ignores it while inactive.
    }
#endif
}

void PreciseTimer::fire() {
    if (!m_active) return;
    m_active = false;
    emit timeout();
}
