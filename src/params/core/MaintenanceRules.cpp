/*
 * Works out which registers the maintenance jobs write or show, without sending anything.
 * factoryCommand returns the ordered writes of a job; the other functions start from the motor
 * data base, which motorDataBase finds from the device's value list or type code.
 */
#include "MaintenanceRules.h"

#include "Device.h"
#include "DeviceFamilies.h"
#include "Frames.h"

namespace {

constexpr uint16_t kFactoryCommandRegister = 0x1F01;
constexpr uint16_t kFamilyCommandRegister = 117;
constexpr int kMaxPasswordDigits = 5;
constexpr int kMotorTypes = 3;

// Accepts only the characters 0 to 9, so signs, spaces and an empty text are refused before toUInt
// sees them.
bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

FactoryCommand factoryCommand(const QString& type, FactoryJob job, const QString& password) {
    FactoryCommand cmd;
    const bool restore = job == FactoryJob::RestoreDefaults;
    if (isInFamily(type, family::kKPlus)) {
        // For these types the password is not looked at, so an empty one is accepted.
        cmd.writes.push_back({kFamilyCommandRegister, uint16_t(restore ? 8 : 9)});
        return cmd;
    }
    if (!allDigits(password) || password.size() > kMaxPasswordDigits) {
        cmd.passwordRejected = true;
        return cmd;
    }
    const uint value = password.toUInt();
    // Five digits reach 99999, so the length check is not enough: 65535 passes, 65536 is rejected.
    if (value > 0xFFFF) {
        cmd.passwordRejected = true;
        return cmd;
    }
    cmd.writes.push_back({kPasswordRegister, uint16_t(value)});
    cmd.writes.push_back({kFactoryCommandRegister, uint16_t(restore ? 1 : 2)});
    return cmd;
}

uint16_t motorDataBase(const Device& dev) {
    for (const RegisterValue& v : dev.values)
        if (v.name == QStringLiteral("额定功率")) return uint16_t(v.address - 1);
    return dev.typeCode.contains(QLatin1Char('G')) ? motordata::kGroupP1 : motordata::kGroupP2;
}

uint16_t selfLearningRegister(uint16_t base) {
    return uint16_t(base + motordata::kSelectionOffset);
}

QString nameplateFunctionNumber(uint16_t reg) {
    for (uint16_t group : {motordata::kGroupP1, motordata::kGroupP2}) {
        // Computed as int so that a register below the group gives a negative offset instead of
        // wrapping. 0xF203 is 259 past P1, which is out of range, then 3 past P2, giving "P2.03".
        const int offset = int(reg) - int(group);
        if (offset >= 1 && offset <= motordata::kNameplateCount)
            return QStringLiteral("P%1.%2")
                .arg(group == motordata::kGroupP1 ? 1 : 2)
                .arg(offset, 2, 10, QLatin1Char('0'));
    }
    return {};
}

int motorTypeIndex(uint16_t raw) {
    return raw < kMotorTypes ? int(raw) : -1;
}
