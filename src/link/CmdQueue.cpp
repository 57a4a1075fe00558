/*
 * Builds request records and keeps them in two lists: CmdList for control bytes below
 * kCyclicControl, IdleList for the rest. A record is the request frame without its CRC, with the
 * control byte appended last. One-shot additions are bounded and checked for duplicates, cyclic
 * ones are not. Both removal functions set IdleInd back to 0, since an index into the old list
 * could point past its end or at another record.
 */
#include "CmdQueue.h"

#include <algorithm>

bool CmdQueues::AddCmd(uint8_t station, uint8_t func, uint16_t addr, uint16_t value, uint8_t control) {
    if (control < kCyclicControl) {
        if (static_cast<int>(CmdList.size()) >= kMaxCmdList) return false;
        // The value is not compared: a second request to the same register is refused even with a
        // different value, and the waiting one stays as it was.
        for (const auto& r : CmdList)
            if (r.station() == station && r.func() == func && r.addr() == addr) return false;
    }
    TCmdRec rec;
    rec.bytes = {station,
                 func,
                 static_cast<uint8_t>(addr >> 8),
                 static_cast<uint8_t>(addr & 0xFF),
                 static_cast<uint8_t>(value >> 8),
                 static_cast<uint8_t>(value & 0xFF),
                 control};
    (control < kCyclicControl ? CmdList : IdleList).push_back(std::move(rec));
    return true;
}

bool CmdQueues::AddCmdInt(uint8_t station, uint16_t addr, uint32_t value, uint8_t control) {
    // A 32-bit write is always a one-shot request; a cyclic control byte here would leave the
    // record at the head of CmdList for ever (neither reply nor time-out removes it).
    if (control >= kCyclicControl) return false;
    if (static_cast<int>(CmdList.size()) >= kMaxCmdList) return false;
    // The function code is not compared here, so any waiting request to the same station and
    // address blocks this write.
    for (const auto& r : CmdList)
        if (r.station() == station && r.addr() == addr) return false;
    // The low word goes first: 0x00012345 is sent as 23 45 00 01.
    const uint16_t lo = static_cast<uint16_t>(value & 0xFFFF);
    const uint16_t hi = static_cast<uint16_t>(value >> 16);
    TCmdRec rec;
    rec.bytes = {station,
                 16,
                 static_cast<uint8_t>(addr >> 8),
                 static_cast<uint8_t>(addr & 0xFF),
                 0,
                 2,
                 4,
                 static_cast<uint8_t>(lo >> 8),
                 static_cast<uint8_t>(lo & 0xFF),
                 static_cast<uint8_t>(hi >> 8),
                 static_cast<uint8_t>(hi & 0xFF),
                 control};
    CmdList.push_back(std::move(rec));
    return true;
}

bool CmdQueues::DelIdleCmd(uint8_t station, uint8_t func, uint16_t addr) {
    IdleInd = 0;
    if (addr == ALL_IDLE) {
        const bool any = !IdleList.empty();
        IdleList.clear();
        return any;
    }
    // Searching from the back removes the record added last when several are equal.
    for (auto i = IdleList.size(); i-- > 0;) {
        const auto& r = IdleList[i];
        if (r.station() == station && r.func() == func && r.addr() == addr) {
            IdleList.erase(IdleList.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

bool CmdQueues::KeepIdleCmd(uint8_t station, uint8_t func, uint16_t addr) {
    IdleInd = 0;
    const auto before = IdleList.size();
    std::erase_if(IdleList, [&](const TCmdRec& r) {
        return r.station() != station || r.func() != func || r.addr() != addr;
    });
    // True means something was removed, not that a matching record was kept.
    return IdleList.size() != before;
}
