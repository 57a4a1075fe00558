/*
 * Turns a compressor drive's fields into register values and its bus commands into steps of the
 * start/load/stop cycle. Reads work each value out afresh and change nothing in the drive. The
 * run, load and stop handlers move ac_ and stamp acSinceUs_ from nowUs_ in the same step, so the
 * time spent in a state counts from its entry. One that does not fit the present state is dropped
 * silently.
 */
#include "CompressorRegisters.h"

#include "SimDrive.h"
#include "SimDriveRegs.h"

#include <algorithm>
#include <cmath>

using namespace simreg;

CompressorRegisters::CompressorRegisters()
    : StatusBlockRegisters(kAcStatusCount, {kRunCommand, kStopCommand, kResetCommand, kLoadCommand}) {}

// Worked out at each call without hysteresis, so registers 4 and 12 agree about the fan.
bool CompressorRegisters::fanRunning(const SimDrive& drive) {
    return drive.running_ && drive.temperature_ >= drive.paramReal(kAcFanStart, 85);
}

uint16_t CompressorRegisters::readRuntimeRegister(const SimDrive& drive, uint16_t addr) const {
    using AcState = SimDrive::AcState;
    switch (addr) {
    case kCommandReg:
        return drive.lastCommand_;
    case 0:
        return clampWord(drive.pressure_ * 100);
    // Signed, in two's complement: -5 goes out as 0xFFFB.
    case 1:
        return static_cast<uint16_t>(static_cast<int16_t>(std::lround(drive.temperature_)));
    case 2:
        return drive.hzRaw(drive.runHz_);
    case 3:
        return clampWord(drive.current() * 10);
    case 4:
        return fanRunning(drive) ? 25 : 0;
    case 5:
        return clampWord(drive.powerKw() * 10);
    case 6:
        return clampWord(drive.runMinutes_ / 60);
    case 7:
        return clampWord(drive.loadMinutes_ / 60);
    case 8:
        // Held at zero so that a low pressure cannot go negative: 0.01 gives 0, not -2.
        return clampWord(std::max(0.0, drive.pressure_ - 0.03) * 100);
    case 9:
        return clampWord(drive.busVoltage());
    case 10:
        return drive.stateWord();
    case 11:
        return drive.fault_ ? 0 : 1; // emergency stop circuit closed
    case 12:
        // A bit mask: running, loaded and fan on together read 1 + 2 + 4 = 7.
        return (drive.running_ ? 1 : 0) | (drive.ac_ == AcState::Loaded ? 2 : 0) |
               (fanRunning(drive) ? 4 : 0);
    case 14:
        return drive.fault_;
    default:
        return 0;
    }
}

void CompressorRegisters::carryOut(SimDrive& drive, uint16_t command) const {
    switch (command) {
    case kRunCommand:
        startCycle(drive);
        break;
    case kLoadCommand:
        load(drive);
        break;
    case kStopCommand:
        stopCycle(drive);
        break;
    case kResetCommand:
        drive.resetFault();
        break;
    }
}

void CompressorRegisters::startCycle(SimDrive& drive) {
    using AcState = SimDrive::AcState;
    if (drive.fault_) return;
    // A start during the stop delay is accepted too and begins the cycle again from StartDelay.
    if (drive.ac_ != AcState::Ready && drive.ac_ != AcState::StopDelay) return;
    drive.ac_ = AcState::StartDelay;
    drive.acSinceUs_ = drive.nowUs_;
    drive.running_ = true;
    drive.stopping_ = false;
}

void CompressorRegisters::load(SimDrive& drive) {
    // Loading early cuts the load delay short; in any other state the command has no effect.
    if (drive.fault_ || drive.ac_ != SimDrive::AcState::LoadDelay) return;
    drive.ac_ = SimDrive::AcState::Loaded;
    drive.acSinceUs_ = drive.nowUs_;
}

void CompressorRegisters::stopCycle(SimDrive& drive) {
    // A repeated stop must not stamp acSinceUs_ again, or each one would restart the delay.
    if (!drive.running_ || drive.ac_ == SimDrive::AcState::StopDelay) return;
    drive.ac_ = SimDrive::AcState::StopDelay;
    drive.acSinceUs_ = drive.nowUs_;
}

uint16_t CompressorRegisters::stateWord(const SimDrive& drive) const {
    using AcState = SimDrive::AcState;
    // A fault hides the cycle state, whatever ac_ holds.
    if (drive.fault_) return 8;
    switch (drive.ac_) {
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
}
