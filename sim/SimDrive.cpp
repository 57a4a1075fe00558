/*
 * Simulates one drive whose time moves only when advanceTo() is called. Start and stop requests
 * mostly set flags; the following time steps then run the compressor cycle or self-learning where
 * they apply and ramp runHz_ towards targetHz(). Current, voltage and power are derived from
 * runHz_ and those flags whenever they are asked for, so they follow each change of state. A fault
 * halts the motion and holds it until resetFault().
 */
#include "SimDrive.h"

#include "FamilyRegisterMap.h"
#include "SimDriveRegs.h"

#include <algorithm>
#include <cmath>

using namespace simreg;

// registers_ is looked up from family_, so family_ has to stay declared before it: members are
// initialised in declaration order.
SimDrive::SimDrive(uint8_t station, const QString& type, SimParamMap params)
    : station_(station), type_(type), family_(simFamilyOf(type)), registers_(&familyRegisterMap(family_)) {
    // The built-in set guarantees the registers the model itself relies on; database rows win
    // (insert leaves a register that is already there alone).
    const SimParamMap builtin = builtinSimParams(type);
    params.insert(builtin.begin(), builtin.end());
    params_ = std::move(params);
    // Taken after the merge and before any later setParam(), so restoring defaults also undoes
    // what commissionForCommunication() sets.
    defaults_ = params_;

    if (family_ == SimFamily::Default || family_ == SimFamily::WQ) {
        motorBase_ = type.contains(QLatin1Char('G')) ? 0xF100 : 0xF200;
        // A matching row overrides the choice by type letter: found at 0xF201, it puts the base at
        // 0xF200. Address 0 is excluded because the subtraction would wrap.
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
    // The stored word is scaled by its decimals: raw 5000 with two decimals gives 50.0. Signed
    // parameters are reinterpreted first, so 0xFFFF counts as -1.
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
    // The size of the maximum frequency tells its resolution: 5000 is read as 50.00 Hz and 500 as
    // 50.0 Hz. Writing a value across the 2000 limit therefore changes the scale of hzRaw() too.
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
    // Tiny or zero values are replaced because current() and outputVoltage() divide by the result.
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
    // At rated frequency the load is 0.8, so a 15 A motor draws 12 A, or 16.5 A while the
    // frequency rises, as accelerating_ is then 1.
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

double SimDrive::setpointHz() const {
    switch (family_) {
    case SimFamily::K: {
        const auto src = params_.at(kKSource).value;
        // The link set-point is in 0.01 Hz, so 2500 asks for 25 Hz; a source other than 5 or 0
        // gives 0.
        if (src == 5) return std::min(maxHz(), commSetpoint_ / 100.0);
        if (src == 0) return std::min(maxHz(), params_.at(kKSetpoint).value / 100.0);
        return 0;
    }
    case SimFamily::Compressor:
        return maxHz();
    default:
        break;
    }
    // The source as the master decides it: the auxiliary source, unless the main one is the link.
    uint16_t src = params_.count(kAuxSource) ? params_.at(kAuxSource).value : 0;
    if (src < 9 && params_.count(kMainSource) && params_.at(kMainSource).value == 9) src = 9;
    // The set-point is a share of the maximum: 5000 at 50 Hz maximum asks for 25 Hz.
    if (src == 9) return maxHz() * percentSetpoint_ / 10000.0;
    if (src <= 2) return std::min(maxHz(), digitalSetpoint_ / hzScale());
    return 0; // analogue inputs are not wired on the simulated drive
}

double SimDrive::targetHz() const {
    // Comes before jog and self-learning so that a stop or a fault overrides both.
    if (fault_ || !running_ || stopping_) return 0;
    if (jog_) return kJogHz;
    switch (family_) {
    case SimFamily::K:
        return setpointHz();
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
    return setpointHz();
}

uint16_t SimDrive::setpointRegister() const {
    return (!type_.isEmpty() && QStringLiteral("GX90E").contains(type_)) ? 8 : 10;
}

uint16_t SimDrive::stateWord() const {
    return registers_->stateWord(*this);
}

// ---------------------------------------------------------------------------------------------
// Behaviour

void SimDrive::start(bool reverse) {
    // On a running drive only the wanted direction changes here, and rampOutput() turns the drive
    // round at zero. Clearing stopping_ lets a start during a ramp-down carry on from the present
    // frequency. Faults are not tested, so callers such as carryOut() must do it.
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
    // Self-learning is broken off at once, even without coasting, and no learned values are
    // written. Otherwise running_ stays set until rampOutput() reaches zero.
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
    // Without a fault this does nothing, so a reset command cannot halt a running drive.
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
    // The snapshot must come before fault_ is set and the frequency cleared, otherwise current and
    // frequency would be recorded as 0.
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
        // Only these two families keep their motor data in a block at motorBase_, and it ends at
        // base + 37, the last register self-learning writes.
        const bool motor = (family_ == SimFamily::Default || family_ == SimFamily::WQ) &&
                           addr >= motorBase_ && addr <= motorBase_ + 37;
        if (motor || addr == kPasswordReg) continue;
        const auto d = defaults_.find(addr);
        if (d != defaults_.end()) def.value = d->second.value;
    }
    percentSetpoint_ = 0;
    commSetpoint_ = 0;
    const auto preset = params_.find(0xF008);
    // Read after the loop so that both the preset and the maximum frequency are the restored ones.
    digitalSetpoint_ = preset != params_.end() ? preset->second.value : hzRaw(maxHz());
}

void SimDrive::clearRecords() {
    history_.clear();
    runMinutes_ = 0;
    loadMinutes_ = 0;
}

bool SimDrive::setParam(uint16_t addr, uint16_t value) {
    const auto it = params_.find(addr);
    // An unknown address is refused, never added, so callers may set registers a drive lacks.
    if (it == params_.end()) return false;
    it->second.value = value;
    return true;
}

void SimDrive::commissionForCommunication() {
    switch (family_) {
    case SimFamily::K:
        setParam(kKCommandSource, 2);
        // Source 0 makes setpointHz() use the kKSetpoint parameter; the link set-point register
        // would need source 5.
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
    // A 50 Hz maximum and 10 s give 5 Hz per second. Times of 0.05 s or less, and the compressor,
    // which has no ramp parameter here, use the default rate, which also avoids dividing by zero.
    return seconds > 0.05 ? maxHz() / seconds : kDefaultRamp;
}

void SimDrive::advanceTo(int64_t us) {
    // The first call only sets the time origin, so a large starting time does not count as
    // elapsed.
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
    // Called at standstill too, since pressure and temperature still fall then. It may end the
    // run, which is why running_ is tested afterwards.
    if (family_ == SimFamily::Compressor) advanceCompressor(dt);
    if (!running_) return;
    runMinutes_ += dt / 60.0;
    if (tuneMode_ && finishSelfLearningWhenDue()) return;
    rampOutput(dt);
}

void SimDrive::advanceCompressor(double dt) {
    if (running_) advanceCompressorCycle(dt);
    if (ac_ != AcState::Loaded) pressure_ = std::max(0.0, pressure_ - 0.01 * dt);
    // The air end warms up while it runs and cools down at rest.
    const double hot = !running_ ? 25.0 : ac_ == AcState::Loaded ? 88.0 : 70.0;
    // Each step closes a part of the gap, 10 % in 12 s. The limit of 1 keeps a long step from
    // overshooting.
    temperature_ += (hot - temperature_) * std::min(1.0, dt / 120.0);
}

void SimDrive::advanceCompressorCycle(double dt) {
    // Time since the present delay began. Each call makes at most one state change, and time left
    // over from a long step is not carried into the next state.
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
        // The gap between the two pressures prevents constant switching: with 0.8 and 0.7,
        // unloading lasts about 10 s at a loss of 0.01 per second. The load pressure must stay
        // below the unload pressure.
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

// Self-learning: a few seconds at standstill (static) or at a fraction of rated speed.
bool SimDrive::finishSelfLearningWhenDue() {
    const double need = tuneMode_ == 1 ? 3.0 : 8.0;
    if (static_cast<double>(nowUs_ - tuneStartUs_) / 1.0e6 < need) return false;
    const uint16_t b = motorBase_;
    const double ratio = ratedVoltage() / std::max(0.1, ratedCurrent());
    // With 380 V and 15 A this stores 1140. Learned registers the drive does not have are skipped
    // by setParam().
    setParam(b + 6, clampWord(ratio * 45));
    setParam(b + 7, clampWord(ratio * 40));
    setParam(b + 8, clampWord(ratio * 20));
    setParam(b + 9, clampWord(ratio * 400));
    setParam(b + 10, clampWord(ratedCurrent() * 3.5));
    setParam(b + 37, 0);
    tuneMode_ = 0;
    running_ = false;
    runHz_ = 0;
    // True tells advanceTo() to skip the ramp, as the run has just ended.
    return true;
}

void SimDrive::rampOutput(double dt) {
    // A change of direction ramps through zero.
    double target = targetHz();
    if (wantReverse_ != reverse_) target = 0;
    const double before = runHz_;
    if (runHz_ < target)
        runHz_ = std::min(target, runHz_ + rampRate(true) * dt);
    else if (runHz_ > target)
        runHz_ = std::max(target, runHz_ - rampRate(false) * dt);
    if (runHz_ > before) accelerating_ = 1;
    // The direction flips only at standstill, and the rise the other way begins with the next
    // step.
    if (runHz_ <= 0 && wantReverse_ != reverse_) reverse_ = wantReverse_;
    if (stopping_ && runHz_ <= 0) {
        running_ = false;
        stopping_ = false;
        runHz_ = 0;
    }
}
