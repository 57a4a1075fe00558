#pragma once
// Family K (KR31E, MV3E, KR31PE, MV5E), the water-supply drives: live values in registers
// 0–40 (state at 28, fault at 27, the last three faults at 10–18), set-point at 100 or 0x2001
// depending on the source at 101, command source at 102, defaults and records command at 117.

#include "StatusBlockRegisters.h"

class KFamilyRegisters : public StatusBlockRegisters {
public:
    KFamilyRegisters();

    bool hasRuntimeRegister(const SimDrive& drive, uint16_t addr) const override;
    uint16_t readRuntimeRegister(const SimDrive& drive, uint16_t addr) const override;
    uint8_t writeRegister(SimDrive& drive, uint16_t addr, uint16_t value, bool apply) const override;
    uint16_t stateWord(const SimDrive& drive) const override;

protected:
    void carryOut(SimDrive& drive, uint16_t command) const override;

private:
    static constexpr uint16_t kReverseCommand = 6;

    static uint16_t readStatus(const SimDrive& drive, uint16_t addr);
    static uint16_t readFaultRecords(const SimDrive& drive, uint16_t addr);
};
