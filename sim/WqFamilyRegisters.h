#pragma once
// WQ20E: the default family's map, plus a short status block at 0–5, its own state codes
// (1 ready, 2 running, 3 fault) and a fault reset at 0x0D01 instead of command 7.

#include "DefaultFamilyRegisters.h"

class WqFamilyRegisters : public DefaultFamilyRegisters {
public:
    bool hasRuntimeRegister(const SimDrive& drive, uint16_t addr) const override;
    uint16_t readRuntimeRegister(const SimDrive& drive, uint16_t addr) const override;
    uint8_t writeRegister(SimDrive& drive, uint16_t addr, uint16_t value, bool apply) const override;
    uint16_t stateWord(const SimDrive& drive) const override;

protected:
    uint16_t highestCommand() const override { return 6; }

private:
    static uint16_t readStatusBlock(const SimDrive& drive, uint16_t addr);
};
