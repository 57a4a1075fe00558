#include "SimDrive.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint16_t kCommandReg = 0x2000;
constexpr uint16_t kCommSetpointReg = 0x2001;
constexpr uint16_t kPercentReg = 0x1000;
constexpr uint16_t kStateReg = 0x3000;
constexpr uint16_t kMonitorReg = 0x7000;
constexpr uint16_t kMonitorCount = 0x80;
constexpr uint16_t kFaultReg = 0x8000;
constexpr uint16_t kHistoryFirst = 0xF90E;
constexpr uint16_t kHistoryLast = 0xF92C;
constexpr uint16_t kPasswordReg = 0x1F00;
constexpr uint16_t kInitReg = 0x1F01;
constexpr uint16_t kWqResetReg = 0x0D01;
constexpr uint16_t kCommandSource = 0xF002;
constexpr uint16_t kMainSource = 0xF003;
constexpr uint16_t kAuxSource = 0xF004;
constexpr uint16_t kMaxFreq = 0xF00C;
constexpr uint16_t kAccelTime = 0xF011;
constexpr uint16_t kDecelTime = 0xF012;

// Family K and the compressor controller keep their live values in the first registers.
constexpr uint16_t kKStatusCount = 41;
constexpr uint16_t kKSetpoint = 100, kKSource = 101, kKCommandSource = 102, kKMaxFreq = 103, kKAccel = 106,
                   kKDecel = 107, kKRatedCurrent = 116, kKPressure = 200;
constexpr uint16_t kKInit = 117; // also the compressor's
constexpr uint16_t kAcStatusCount = 21;
constexpr uint16_t kAcLoadPressure = 100, kAcUnloadPressure = 101, kAcFanStart = 104, kAcStartDelay = 200,
                   kAcLoadDelay = 201, kAcStopDelay = 203, kAcMaxFreq = 207, kAcMinFreq = 208;

constexpr double kJogHz = 5.0;
constexpr double kDefaultRamp = 10.0; // Hz/s without a usable acceleration time

uint16_t clampWord(double v) {
    if (!(v > 0)) return 0;
    return static_cast<uint16_t>(std::min(65535.0, std::round(v)));
}

int decimalsOf(uint8_t dot) {
    if (dot <= 4) return dot;
    if (dot >= 50 && dot <= 54) return dot - 50;
    if (dot >= 90 && dot <= 94) return dot - 90;
    return 0;
}

} // namespace

SimDrive::SimDrive(uint8_t station, const QString& type, SimParamMap params)
    : station_(station), type_(type), family_(simFamilyOf(type)) {
    // The built-in set guarantees the registers the model itself relies on; database rows win.
    SimParamMap merged = builtinSimParams(type);
    for (auto& [addr, def] : params)
        merged[addr] = def;
    params_ = std::move(merged);
    defaults_ = params_;

    if (family_ == SimFamily::Default || family_ == SimFamily::WQ) {
        motorBase_ = type.contains(QLatin1Char('G')) ? 0xF100 : 0xF200;
        for (const auto& [addr, def] : params_) {
            if (def.name == QStringLiteral("额定功率") && addr > 0) {
                motorBase_ = static_cast<uint16_t>(addr - 1);
                break;
            }
        }
        const auto preset = params_.find(0xF008);
        digitalSetpoint_ = preset != params_.end() ? preset->second.value : hzRaw(maxHz());
    }
    commSetpoint_ = 0;
    pressure_ = 0.45;
}

// ---------------------------------------------------------------------------------------------
// Units and live values

double SimDrive::paramReal(uint16_t addr, double fallback) const {
    const auto it = params_.find(addr);
    if (it == params_.end()) return fallback;
    const double v = it->second.isSigned() ? static_cast<int16_t>(it->second.value) : it->second.value;
    return v / std::pow(10.0, decimalsOf(it->second.dot));
}

double SimDrive::hzScale() const {
    switch (family_) {
    case SimFamily::K:
    case SimFamily::Compressor:
        return 100.0;
    default:
        break;
    }
    const auto it = params_.find(kMaxFreq);
    return (it == params_.end() || it->second.value > 2000) ? 100.0 : 10.0;
}

uint16_t SimDrive::hzRaw(double hz) const {
    return clampWord(hz * hzScale());
}

double SimDrive::maxHz() const {
    switch (family_) {
    case SimFamily::K:
        return std::max(1.0, paramReal(kKMaxFreq, 50.0));
    case SimFamily::Compressor:
        return std::max(1.0, paramReal(kAcMaxFreq, 100.0));
    default:
        break;
    }
    const auto it = params_.find(kMaxFreq);
    if (it == params_.end() || it->second.value == 0) return 50.0;
    return it->second.value / hzScale();
}

uint16_t SimDrive::scaled(uint16_t addr, double value, int defaultDecimals) const {
    // A monitoring row of the database decides the resolution the master displays.
    const auto it = params_.find(addr);
    const int dec = it != params_.end() && it->second.dot <= 4 ? it->second.dot : defaultDecimals;
    return clampWord(value * std::pow(10.0, dec));
}

double SimDrive::ratedHz() const {
    if (family_ == SimFamily::K) return 50.0;
    if (family_ == SimFamily::Compressor) return maxHz();
    const double v = paramReal(motorBase_ + 4, 50.0);
    return v > 1 ? v : 50.0;
}

double SimDrive::ratedCurrent() const {
    if (family_ == SimFamily::K) return std::max(0.1, paramReal(kKRatedCurrent, 11.6));
    if (family_ == SimFamily::Compressor) return 15.0;
    const double v = paramReal(motorBase_ + 3, 15.0);
    return v > 0.1 ? v : 15.0;
}

double SimDrive::ratedVoltage() const {
    if (family_ == SimFamily::K || family_ == SimFamily::Compressor) return 380.0;
    const double v = paramReal(motorBase_ + 2, 380.0);
    return v > 1 ? v : 380.0;
}

double SimDrive::current() const {
    if (!running_ || fault_) return 0;
    if (tuneMode_ == 1) return 0.5 * ratedCurrent();
    double load = 0.35 + 0.45 * std::min(1.2, runHz_ / ratedHz());
    if (family_ == SimFamily::Compressor && ac_ != AcState::Loaded) load *= 0.6;
    return ratedCurrent() * (load + 0.3 * accelerating_);
}

double SimDrive::outputVoltage() const {
    if (!running_ || fault_) return 0;
    return ratedVoltage() * std::min(1.0, runHz_ / ratedHz());
}

double SimDrive::busVoltage() const {
    // Rectified mains with a small ripple and a sag under load.
    const double ripple = 1.5 * std::sin(static_cast<double>(nowUs_) / 1.0e6 * 0.7);
    return 537.0 + ripple - 6.0 * current() / ratedCurrent();
}

double SimDrive::powerKw() const {
    return std::sqrt(3.0) * outputVoltage() * current() * 0.82 / 1000.0;
}

double SimDrive::targetHz() const {
    if (fault_ || !running_ || stopping_) return 0;
    if (jog_) return kJogHz;
    switch (family_) {
    case SimFamily::K: {
        const auto src = params_.at(kKSource).value;
        if (src == 5) return commSetpoint_ / 100.0;
        if (src == 0) return params_.at(kKSetpoint).value / 100.0;
        return 0;
    }
    case SimFamily::Compressor: {
        // Loaded the main motor runs at its maximum frequency, unloaded at its minimum.
        switch (ac_) {
        case AcState::LoadDelay:
        case AcState::Unloading:
            return std::min(maxHz(), paramReal(kAcMinFreq, 30.0));
        case AcState::Loaded:
            return maxHz();
        default:
            return 0;
        }
    }
    default:
        break;
    }
    if (tuneMode_ == 1) return 0;
    if (tuneMode_ == 2) return 0.8 * ratedHz();
    // The source as the master decides it: the auxiliary source, unless the main one is the link.
    uint16_t src = params_.count(kAuxSource) ? params_.at(kAuxSource).value : 0;
    if (src < 9 && params_.count(kMainSource) && params_.at(kMainSource).value == 9) src = 9;
    if (src == 9) return maxHz() * percentSetpoint_ / 10000.0;
    if (src <= 2) return std::min(maxHz(), digitalSetpoint_ / hzScale());
    return 0; // analogue inputs are not wired on the simulated drive
}

uint16_t SimDrive::setpointRegister() const {
    return (!type_.isEmpty() && QStringLiteral("GX90E").contains(type_)) ? 8 : 10;
}

uint16_t SimDrive::stateWord() const {
    switch (family_) {
    case SimFamily::K:
        if (fault_) return 8;
        if (!running_) return 1;
        return reverse_ ? 3 : 2;
    case SimFamily::Compressor:
        if (fault_) return 8;
        switch (ac_) {
        case AcState::StartDelay:
            return 0;
        case AcState::LoadDelay:
            return 1;
        case AcState::Loaded:
            return 2;
        case AcState::Unloading:
            return 3;
        case AcState::StopDelay:
            return 10;
        case AcState::Ready:
            return 11;
        }
        return 11;
    case SimFamily::WQ:
        if (fault_) return 3;
        return running_ ? 2 : 1;
    case SimFamily::Default:
        break;
    }
    if (fault_) return 8;
    if (!running_) return 3;
    return reverse_ ? 2 : 1;
}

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
            return hzRaw(running_ ? targetHz() : 0);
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
            return hzRaw(running_ ? targetHz() : 0);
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
        return hzRaw(running_ ? targetHz() : 0);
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

// ---------------------------------------------------------------------------------------------
// Behaviour

void SimDrive::start(bool reverse) {
    wantReverse_ = reverse;
    if (!running_) {
        reverse_ = reverse;
        runHz_ = 0;
    }
    running_ = true;
    stopping_ = false;
}

void SimDrive::stop(bool coast) {
    if (!running_) return;
    jog_ = false;
    if (coast || tuneMode_) {
        running_ = false;
        stopping_ = false;
        tuneMode_ = 0;
        runHz_ = 0;
        accelerating_ = 0;
        return;
    }
    stopping_ = true;
}

void SimDrive::resetFault() {
    if (!fault_) return;
    fault_ = 0;
    running_ = stopping_ = jog_ = false;
    runHz_ = 0;
    ac_ = AcState::Ready;
}

SimFaultRecord SimDrive::snapshot(uint16_t code) const {
    SimFaultRecord r;
    r.code = code;
    r.data[0] = clampWord(runHz_ * 100);
    r.data[1] = clampWord(current() * 10);
    r.data[2] = clampWord(busVoltage() * 10);
    r.data[5] = stateWord();
    r.data[6] = clampWord(static_cast<double>(nowUs_) / 60.0e6);
    r.data[7] = clampWord(runMinutes_ * 10);
    return r;
}

void SimDrive::raiseFault(uint16_t code) {
    if (code == 0) {
        resetFault();
        return;
    }
    history_.insert(history_.begin(), snapshot(code));
    if (history_.size() > 3) history_.resize(3);
    fault_ = code;
    running_ = stopping_ = jog_ = false;
    tuneMode_ = 0;
    runHz_ = 0;
    accelerating_ = 0;
}

void SimDrive::restoreDefaults() {
    // Motor nameplate and learned values stay, as does the password: they describe the machine.
    for (auto& [addr, def] : params_) {
        const bool motor = (family_ == SimFamily::Default || family_ == SimFamily::WQ) &&
                           addr >= motorBase_ && addr <= motorBase_ + 37;
        if (motor || addr == kPasswordReg) continue;
        const auto d = defaults_.find(addr);
        if (d != defaults_.end()) def.value = d->second.value;
    }
    percentSetpoint_ = 0;
    commSetpoint_ = 0;
    const auto preset = params_.find(0xF008);
    digitalSetpoint_ = preset != params_.end() ? preset->second.value : hzRaw(maxHz());
}

void SimDrive::clearRecords() {
    history_.clear();
    runMinutes_ = 0;
    loadMinutes_ = 0;
}

bool SimDrive::setParam(uint16_t addr, uint16_t value) {
    const auto it = params_.find(addr);
    if (it == params_.end()) return false;
    it->second.value = value;
    return true;
}

void SimDrive::commissionForCommunication() {
    switch (family_) {
    case SimFamily::K:
        setParam(kKCommandSource, 2);
        setParam(kKSource, 0);
        break;
    case SimFamily::Compressor:
        break;
    default:
        setParam(kCommandSource, 2);
        setParam(kAuxSource, 0);
        break;
    }
}

double SimDrive::rampRate(bool up) const {
    if (accel_ > 0) return accel_;
    uint16_t reg = 0;
    if (family_ == SimFamily::K)
        reg = up ? kKAccel : kKDecel;
    else if (family_ != SimFamily::Compressor)
        reg = up ? kAccelTime : kDecelTime;
    const double seconds = reg ? paramReal(reg, 0) : 0;
    return seconds > 0.05 ? maxHz() / seconds : kDefaultRamp;
}

void SimDrive::advanceTo(int64_t us) {
    if (!started_) {
        started_ = true;
        nowUs_ = us;
        return;
    }
    if (us <= nowUs_) return;
    const double dt = static_cast<double>(us - nowUs_) / 1.0e6;
    nowUs_ = us;
    accelerating_ = 0;
    if (fault_) return;

    if (family_ == SimFamily::Compressor && running_) {
        const double since = static_cast<double>(nowUs_ - acSinceUs_) / 1.0e6;
        switch (ac_) {
        case AcState::StartDelay:
            if (since >= paramReal(kAcStartDelay, 6.0)) {
                ac_ = AcState::LoadDelay;
                acSinceUs_ = nowUs_;
            }
            break;
        case AcState::LoadDelay:
            if (since >= paramReal(kAcLoadDelay, 2.0)) {
                ac_ = AcState::Loaded;
                acSinceUs_ = nowUs_;
            }
            break;
        case AcState::Loaded:
            loadMinutes_ += dt / 60.0;
            pressure_ = std::min(1.2, pressure_ + 0.01 * dt * runHz_ / 50.0);
            if (pressure_ >= paramReal(kAcUnloadPressure, 0.8)) ac_ = AcState::Unloading;
            break;
        case AcState::Unloading:
            if (pressure_ <= paramReal(kAcLoadPressure, 0.7)) ac_ = AcState::Loaded;
            break;
        case AcState::StopDelay:
            if (since >= paramReal(kAcStopDelay, 10.0)) {
                ac_ = AcState::Ready;
                running_ = false;
                runHz_ = 0;
            }
            break;
        case AcState::Ready:
            break;
        }
    }
    if (family_ == SimFamily::Compressor) {
        if (ac_ != AcState::Loaded) pressure_ = std::max(0.0, pressure_ - 0.01 * dt);
        // The air end warms up while it runs and cools down at rest.
        const double hot = !running_ ? 25.0 : ac_ == AcState::Loaded ? 88.0 : 70.0;
        temperature_ += (hot - temperature_) * std::min(1.0, dt / 120.0);
    }

    if (!running_) return;
    runMinutes_ += dt / 60.0;

    // Self-learning: a few seconds at standstill (static) or at a fraction of rated speed.
    if (tuneMode_) {
        const double need = tuneMode_ == 1 ? 3.0 : 8.0;
        if (static_cast<double>(nowUs_ - tuneStartUs_) / 1.0e6 >= need) {
            const uint16_t b = motorBase_;
            const double ratio = ratedVoltage() / std::max(0.1, ratedCurrent());
            setParam(b + 6, clampWord(ratio * 45));
            setParam(b + 7, clampWord(ratio * 40));
            setParam(b + 8, clampWord(ratio * 20));
            setParam(b + 9, clampWord(ratio * 400));
            setParam(b + 10, clampWord(ratedCurrent() * 3.5));
            setParam(b + 37, 0);
            tuneMode_ = 0;
            running_ = false;
            runHz_ = 0;
            return;
        }
    }

    // A change of direction ramps through zero.
    double target = targetHz();
    if (wantReverse_ != reverse_) target = 0;
    const double before = runHz_;
    if (runHz_ < target)
        runHz_ = std::min(target, runHz_ + rampRate(true) * dt);
    else if (runHz_ > target)
        runHz_ = std::max(target, runHz_ - rampRate(false) * dt);
    if (runHz_ > before) accelerating_ = 1;
    if (runHz_ <= 0 && wantReverse_ != reverse_) reverse_ = wantReverse_;
    if (stopping_ && runHz_ <= 0) {
        running_ = false;
        stopping_ = false;
        runHz_ = 0;
    }
}
