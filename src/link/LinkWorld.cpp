#include "LinkWorld.h"

#include <memory>

namespace {
std::unique_ptr<LinkWorld>& worldPtr() {
    static std::unique_ptr<LinkWorld> w;
    return w;
}
} // namespace

LinkWorld& linkWorld() {
    auto& w = worldPtr();
    if (!w) w = std::make_unique<LinkWorld>();
    return *w;
}

void resetLinkWorld() {
    worldPtr() = std::make_unique<LinkWorld>();
}

void logMessage(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount) {
    linkWorld().log.add(text, source, faultFlag, showCount);
}

bool queueRequest(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control) {
    if (!stationAddressable(station)) return false;
    return linkWorld().queues.queueRequest(station, func, addr, value, control);
}

bool queueWrite32(uint8_t station, uint16_t addr, uint32_t value, uint8_t control) {
    if (!stationAddressable(station)) return false;
    return linkWorld().queues.queueWrite32(station, addr, value, control);
}

bool removeCyclic(uint8_t station, uint8_t func, uint16_t addr) {
    return linkWorld().queues.removeCyclic(station, func, addr);
}

bool keepOnlyCyclic(uint8_t station, uint8_t func, uint16_t addr) {
    return linkWorld().queues.keepOnlyCyclic(station, func, addr);
}
