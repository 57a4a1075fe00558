/*
 * Computes each register of the water-supply drives from the live SimDrive state at the moment it
 * is read, so nothing is cached here. A read tries the command word and the set-point first, then
 * the fault block, and leaves the rest to a status switch in which unlisted addresses give 0.
 * Writes handle only the set-point here and pass on to StatusBlockRegisters, while carryOut()
 * turns accepted command codes into start, stop and reset calls on the drive.
 */
#include "KFamilyRegisters.h"

#include "SimDrive.h"
#include "SimDriveRegs.h"

#include <algorithm>
#include <array>

using namespace simreg;

namespace {

constexpr uint16_t kFaultCodesFirst = 10, kFaultCodesLast = 12;
constexpr uint16_t kLastFaultFirst = 13, kLastFaultLast = 18;
// Registers 13–18 show these words of the newest fault record.
constexpr std::array<size_t, 6> kLastFaultWords = {0, 1, 2, 5, 6, 7};

} // namespace

KFamilyRegisters::KFamilyRegisters()
    : StatusBlockRegisters(kKStatusCount, {kRunCommand, kStopCommand, kResetCommand, kReverseCommand}) {}

bool KFamilyRegisters::hasRuntimeRegister(const SimDrive& drive, uint16_t addr) const {
    return StatusBlockRegisters::hasRuntimeRegister(drive, addr) || addr == kCommSetpointReg;
}

uint16_t KFamilyRegisters::readRuntimeRegister(const SimDrive& drive, uint16_t addr) const {
    if (addr == kCommandReg) return drive.lastCommand_;
    if (addr == kCommSetpointReg) return drive.commSetpoint_;
    if (addr >= kFaultCodesFirst && addr <= kLastFaultLast) return readFaultRecords(drive, addr);
    return readStatus(drive, addr);
}

uint16_t KFamilyRegisters::readStatus(const SimDrive& drive, uint16_t addr) {
    const double hz = drive.runHz_;
    switch (addr) {
    case 0:
    case 8:
    case 20:
        return drive.running_ ? 1 : 0;
    case 1:
        return drive.hzRaw(drive.setpointHz());
    case 2:
        return drive.hzRaw(hz);
    case 3:
        return clampWord(drive.current() * 10);
    case 4:
        return clampWord(drive.outputVoltage());
    case 5:
        return clampWord(drive.busVoltage());
    case 6:
        // registerValue() asks the runtime registers first, so kKPressure must not be address 6,
        // or this read would call itself without end.
        return drive.registerValue(kKPressure).value_or(0);
    case 7: // the feedback pressure reaches the set pressure at 80 % of the maximum frequency
        // With a maximum of 50 Hz the full pressure is reached at 40 Hz, and 20 Hz gives half of
        // it. maxHz() is at least 1 here, so the divisor cannot be zero.
        return clampWord(drive.registerValue(kKPressure).value_or(0) *
                         std::min(1.0, hz / (0.8 * drive.maxHz())));
    case 9:
        return clampWord(30 + 15 * drive.current() / drive.ratedCurrent());
    case 27:
        return drive.fault_;
    case 28:
        return drive.stateWord();
    default:
        return 0;
    }
}

uint16_t KFamilyRegisters::readFaultRecords(const SimDrive& drive, uint16_t addr) {
    const auto& history = drive.history_;
    if (addr <= kFaultCodesLast) {
        const size_t i = addr - kFaultCodesFirst;
        // Slots without a record read 0.
        return i < history.size() ? history[i].code : 0;
    }
    const SimFaultRecord none;
    const SimFaultRecord& last = history.empty() ? none : history.front();
    // Register 16 gives index 3 and so word 5, the running state. With an empty history the zeroed
    // local record makes the whole block read 0.
    return last.data[kLastFaultWords[addr - kLastFaultFirst]];
}

uint8_t KFamilyRegisters::writeRegister(SimDrive& drive, uint16_t addr, uint16_t value, bool apply) const {
    if (addr == kCommSetpointReg)
        return writeSetpoint(drive.commSetpoint_, value, drive.hzRaw(drive.maxHz()), apply);
    return StatusBlockRegisters::writeRegister(drive, addr, value, apply);
}

void KFamilyRegisters::carryOut(SimDrive& drive, uint16_t command) const {
    // The water-supply drives obey the link only when their command source is the link.
    const bool fromLink = drive.params_.at(kKCommandSource).value == 2;
    // Only the two run commands depend on the source and on there being no fault; stop and reset
    // act regardless.
    const bool obeysRun = fromLink && !drive.fault_;
    switch (command) {
    case kRunCommand:
    case kReverseCommand:
        if (obeysRun) drive.start(command == kReverseCommand);
        break;
    case kStopCommand:
        drive.stop(false);
        break;
    case kResetCommand:
        drive.resetFault();
        break;
    }
}

// A fault outranks the running state. During a ramp to standstill running_ is still set, so the
// drive keeps reporting 2 or 3 until it has stopped.
uint16_t KFamilyRegisters::stateWord(const SimDrive& drive) const {
    if (drive.fault_) return 8;
    if (!drive.running_) return 1;
    return drive.reverse_ ? 3 : 2;
}
