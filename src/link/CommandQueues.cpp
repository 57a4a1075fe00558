/*
 * Turns requests into records and files them by control byte: below kCyclicControl they wait in
 * oneShot, the rest go into cyclic. Every queueing path ends in queueRequest or
 * queueWriteMultiple, which check the limits first and change a queue only once nothing can refuse
 * the request. Both leave the outcome in lastRefusal, None on success. Functions that remove
 * cyclic records put cyclicIndex back to 0, since the positions behind it have shifted.
 */
#include "CommandQueues.h"

#include "Bus.h"

#include <algorithm>

bool CommandQueues::queueRequest(uint8_t station, uint8_t func, uint16_t addr, uint16_t value,
                                 uint8_t control, Urgency urgency, bool headOnLine) {
    const bool oneShotRecord = control < kCyclicControl;
    const bool urgent = oneShotRecord && urgency == Urgency::Urgent;
    if (oneShotRecord && !urgent) {
        // The count includes urgent records, so waiting urgent ones use up ordinary places too.
        if (static_cast<int>(oneShot.size()) >= kMaxOneShot) {
            lastRefusal = QueueRefusal::QueueFull;
            return false;
        }
        // The value plays no part in the comparison, so a new value for a waiting register is
        // refused until the earlier request has left the queue. Urgent requests skip this test and
        // may repeat a waiting one.
        for (const auto& r : oneShot)
            if (r.station() == station && r.function() == func && r.address() == addr) {
                lastRefusal = QueueRefusal::Duplicate;
                return false;
            }
    }
    // The bound is on the whole queue: with 10 + 4 = 14 records waiting, an urgent request is
    // refused as well.
    if (urgent && static_cast<int>(oneShot.size()) >= kMaxOneShot + kMaxUrgent) {
        lastRefusal = QueueRefusal::QueueFull;
        return false;
    }
    CommandRecord rec;
    rec.bytes = {station,
                 func,
                 static_cast<uint8_t>(addr >> 8),
                 static_cast<uint8_t>(addr & 0xFF),
                 static_cast<uint8_t>(value >> 8),
                 static_cast<uint8_t>(value & 0xFF),
                 control};
    rec.urgent = urgent;
    // Without a clock queuedUs keeps its -1, which marks the queue time as unknown.
    if (oneShotRecord && clock) rec.queuedUs = clock();
    lastRefusal = QueueRefusal::None;
    if (!oneShotRecord) {
        cyclic.push_back(std::move(rec));
    } else if (!urgent) {
        oneShot.push_back(std::move(rec));
    } else {
        // Behind the record on the line and behind earlier urgent ones, ahead of the rest.
        auto at = oneShot.begin() + ((headOnLine && !oneShot.empty()) ? 1 : 0);
        // Urgent requests keep their own order. With A on the line, then urgent U, then ordinary
        // B, the search starts at U, steps over it and inserts before B, giving A, U, new, B.
        while (at != oneShot.end() && at->urgent)
            ++at;
        oneShot.insert(at, std::move(rec));
    }
    return true;
}

bool CommandQueues::queueWrite32(uint8_t station, uint16_t addr, uint32_t value, uint8_t control) {
    // Low word at addr, high word at addr + 1.
    const uint8_t data[4] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF),
                             static_cast<uint8_t>(value >> 24), static_cast<uint8_t>((value >> 16) & 0xFF)};
    // All checks are left to queueWriteMultiple. For 0x12345678 the data bytes are 56 78 12 34:
    // each word has its high byte first, but the low word leads.
    return queueWriteMultiple(station, 16, addr, 2, data, control);
}

bool CommandQueues::queueWriteMultiple(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                                       std::span<const uint8_t> data, uint8_t control) {
    // Data bytes the quantity calls for: 10 coils need (10 + 7) / 8 = 2, 2 registers need 4. Other
    // function codes give 0 and are refused below. With 7 header bytes and a body limit of 16, at
    // most 9 data bytes fit, so 4 registers or 72 coils.
    const size_t expected = func == 15 ? (size_t(quantity) + 7) / 8 : func == 16 ? 2 * size_t(quantity) : 0;
    // A write is always a one-shot request; a cyclic control byte here would leave the record at
    // the head of oneShot for ever (neither reply nor time-out removes it).
    if (control >= kCyclicControl || quantity == 0 || expected == 0 || data.size() != expected ||
        7 + expected > size_t(linkframe::kMaxRequestBody)) {
        lastRefusal = QueueRefusal::BadRequest;
        return false;
    }
    if (static_cast<int>(oneShot.size()) >= kMaxOneShot) {
        lastRefusal = QueueRefusal::QueueFull;
        return false;
    }
    // The function code is left out of this comparison, so a waiting request of another kind to
    // the same start address also counts as a duplicate. Only start addresses are compared, not
    // the ranges they cover.
    for (const auto& r : oneShot)
        if (r.station() == station && r.address() == addr) {
            lastRefusal = QueueRefusal::Duplicate;
            return false;
        }
    CommandRecord rec;
    rec.bytes = {station,
                 func,
                 static_cast<uint8_t>(addr >> 8),
                 static_cast<uint8_t>(addr & 0xFF),
                 static_cast<uint8_t>(quantity >> 8),
                 static_cast<uint8_t>(quantity & 0xFF),
                 static_cast<uint8_t>(expected)};
    rec.bytes.insert(rec.bytes.end(), data.begin(), data.end());
    rec.bytes.push_back(control);
    if (clock) rec.queuedUs = clock();
    lastRefusal = QueueRefusal::None;
    oneShot.push_back(std::move(rec));
    return true;
}

bool CommandQueues::removeCyclic(uint8_t station, uint8_t func, uint16_t addr) {
    // Reset even when nothing matches, so a call that returns false still restarts the cycle at
    // the first record.
    cyclicIndex = 0;
    if (addr == kAllCyclic) {
        const bool any = !cyclic.empty();
        cyclic.clear();
        return any;
    }
    for (auto i = cyclic.size(); i-- > 0;) {
        const auto& r = cyclic[i];
        // Records with their own interval are passed over here; removeCyclicEvery is the call that
        // takes out a single one of them.
        if (r.everyMs == 0 && r.station() == station && r.function() == func && r.address() == addr) {
            cyclic.erase(cyclic.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

namespace {
// Quantity and interval belong to the identity of a paced record, so two pollers reading the same
// address with different lengths or paces have separate records.
bool isPacedRecord(const CommandRecord& r, uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                   int everyMs) {
    return r.everyMs == everyMs && r.station() == station && r.function() == func && r.address() == addr &&
           r.bytes[4] == (quantity >> 8) && r.bytes[5] == (quantity & 0xFF);
}
} // namespace

bool CommandQueues::queueCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                                     int everyMs) {
    if (everyMs <= 0) {
        lastRefusal = QueueRefusal::BadRequest;
        return false;
    }
    // A cyclic control byte makes queueRequest append at the end of cyclic, which is why back() is
    // the new record on the next line. Equal records are not merged.
    if (!queueRequest(station, func, addr, quantity, kCyclicControl)) return false;
    cyclic.back().everyMs = everyMs;
    return true;
}

bool CommandQueues::removeCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                                      int everyMs) {
    const auto at = std::find_if(cyclic.begin(), cyclic.end(), [&](const CommandRecord& r) {
        return isPacedRecord(r, station, func, addr, quantity, everyMs);
    });
    if (at == cyclic.end()) return false;
    // Erases one record only: if two callers queued the same poll, the other's copy goes on being
    // sent.
    cyclic.erase(at);
    cyclicIndex = 0;
    return true;
}

bool CommandQueues::hasCyclicEvery(uint8_t station, uint8_t func, uint16_t addr, uint16_t quantity,
                                   int everyMs) const {
    return std::any_of(cyclic.begin(), cyclic.end(), [&](const CommandRecord& r) {
        return isPacedRecord(r, station, func, addr, quantity, everyMs);
    });
}

bool CommandQueues::keepOnlyCyclic(uint8_t station, uint8_t func, uint16_t addr) {
    cyclicIndex = 0;
    const auto before = cyclic.size();
    std::erase_if(cyclic, [&](const CommandRecord& r) {
        return r.station() != station || r.function() != func || r.address() != addr;
    });
    // The result tells whether the list shrank; false can mean that only matching records were
    // there or that the list was empty.
    return cyclic.size() != before;
}
