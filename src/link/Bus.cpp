/*
 * Acts as the gate in front of the command queues. Requests to stations that cannot be addressed
 * are turned away first, then one-shot requests that the line could not send now; whatever passes
 * goes on to CommandQueues, which applies its own limits. A refusal made here writes its reason
 * into queues.lastRefusal, the same field the queues use, so a caller has one place to ask.
 * Removing cyclic records passes straight through.
 */
#include "Bus.h"

#include "CommPort.h"

bool Bus::takesOneShot(Urgency urgency) {
    if (!line.schedulerAttached) return true; // no scheduler (tests of the queues alone)
    // A null port counts as closed and is tested before isOpen() is called on it. Urgency makes no
    // difference here: even an urgent request is refused on a closed port.
    if (!line.port || !line.port->isOpen()) {
        queues.lastRefusal = QueueRefusal::PortClosed;
        return false;
    }
    if (line.pollingPaused && urgency != Urgency::Urgent) {
        queues.lastRefusal = QueueRefusal::PollingPaused;
        return false;
    }
    return true;
}

bool Bus::refuseStation(uint8_t station) {
    if (stationAddressable(station)) return false;
    queues.lastRefusal = QueueRefusal::BadStation;
    return true;
}

bool Bus::queueRequest(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control,
                       Urgency urgency) {
    if (refuseStation(station)) return false;
    // Cyclic records skip the line check, so they can be queued while the port is closed or
    // polling is paused.
    if (control < kCyclicControl && !takesOneShot(urgency)) return false;
    // The head of the one-shot queue is on the line while an exchange for a one-shot record is open.
    const bool headOnLine = line.unanswered && line.requestControl < kCyclicControl;
    return queues.queueRequest(station, func, addr, value, control, urgency, headOnLine);
}

bool Bus::queueWrite32(uint8_t station, uint16_t addr, uint32_t value, uint8_t control) {
    if (refuseStation(station)) return false;
    if (!takesOneShot(Urgency::Normal)) return false;
    return queues.queueWrite32(station, addr, value, control);
}

bool Bus::queueWriteMultiple(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                             std::span<const uint8_t> data, uint8_t control) {
    if (refuseStation(station)) return false;
    if (!takesOneShot(Urgency::Normal)) return false;
    return queues.queueWriteMultiple(station, func, addr, quantity, data, control);
}

bool Bus::queueCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity, int everyMs) {
    if (refuseStation(station)) return false;
    return queues.queueCyclicEvery(station, func, addr, quantity, everyMs);
}

bool Bus::removeCyclic(uint8_t station, uint8_t func, uint16_t addr) {
    return queues.removeCyclic(station, func, addr);
}

bool Bus::keepOnlyCyclic(uint8_t station, uint8_t func, uint16_t addr) {
    return queues.keepOnlyCyclic(station, func, addr);
}
