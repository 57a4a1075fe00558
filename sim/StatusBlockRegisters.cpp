/*
 * Guards the registers of families that begin with a read-only status block: writes to the block
 * are refused, kKInit goes to the drive's initCommand, and other addresses go to its parameters.
 */
#include "StatusBlockRegisters.h"

#include "SimDrive.h"
#include "SimDriveRegs.h"

#include <algorithm>

using namespace simreg;

bool StatusBlockRegisters::hasRuntimeRegister(const SimDrive&, uint16_t addr) const {
    return addr < statusCount_ || addr == kCommandReg;
}

uint8_t StatusBlockRegisters::writeRegister(SimDrive& drive, uint16_t addr, uint16_t value,
                                            bool apply) const {
    if (addr < statusCount_) return simex::kIllegalAddress;
    if (addr == kKInit) return drive.initCommand(value, apply);
    return drive.writeParam(addr, value, apply);
}

uint8_t StatusBlockRegisters::command(SimDrive& drive, uint16_t value, bool apply) const {
    if (std::find(commands_.begin(), commands_.end(), value) == commands_.end()) return simex::kIllegalValue;
    // A trial call ends here: the value has been checked, but lastCommand_ and the drive stay as
    // they were.
    if (!apply) return 0;
    drive.lastCommand_ = value;
    carryOut(drive, value);
    return 0;
}
