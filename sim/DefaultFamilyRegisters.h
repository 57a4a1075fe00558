#pragma once
// The default family (TB20, GX90E …): set-point at register 10 (8 for GX90E) or 0x1000,
// state 0x3000, fault 0x8000, the monitoring block at 0x7000 (mirrored at 0x1000), fault history
// at 0xF90E–0xF92C, password 0x1F00 before the defaults/records command at 0x1F01, and
// self-learning selected at the motor group's base + 37.

#include "FamilyRegisterMap.h"

class DefaultFamilyRegisters : public FamilyRegisterMap {
public:
    bool hasRuntimeRegister(const SimDrive& drive, uint16_t addr) const override;
    uint16_t readRuntimeRegister(const SimDrive& drive, uint16_t addr) const override;
    uint8_t writeRegister(SimDrive& drive, uint16_t addr, uint16_t value, bool apply) const override;
    uint8_t command(SimDrive& drive, uint16_t value, bool apply) const override;
    uint16_t stateWord(const SimDrive& drive) const override;

protected:
    // WQ20E resets faults at a register of its own, so its commands end before 7 (reset).
    virtual uint16_t highestCommand() const { return 7; }

private:
    static uint16_t readFaultHistory(const SimDrive& drive, uint16_t addr);
    static uint16_t readMonitor(const SimDrive& drive, uint16_t index);
    static uint8_t writePassword(SimDrive& drive, uint16_t value, bool apply);
    static uint8_t writeDefaultsCommand(SimDrive& drive, uint16_t value, bool apply);
    static uint8_t writeParam(SimDrive& drive, uint16_t addr, uint16_t value, bool apply);
    static void run(SimDrive& drive, bool reverse);
};
