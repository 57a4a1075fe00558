#pragma once
// The register writes of the drive maintenance jobs: restoring factory defaults, clearing the
// recorded information, and motor self-learning (where the motor nameplate lives, which
// register selects the self-learning mode, which function number edits a nameplate value).

#include <QString>
#include <cstdint>
#include <vector>

class Device;

struct RegisterWrite {
    uint16_t address = 0;
    uint16_t value = 0;
    bool operator==(const RegisterWrite&) const = default;
};

enum class FactoryJob { RestoreDefaults, ClearRecords };

struct FactoryCommand {
    bool passwordRejected = false;     // the password is not a number the drive can take
    std::vector<RegisterWrite> writes; // in order, function 06
};

// The writes of a job for a drive type. Outside the K family and the compressor the drive
// checks the user password (PP.00) written to 0x1F00 before the command at 0x1F01; the password
// must be 1 to 5 digits and fit one register, never silently cut to its low 16 bits.
FactoryCommand factoryCommand(const QString& type, FactoryJob job, const QString& password);

// The motor data block of self-learning: base = motor type, base+1..base+5 the nameplate.
namespace motordata {
inline constexpr int kNameplateCount = 5;
inline constexpr uint16_t kSelectionOffset = 37; // self-learning selection: 1 static, 2 rotating
inline constexpr uint16_t kGroupP1 = 0xF100;
inline constexpr uint16_t kGroupP2 = 0xF200;
} // namespace motordata

enum class SelfLearningMode : uint16_t { None = 0, Static = 1, Rotating = 2 };

// Base of the motor data: the register before the value-list entry named "额定功率" when the
// device has one, else group P1 for the GX90E family (the only type codes with a "G"), else P2.
uint16_t motorDataBase(const Device& dev);
uint16_t selfLearningRegister(uint16_t base);
// Function number the operation panel opens for a nameplate register ("P1.01".."P2.05"),
// empty for any other register.
QString nameplateFunctionNumber(uint16_t reg);
// Index of the motor-type selector for the raw base value, -1 when it is no known type.
int motorTypeIndex(uint16_t raw);
