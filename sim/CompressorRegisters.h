#pragma once
// The compressor controller (AC60E): live values in registers 0–20 (state at 10, fault at 14),
// commands run, load, stop and reset that drive its start/load/stop cycle, and the defaults and
// records command at 117. It has no set-point: the cycle decides the motor frequency.

#include "StatusBlockRegisters.h"

class CompressorRegisters : public StatusBlockRegisters {
public:
    CompressorRegisters();

    uint16_t readRuntimeRegister(const SimDrive& drive, uint16_t addr) const override;
    uint16_t stateWord(const SimDrive& drive) const override;

protected:
    void carryOut(SimDrive& drive, uint16_t command) const override;

private:
    static constexpr uint16_t kLoadCommand = 32;

    static bool fanRunning(const SimDrive& drive);
    static void startCycle(SimDrive& drive);
    static void load(SimDrive& drive);
    static void stopCycle(SimDrive& drive);
};
