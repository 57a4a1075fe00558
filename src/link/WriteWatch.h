#pragma once
// Waits for the outcome of the writes a window sent, so that the window can say it where the
// user looked: the drive's echo (written), its exception reply (refused, with the reason), or
// the request given up after its last attempt (no answer). A drive that refuses must never
// look as if it had taken the value.

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class PollScheduler;
struct ReplyEvent;

struct WriteOutcome {
    enum class Kind { Written, Refused, NoAnswer } kind = Kind::NoAnswer;
    uint8_t exceptionCode = 0; // Refused
    uint16_t address = 0;
};

// "The drive refused the write: exception 03 (illegal data value)", "No answer from the drive
// (time-out)", "Written" — in the current language.
QString writeOutcomeText(const WriteOutcome& outcome);

class WriteWatch : public QObject {
    Q_OBJECT
public:
    // A write that neither got an answer nor was given up by the link within this long (the
    // port closed, the queues were cleared) counts as not answered.
    static constexpr int kGiveUpMs = 15000;

    explicit WriteWatch(QObject* parent = nullptr);
    // The scheduler whose answers and dropped requests are watched (may be null).
    void setScheduler(PollScheduler* scheduler);

    // Waits for the next answer to a write (function 6 or 16) of station at address; done is
    // called once, with the outcome, from the event loop.
    void expect(uint8_t station, uint8_t function, uint16_t address,
                std::function<void(const WriteOutcome&)> done);
    bool pending() const { return !m_pending.empty(); }
    // Forgets every write waited for (the window closes); no callback is called.
    void clear();

private:
    struct Pending {
        uint8_t station = 0;
        uint8_t function = 0;
        uint16_t address = 0;
        std::function<void(const WriteOutcome&)> done;
    };
    void onAnswered(const ReplyEvent& event, bool exception);
    void onDropped(std::span<const uint8_t> request);
    void resolve(std::span<const uint8_t> request, const WriteOutcome& outcome);
    void onGiveUp();

    std::vector<Pending> m_pending;
    int m_generation = 0;
    QMetaObject::Connection m_answered;
    QMetaObject::Connection m_dropped;
    QTimer m_giveUp;
};
