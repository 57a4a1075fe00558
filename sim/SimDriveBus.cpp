// The drive's side of the bus: which registers each family has, what a read gives and how
// writes and commands are checked and applied.

#include "SimDrive.h"
#include "SimDriveRegs.h"

#include <algorithm>
#include <cmath>

using namespace simreg;

bool SimDrive::isRuntimeRegister(uint16_t addr) const {
    switch (family_) {
    case SimFamily::K:
        return addr < kKStatusCount || addr == kCommandReg || addr == kCommSetpointReg;
    case SimFamily::Compressor:
        return addr < kAcStatusCount || addr == kCommandReg;
    default:
        break;
    }
    return addr == setpointRegister() || (addr >= kPercentReg && addr < kPercentReg + 8) ||
           addr == kCommandReg || addr == kStateReg ||
           (addr >= kMonitorReg && addr < kMonitorReg + kMonitorCount) || addr == kFaultReg ||
           (addr >= kHistoryFirst && addr <= kHistoryLast) || addr == kPasswordReg || addr == kInitReg ||
           (family_ == SimFamily::WQ && (addr == kWqResetReg || addr <= 5));
}

std::optional<uint16_t> SimDrive::runtimeRegister(uint16_t addr) const {
    const double hz = runHz_;
    if (family_ == SimFamily::K) {
        if (addr == kCommandReg) return lastCommand_;
        if (addr == kCommSetpointReg) return commSetpoint_;
        const SimFaultRecord none;
        const SimFaultRecord& last = history_.empty() ? none : history_.front();
        switch (addr) {
        case 0:
            return running_ ? 1 : 0;
        case 1:
            return hzRaw(setpointHz());
        case 2:
            return hzRaw(hz);
        case 3:
            return clampWord(current() * 10);
        case 4:
            return clampWord(outputVoltage());
        case 5:
            return clampWord(busVoltage());
        case 6:
            return registerValue(kKPressure).value_or(0);
        case 7:
            return clampWord(registerValue(kKPressure).value_or(0) * std::min(1.0, hz / (0.8 * maxHz())));
        case 8:
            return running_ ? 1 : 0;
        case 9:
            return clampWord(30 + 15 * current() / ratedCurrent());
        case 10:
        case 11:
        case 12: {
            const size_t i = addr - 10u;
            return i < history_.size() ? history_[i].code : 0;
        }
        case 13:
            return last.data[0];
        case 14:
            return last.data[1];
        case 15:
            return last.data[2];
        case 16:
            return last.data[5];
        case 17:
            return last.data[6];
        case 18:
            return last.data[7];
        case 20:
            return running_ ? 1 : 0;
        case 27:
            return fault_;
        case 28:
            return stateWord();
        default:
            return 0;
        }
    }
    if (family_ == SimFamily::Compressor) {
        if (addr == kCommandReg) return lastCommand_;
        const bool fan = running_ && temperature_ >= paramReal(kAcFanStart, 85);
        switch (addr) {
        case 0:
            return clampWord(pressure_ * 100);
        case 1:
            return static_cast<uint16_t>(static_cast<int16_t>(std::lround(temperature_)));
        case 2:
            return hzRaw(hz);
        case 3:
            return clampWord(current() * 10);
        case 4:
            return fan ? 25 : 0;
        case 5:
            return clampWord(powerKw() * 10);
        case 6:
            return clampWord(runMinutes_ / 60);
        case 7:
            return clampWord(loadMinutes_ / 60);
        case 8:
            return clampWord(std::max(0.0, pressure_ - 0.03) * 100);
        case 9:
            return clampWord(busVoltage());
        case 10:
            return stateWord();
        case 11:
            return fault_ ? 0 : 1; // emergency stop circuit closed
        case 12:
            return (running_ ? 1 : 0) | (ac_ == AcState::Loaded ? 2 : 0) | (fan ? 4 : 0);
        case 14:
            return fault_;
        default:
            return 0;
        }
    }
    if (family_ == SimFamily::WQ && addr <= 5) {
        switch (addr) {
        case 0:
            return stateWord();
        case 1:
            return hzRaw(setpointHz());
        case 2:
            return hzRaw(hz);
        case 3:
            return clampWord(current() * 10);
        case 4:
            return clampWord(outputVoltage());
        default:
            return clampWord(busVoltage());
        }
    }
    if (addr == setpointRegister()) return digitalSetpoint_;
    if (addr == kCommandReg) return lastCommand_;
    if (addr == kStateReg) return stateWord();
    if (addr == kFaultReg) return fault_;
    if (addr == kPasswordReg || addr == kInitReg || addr == kWqResetReg) return 0;
    if (addr >= kHistoryFirst && addr <= kHistoryLast) {
        if (addr <= 0xF910) {
            const size_t i = 0xF910u - addr; // 0xF910 newest, 0xF90E oldest
            return i < history_.size() ? history_[i].code : 0;
        }
        static constexpr uint16_t firsts[3] = {0xF911, 0xF91B, 0xF925};
        for (size_t r = 0; r < 3; ++r) {
            if (addr >= firsts[r] && addr < firsts[r] + 8)
                return r < history_.size() ? history_[r].data[addr - firsts[r]] : 0;
        }
        return 0;
    }
    uint16_t k = 0;
    if (addr >= kPercentReg && addr < kPercentReg + 8)
        k = addr - kPercentReg;
    else
        k = addr - kMonitorReg;
    const uint16_t mon = kMonitorReg + k;
    switch (k) {
    case 0:
        return hzRaw(hz);
    case 1:
        return hzRaw(setpointHz());
    case 2:
        return scaled(mon, busVoltage(), 1);
    case 3:
        return scaled(mon, outputVoltage(), 0);
    case 4:
        return scaled(mon, current(), 2);
    case 5:
        return scaled(mon, powerKw(), 1);
    case 6:
        return scaled(mon, 100.0 * current() / ratedCurrent(), 1);
    case 8:
        return running_ ? 1 : 0; // relay output: running
    case 0x13:
        return scaled(mon, reverse_ ? -hz : hz, 1);
    case 0x1B:
        return stateWord();
    case 0x1C:
        return fault_;
    default:
        return 0; // terminals, analogue inputs, counters: nothing wired
    }
}

std::optional<uint16_t> SimDrive::registerValue(uint16_t addr) const {
    if (isRuntimeRegister(addr)) return runtimeRegister(addr);
    const auto it = params_.find(addr);
    if (it == params_.end()) return std::nullopt;
    return it->second.value;
}

// ---------------------------------------------------------------------------------------------
// Bus access

uint8_t SimDrive::read(uint16_t addr, uint16_t count, std::vector<uint16_t>& out) {
    out.clear();
    if (count == 0 || addr + count > 0x10000) return simex::kIllegalAddress;
    out.reserve(count);
    for (uint32_t a = addr; a < addr + count; ++a) {
        const auto v = registerValue(static_cast<uint16_t>(a));
        if (!v) {
            out.clear();
            return simex::kIllegalAddress;
        }
        out.push_back(*v);
    }
    return 0;
}

uint8_t SimDrive::writeSingle(uint16_t addr, uint16_t value) {
    const uint8_t ex = writeOne(addr, value, false);
    return ex ? ex : writeOne(addr, value, true);
}

uint8_t SimDrive::writeMultiple(uint16_t addr, const std::vector<uint16_t>& values) {
    if (values.empty() || addr + values.size() > 0x10000) return simex::kIllegalAddress;
    // A 32-bit parameter is checked as a whole when both of its words arrive together.
    for (size_t i = 0; i < values.size(); ++i) {
        const uint16_t a = static_cast<uint16_t>(addr + i);
        const auto it = params_.find(a);
        if (it != params_.end() && it->second.is32() && i + 1 < values.size() && !isRuntimeRegister(a)) {
            const int64_t v = values[i] | (static_cast<int64_t>(values[i + 1]) << 16);
            if ((it->second.min && v < *it->second.min) || (it->second.max && v > *it->second.max))
                return simex::kIllegalValue;
            if (it->second.readOnly()) return simex::kIllegalAddress;
            ++i;
            if (!params_.count(static_cast<uint16_t>(a + 1))) return simex::kIllegalAddress;
            continue;
        }
        if (const uint8_t ex = writeOne(a, values[i], false)) return ex;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const uint16_t a = static_cast<uint16_t>(addr + i);
        const auto it = params_.find(a);
        if (it != params_.end() && !isRuntimeRegister(a) && (it->second.is32() || it->second.highWord)) {
            it->second.value = values[i];
            continue;
        }
        writeOne(a, values[i], true);
    }
    return 0;
}

uint8_t SimDrive::writeOne(uint16_t addr, uint16_t value, bool apply) {
    if (addr == kCommandReg) return command(value, apply);
    switch (family_) {
    case SimFamily::K:
        if (addr == kCommSetpointReg) {
            if (value > hzRaw(maxHz())) return simex::kIllegalValue;
            if (apply) commSetpoint_ = value;
            return 0;
        }
        if (addr < kKStatusCount) return simex::kIllegalAddress;
        if (addr == kKInit) return initCommand(value, apply);
        return writeParam(addr, value, apply);
    case SimFamily::Compressor:
        if (addr < kAcStatusCount) return simex::kIllegalAddress;
        if (addr == kKInit) return initCommand(value, apply);
        return writeParam(addr, value, apply);
    default:
        break;
    }
    if (addr == setpointRegister()) {
        if (value > hzRaw(maxHz())) return simex::kIllegalValue;
        if (apply) digitalSetpoint_ = value;
        return 0;
    }
    if (addr == kPercentReg) {
        if (value > 10000) return simex::kIllegalValue;
        if (apply) percentSetpoint_ = value;
        return 0;
    }
    if (addr == kPasswordReg) {
        // The drive checks the password; without one any entry unlocks.
        if (password_ != 0 && value != password_) {
            if (apply) unlocked_ = false;
            return simex::kIllegalValue;
        }
        if (apply) unlocked_ = true;
        return 0;
    }
    if (addr == kInitReg) {
        if (value > 2) return simex::kIllegalValue;
        if (value == 0) return 0;
        if (!unlocked_ || running_) return simex::kIllegalValue;
        if (apply) {
            unlocked_ = false;
            if (value == 1)
                restoreDefaults();
            else
                clearRecords();
        }
        return 0;
    }
    if (family_ == SimFamily::WQ && addr == kWqResetReg) {
        if (value != 1 && value != 0) return simex::kIllegalValue;
        if (apply && value == 1) resetFault();
        return 0;
    }
    if (isRuntimeRegister(addr)) return simex::kIllegalAddress;
    return writeParam(addr, value, apply);
}

uint8_t SimDrive::initCommand(uint16_t value, bool apply) {
    // 8 restores the factory settings, 9 clears the records; only at standstill.
    if (value > 9) return simex::kIllegalValue;
    if ((value == 8 || value == 9) && running_) return simex::kIllegalValue;
    if (apply && value == 8) restoreDefaults();
    if (apply && value == 9) clearRecords();
    return 0;
}

uint8_t SimDrive::writeParam(uint16_t addr, uint16_t value, bool apply) {
    const auto it = params_.find(addr);
    if (it == params_.end() || it->second.readOnly()) return simex::kIllegalAddress;
    SimParamDef& p = it->second;
    if (!p.highWord && !p.is32()) {
        const int64_t v = p.isSigned() ? static_cast<int16_t>(value) : value;
        if ((p.min && v < *p.min) || (p.max && v > *p.max)) return simex::kIllegalValue;
    }
    if (p.stopWrite() && running_) return simex::kIllegalValue;
    if (apply) {
        p.value = value;
        if (family_ != SimFamily::K && family_ != SimFamily::Compressor && addr == motorBase_ + 37)
            tuneMode_ = 0;
    }
    return 0;
}

uint8_t SimDrive::command(uint16_t value, bool apply) {
    if (family_ == SimFamily::K || family_ == SimFamily::Compressor) {
        const bool ac = family_ == SimFamily::Compressor;
        const bool known = value == 10 || value == 1 || value == 16 || (ac ? value == 32 : value == 6);
        if (!known) return simex::kIllegalValue;
        if (!apply) return 0;
        lastCommand_ = value;
        // The water-supply drives obey the link only when their command source is the link.
        const bool fromLink = ac || params_.at(kKCommandSource).value == 2;
        switch (value) {
        case 10:
            if (fromLink && !fault_) {
                if (ac) {
                    if (ac_ == AcState::Ready || ac_ == AcState::StopDelay) {
                        ac_ = AcState::StartDelay;
                        acSinceUs_ = nowUs_;
                        running_ = true;
                        stopping_ = false;
                    }
                } else {
                    start(false);
                }
            }
            break;
        case 6:
            if (fromLink && !fault_) start(true);
            break;
        case 32:
            if (!fault_ && ac_ == AcState::LoadDelay) {
                ac_ = AcState::Loaded;
                acSinceUs_ = nowUs_;
            }
            break;
        case 1:
            if (ac) {
                if (running_ && ac_ != AcState::StopDelay) {
                    ac_ = AcState::StopDelay;
                    acSinceUs_ = nowUs_;
                }
            } else {
                stop(false);
            }
            break;
        case 16:
            resetFault();
            break;
        }
        return 0;
    }
    const bool wq = family_ == SimFamily::WQ;
    if (value < 1 || value > (wq ? 6 : 7)) return simex::kIllegalValue;
    if (!apply) return 0;
    lastCommand_ = value;
    const bool fromLink = params_.count(kCommandSource) && params_.at(kCommandSource).value == 2;
    switch (value) {
    case 1:
    case 2:
        if (fromLink && !fault_) {
            const auto tune = params_.find(static_cast<uint16_t>(motorBase_ + 37));
            if (tune != params_.end() && (tune->second.value == 1 || tune->second.value == 2) && !running_) {
                tuneMode_ = tune->second.value;
                tuneStartUs_ = nowUs_;
                jog_ = false;
                start(false);
            } else {
                jog_ = false;
                start(value == 2);
            }
        }
        break;
    case 3:
    case 4:
        if (fromLink && !fault_ && (!running_ || jog_)) {
            jog_ = true;
            start(value == 4);
        }
        break;
    case 5:
        stop(true);
        break;
    case 6:
        stop(false);
        break;
    case 7:
        resetFault();
        break;
    }
    return 0;
}
