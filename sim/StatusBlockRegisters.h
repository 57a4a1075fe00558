#pragma once
// Family K and the compressor controller keep their live values in a block at the first
// registers (read-only), ahead of their parameters, and take the defaults and records command
// at 117. Both know a fixed set of four commands; what each command does is the family's.

#include "FamilyRegisterMap.h"

#include <array>

class StatusBlockRegisters : public FamilyRegisterMap {
public:
    bool hasRuntimeRegister(const SimDrive& drive, uint16_t addr) const override;
    uint8_t writeRegister(SimDrive& drive, uint16_t addr, uint16_t value, bool apply) const override;
    uint8_t command(SimDrive& drive, uint16_t value, bool apply) const override;

protected:
    // Commands both families know; each adds one of its own.
    static constexpr uint16_t kStopCommand = 1, kRunCommand = 10, kResetCommand = 16;

    // The block is registers 0 to statusCount - 1; commands are the values the command
    // register accepts.
    StatusBlockRegisters(uint16_t statusCount, const std::array<uint16_t, 4>& commands)
        : statusCount_(statusCount), commands_(commands) {}

    // Carries out one of the accepted commands (already remembered as the last command).
    virtual void carryOut(SimDrive& drive, uint16_t command) const = 0;

private:
    uint16_t statusCount_;
    std::array<uint16_t, 4> commands_;
};
