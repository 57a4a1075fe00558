/*
 * Gives the link layer one process-wide world and free functions that act on it. Requests to queue
 * pass gates first: the station must be addressable, and a one-shot request also needs a line that
 * can take it now. A gate that refuses leaves its reason in queues.lastRefusal and returns false,
 * so the queues are not touched. Whatever passes is handed to CommandQueues, whose result goes
 * back to the caller.
 */
#include "LinkWorld.h"

#include "CommPort.h"

#include <memory>

namespace {
std::unique_ptr<LinkWorld>& worldPtr() {
    static std::unique_ptr<LinkWorld> w;
    return w;
}
} // namespace

LinkWorld& linkWorld() {
    auto& w = worldPtr();
    // Built on first use, so no set-up call is needed before the first log or queue call.
    if (!w) w = std::make_unique<LinkWorld>();
    return *w;
}

void resetLinkWorld() {
    // The old world is destroyed here: a reference kept from an earlier linkWorld() call dangles
    // afterwards.
    worldPtr() = std::make_unique<LinkWorld>();
}

void logMessage(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount) {
    linkWorld().log.add(text, source, faultFlag, showCount);
}

void retireMessages(const QString& source) {
    linkWorld().log.retire(source);
}

namespace {
// A one-shot request is taken only when it can go out now: never queued to go out late.
bool linkTakesOneShot(Urgency urgency) {
    auto& w = linkWorld();
    const LinkState& line = w.line;
    if (!line.schedulerAttached) return true; // no scheduler (tests of the queues alone)
    // Tested before the pause, so a closed port refuses urgent requests too.
    if (!line.port || !line.port->isOpen()) {
        w.queues.lastRefusal = QueueRefusal::PortClosed;
        return false;
    }
    // A pause holds back normal one-shot requests only; an urgent one still passes.
    if (line.pollingPaused && urgency != Urgency::Urgent) {
        w.queues.lastRefusal = QueueRefusal::PollingPaused;
        return false;
    }
    return true;
}

bool refuseStation(uint8_t station) {
    if (stationAddressable(station)) return false;
    linkWorld().queues.lastRefusal = QueueRefusal::BadStation;
    return true;
}
} // namespace

bool queueRequest(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control,
                  Urgency urgency) {
    if (refuseStation(station)) return false;
    auto& w = linkWorld();
    // Cyclic records skip this gate and can be registered while the port is closed or polling is
    // paused.
    if (control < kCyclicControl && !linkTakesOneShot(urgency)) return false;
    // The head of the one-shot queue is on the line while an exchange for a one-shot record is open.
    const bool headOnLine = w.line.unanswered && w.line.requestControl < kCyclicControl;
    return w.queues.queueRequest(station, func, addr, value, control, urgency, headOnLine);
}

bool queueWrite32(uint8_t station, uint16_t addr, uint32_t value, uint8_t control) {
    if (refuseStation(station)) return false;
    // Always asked as Normal, so a 32-bit write is refused during a pause.
    if (!linkTakesOneShot(Urgency::Normal)) return false;
    return linkWorld().queues.queueWrite32(station, addr, value, control);
}

bool queueWriteMultiple(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                        std::span<const uint8_t> data, uint8_t control) {
    if (refuseStation(station)) return false;
    if (!linkTakesOneShot(Urgency::Normal)) return false;
    return linkWorld().queues.queueWriteMultiple(station, func, addr, quantity, data, control);
}

bool queueCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity, int everyMs) {
    if (refuseStation(station)) return false;
    return linkWorld().queues.queueCyclicEvery(station, func, addr, quantity, everyMs);
}

bool removeCyclic(uint8_t station, uint8_t func, uint16_t addr) {
    return linkWorld().queues.removeCyclic(station, func, addr);
}

bool keepOnlyCyclic(uint8_t station, uint8_t func, uint16_t addr) {
    return linkWorld().queues.keepOnlyCyclic(station, func, addr);
}
