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

void AddMess(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount) {
    linkWorld().mess.AddMess(text, source, faultFlag, showCount);
}

bool AddCmd(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control) {
    return linkWorld().queues.AddCmd(station, func, addr, value, control);
}

bool AddCmdInt(uint8_t station, uint16_t addr, uint32_t value, uint8_t control) {
    return linkWorld().queues.AddCmdInt(station, addr, value, control);
}

bool DelIdleCmd(uint8_t station, uint8_t func, uint16_t addr) {
    return linkWorld().queues.DelIdleCmd(station, func, addr);
}

bool KeepIdleCmd(uint8_t station, uint8_t func, uint16_t addr) {
    return linkWorld().queues.KeepIdleCmd(station, func, addr);
}
