/*
 * Adds a status block and a fault reset register to the default family's map, leaving addresses it
 * does not handle itself to DefaultFamilyRegisters.
 */
#include "WqFamilyRegisters.h"

#include "SimDrive.h"
#include "SimDriveRegs.h"

using namespace simreg;

namespace {
constexpr uint16_t kLastStatusReg = 5;
}

bool WqFamilyRegisters::hasRuntimeRegister(const SimDrive& drive, uint16_t addr) const {
    return DefaultFamilyRegisters::hasRuntimeRegister(drive, addr) || addr == kWqResetReg ||
           addr <= kLastStatusReg;
}

uint16_t WqFamilyRegisters::readRuntimeRegister(const SimDrive& drive, uint16_t addr) const {
    // Tested before the base class, so 0 to 5 read the status block whatever the default map has
    // there.
    if (addr <= kLastStatusReg) return readStatusBlock(drive, addr);
    if (addr == kWqResetReg) return 0;
    return DefaultFamilyRegisters::readRuntimeRegister(drive, addr);
}

uint16_t WqFamilyRegisters::readStatusBlock(const SimDrive& drive, uint16_t addr) {
    switch (addr) {
    case 0:
        return drive.stateWord();
    case 1:
        return drive.hzRaw(drive.setpointHz());
    case 2:
        return drive.hzRaw(drive.runHz_);
    case 3:
        // Sent in tenths: a current of 12.5 gives 125.
        return clampWord(drive.current() * 10);
    case 4:
        return clampWord(drive.outputVoltage());
    // Only address 5 gets here, as the caller has checked the range.
    default:
        return clampWord(drive.busVoltage());
    }
}

uint8_t WqFamilyRegisters::writeRegister(SimDrive& drive, uint16_t addr, uint16_t value, bool apply) const {
    if (addr != kWqResetReg) return DefaultFamilyRegisters::writeRegister(drive, addr, value, apply);
    // 0 is accepted and changes nothing; 1 resets the fault, and only with apply set.
    if (value != 1 && value != 0) return simex::kIllegalValue;
    if (apply && value == 1) drive.resetFault();
    return 0;
}

uint16_t WqFamilyRegisters::stateWord(const SimDrive& drive) const {
    // A fault outranks running: a drive with both set reports 3.
    if (drive.fault_) return 3;
    return drive.running_ ? 2 : 1;
}
