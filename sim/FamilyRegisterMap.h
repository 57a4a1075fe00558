#pragma once
// What the registers of one drive family mean on the bus: which addresses hold live values
// rather than parameters, what a read of them gives, what a write or a command does, and the
// state word the family reports. The maps hold no state of their own: one shared instance per
// family serves every drive of it, so drives stay freely copyable and movable.

#include "SimParams.h"

#include <cstdint>

class SimDrive;

class FamilyRegisterMap {
public:
    virtual ~FamilyRegisterMap() = default;

    // Live values and action registers; everything else is a parameter of the database.
    virtual bool hasRuntimeRegister(const SimDrive& drive, uint16_t addr) const = 0;
    // Only asked for addresses hasRuntimeRegister accepts.
    virtual uint16_t readRuntimeRegister(const SimDrive& drive, uint16_t addr) const = 0;
    // A write to any register but the command register; 0 or the exception code. With apply
    // false nothing changes, so a write of several registers can be checked as a whole first.
    virtual uint8_t writeRegister(SimDrive& drive, uint16_t addr, uint16_t value, bool apply) const = 0;
    // A value written to the command register 0x2000, checked and applied the same way.
    virtual uint8_t command(SimDrive& drive, uint16_t value, bool apply) const = 0;
    virtual uint16_t stateWord(const SimDrive& drive) const = 0;

protected:
    // A set-point register refuses values above its limit.
    static uint8_t writeSetpoint(uint16_t& setpoint, uint16_t value, uint16_t limit, bool apply);
};

const FamilyRegisterMap& familyRegisterMap(SimFamily family);
