/*
 * Connects a serial-port interface to the simulation engine through a single-shot timer. A write
 * goes to the engine at once, and the timed reply chunks it returns are queued. The timer is armed
 * for the next chunk or the engine's own deadline, whichever is earlier; when it fires, due chunks
 * are handed to onData and the timer is armed again. Times are microseconds on one clock started
 * in the constructor, so they can be compared directly.
 */
#include "SimCommPort.h"

#include "SimParams.h"
#include "SimPort.h"

#include <QDir>
#include <algorithm>

namespace {

SimParity toSimParity(Parity p) {
    switch (p) {
    case Parity::Odd:
        return SimParity::Odd;
    case Parity::Even:
        return SimParity::Even;
    case Parity::None:
        break;
    }
    return SimParity::None;
}

} // namespace

SimCommPort::SimCommPort(std::unique_ptr<SimEngine> engine, QObject* parent)
    : QObject(parent), engine_(std::move(engine)) {
    portName = QString::fromLatin1(kSimPortName);
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SimCommPort::deliverDue);
}

SimCommPort::~SimCommPort() = default;

int64_t SimCommPort::nowUs() const {
    return clock_.nsecsElapsed() / 1000;
}

bool SimCommPort::open(QString*) {
    // Starting from the engine's present settings keeps what is not set below, such as the
    // turnaround time given by makeSimPort().
    SimLineConfig line = engine_->line();
    line.baud = baudRate > 0 ? baudRate : 9600;
    line.parity = toSimParity(parity);
    line.stopBits = stopBits == StopBits::One ? 1 : 2;
    line.emulateLine = emulate_;
    engine_->setLine(line);
    open_ = true;
    return true;
}

void SimCommPort::close() {
    open_ = false;
    // Replies still queued are dropped, so a reopened port does not receive answers to old
    // requests.
    pending_.clear();
    timer_.stop();
}

bool SimCommPort::write(const uint8_t* data, int len) {
    if (!open_ || !data || len <= 0) return false;
    const int64_t now = nowUs();
    // Without line emulation the write counts as finished at once.
    writeDoneUs_ = now + (emulate_ ? engine_->line().wireUs(len) : 0);
    enqueue(engine_->receive(data, static_cast<size_t>(len), now));
    schedule();
    return true;
}

bool SimCommPort::allWritten() const {
    return nowUs() >= writeDoneUs_;
}

void SimCommPort::enqueue(std::vector<SimEmission> e) {
    for (auto& x : e)
        pending_.push_back(std::move(x));
    // A new reply may be due before one already queued, and schedule() and deliverDue() look only
    // at the front. The stable sort keeps chunks with equal times in the order they were produced.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const SimEmission& a, const SimEmission& b) { return a.atUs < b.atUs; });
}

void SimCommPort::schedule() {
    // -1 means that nothing is waiting, and the timer is then left unarmed.
    int64_t next = -1;
    if (!pending_.empty()) next = pending_.front().atUs;
    if (const auto d = engine_->deadline()) next = next < 0 ? *d : std::min(next, *d);
    if (next < 0) return;
    const int64_t waitUs = std::max<int64_t>(0, next - nowUs());
    // Rounds up to whole milliseconds, 1200 µs to 2 ms, because rounding down would fire before
    // the chunk is due.
    timer_.start(static_cast<int>((waitUs + 999) / 1000));
}

void SimCommPort::deliverDue() {
    const int64_t now = nowUs();
    if (const auto d = engine_->deadline(); d && *d <= now) enqueue(engine_->poll(now));
    // Deliver what is due now; the receiver may write the next request from inside the callback.
    std::vector<SimEmission> due;
    while (!pending_.empty() && pending_.front().atUs <= now) {
        due.push_back(std::move(pending_.front()));
        pending_.pop_front();
    }
    for (const auto& e : due) {
        // Tested before each chunk because the callback may have closed the port.
        if (!open_) break;
        // A chunk of 600 bytes arrives as 250, 250 and 100.
        for (size_t off = 0; off < e.bytes.size(); off += 250) {
            const size_t n = std::min<size_t>(250, e.bytes.size() - off);
            if (onData) onData(e.bytes.data() + off, static_cast<int>(n));
        }
    }
    schedule();
}

bool isSimPortName(const QString& name) {
    return name.trimmed().compare(QLatin1String(kSimPortName), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<CommPort> makeSimPort(const QString& programDir) {
    auto engine = std::make_unique<SimEngine>();
    SimLineConfig line;
    line.turnaroundUs = 2000;
    engine->setLine(line);
    const QString db = QDir(programDir).filePath(QStringLiteral("Lst/InverterD.jpg"));
    const struct {
        uint8_t station;
        const char* type;
    } bus[] = {{1, "TB20"}, {2, "KR31E"}, {3, "AC60E"}};
    for (const auto& b : bus) {
        const QString type = QString::fromLatin1(b.type);
        SimDrive& d = engine->addDrive(b.station, type, loadSimParams(db, type));
        d.commissionForCommunication();
    }
    return std::make_unique<SimCommPort>(std::move(engine));
}
