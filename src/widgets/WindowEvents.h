#pragma once
// Taking the scheduler's working-window events for a while and giving back what was bound
// before, so that a window opened on top of another (the operation panel over self-learning)
// hands the events back to the one below when it closes.

#include "PollScheduler.h"

#include <QPointer>
#include <functional>

class WindowEventsLease {
public:
    // Binds onReply (and a time-out handler) and keeps the previous binding, once per lease.
    void take(
        PollScheduler* s, std::function<void(const ReplyEvent&)> onReply,
        std::function<void()> onTimeout = [] {}) {
        if (!s) return;
        if (!m_scheduler) {
            m_previousReply = s->onReplyForWindow;
            m_previousTimeout = s->onTimeoutForWindow;
        }
        m_scheduler = s;
        s->onReplyForWindow = std::move(onReply);
        s->onTimeoutForWindow = std::move(onTimeout);
    }
    void giveBack() {
        if (!m_scheduler) return;
        m_scheduler->onReplyForWindow = std::move(m_previousReply);
        m_scheduler->onTimeoutForWindow = std::move(m_previousTimeout);
        m_scheduler = nullptr;
        m_previousReply = nullptr;
        m_previousTimeout = nullptr;
    }
    bool held() const { return m_scheduler != nullptr; }

private:
    QPointer<PollScheduler> m_scheduler;
    std::function<void(const ReplyEvent&)> m_previousReply;
    std::function<void()> m_previousTimeout;
};
