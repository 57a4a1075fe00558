/*
 * Gathers replies by station and hands them to a callback in batches: the first add starts a
 * single-shot timer, and showNow empties the batch when it fires.
 */
#include "ReplyFrames.h"

#include "Device.h"

ReplyFrames::ReplyFrames(Show show, QObject* parent) : QObject(parent), m_show(std::move(show)) {
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &ReplyFrames::showNow);
}

void ReplyFrames::add(Device* dev, uint8_t station, uint16_t address) {
    Pending& pending = m_pending[station];
    pending.device = dev;
    if (!pending.addresses.contains(address)) pending.addresses.append(address);
    if (!m_frameTimer.isActive()) m_frameTimer.start();
}

void ReplyFrames::showNow() {
    m_frameTimer.stop();
    std::map<uint8_t, Pending> pending;
    // Swapped out first, so that a reply added from within m_show starts a new frame instead of
    // changing the map being walked.
    pending.swap(m_pending);
    for (const auto& [station, replies] : pending)
        if (Device* dev = replies.device.data()) m_show(dev, station, replies.addresses);
}

void ReplyFrames::clear() {
    m_frameTimer.stop();
    m_pending.clear();
}
