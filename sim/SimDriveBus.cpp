// The drive's side of the bus: reads, single and multiple writes and the parameter checks every
// family shares. What the registers of each family mean is its FamilyRegisterMap's business.

#include "SimDrive.h"

#include "FamilyRegisterMap.h"
#include "SimDriveRegs.h"

using namespace simreg;

bool SimDrive::isRuntimeRegister(uint16_t addr) const {
    return registers_->hasRuntimeRegister(*this, addr);
}

std::optional<uint16_t> SimDrive::registerValue(uint16_t addr) const {
    // A runtime register hides a parameter at the same address. Nothing is returned only when
    // neither exists.
    if (isRuntimeRegister(addr)) return registers_->readRuntimeRegister(*this, addr);
    const auto it = params_.find(addr);
    if (it == params_.end()) return std::nullopt;
    return it->second.value;
}

// ---------------------------------------------------------------------------------------------
// Bus access

uint8_t SimDrive::read(uint16_t addr, uint16_t count, std::vector<uint16_t>& out) {
    out.clear();
    // The sum is computed in int, so it cannot wrap: one register at 0xFFFF is accepted, two are
    // not.
    if (count == 0 || addr + count > 0x10000) return simex::kIllegalAddress;
    out.reserve(count);
    // The counter is wider than 16 bits because the end may be 0x10000, which a uint16_t would
    // never reach.
    for (uint32_t a = addr; a < addr + count; ++a) {
        const auto v = registerValue(static_cast<uint16_t>(a));
        if (!v) {
            // One unknown register fails the whole read, and the values gathered so far are
            // dropped.
            out.clear();
            return simex::kIllegalAddress;
        }
        out.push_back(*v);
    }
    return 0;
}

uint8_t SimDrive::writeSingle(uint16_t addr, uint16_t value) {
    // The first call only checks and the second one applies, so a refused write changes nothing.
    const uint8_t ex = writeOne(addr, value, false);
    return ex ? ex : writeOne(addr, value, true);
}

uint8_t SimDrive::writeMultiple(uint16_t addr, const std::vector<uint16_t>& values) {
    if (values.empty() || addr + values.size() > 0x10000) return simex::kIllegalAddress;
    // All values are checked before the second loop stores the first one, so a refusal here leaves
    // the drive as it was.
    for (size_t i = 0; i < values.size(); ++i) {
        const uint16_t a = static_cast<uint16_t>(addr + i);
        // A 32-bit parameter is checked as a whole when both of its words arrive together.
        const SimParamDef* wide = wordOfWideParam(a);
        if (wide && wide->is32() && i + 1 < values.size()) {
            if (const uint8_t ex = checkWideParam(*wide, a, values[i], values[i + 1])) return ex;
            ++i;
            continue;
        }
        if (const uint8_t ex = writeOne(a, values[i], false)) return ex;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const uint16_t a = static_cast<uint16_t>(addr + i);
        if (SimParamDef* wide = wordOfWideParam(a)) {
            // Both halves are stored directly, since their range can only be judged on the joined
            // value.
            wide->value = values[i];
            continue;
        }
        writeOne(a, values[i], true);
    }
    return 0;
}

SimParamDef* SimDrive::wordOfWideParam(uint16_t addr) {
    const auto it = params_.find(addr);
    if (it == params_.end() || isRuntimeRegister(addr)) return nullptr;
    // Returns the entry for either half; callers use is32() to recognise the low word, which comes
    // first.
    return it->second.is32() || it->second.highWord ? &it->second : nullptr;
}

uint8_t SimDrive::checkWideParam(const SimParamDef& param, uint16_t addr, uint16_t low, uint16_t high) const {
    // Low word 0x0001 and high word 0x0002 give 0x00020001, or 131073. The 64-bit type holds the
    // full unsigned range.
    const int64_t v = low | (static_cast<int64_t>(high) << 16);
    if ((param.min && v < *param.min) || (param.max && v > *param.max)) return simex::kIllegalValue;
    if (param.readOnly()) return simex::kIllegalAddress;
    // The high word needs an entry of its own at the next address, otherwise there would be
    // nowhere to store it.
    if (!params_.count(static_cast<uint16_t>(addr + 1))) return simex::kIllegalAddress;
    return 0;
}

uint8_t SimDrive::writeOne(uint16_t addr, uint16_t value, bool apply) {
    // The command register is taken out first because it triggers an action instead of storing a
    // parameter.
    if (addr == kCommandReg) return registers_->command(*this, value, apply);
    return registers_->writeRegister(*this, addr, value, apply);
}

uint8_t SimDrive::initCommand(uint16_t value, bool apply) {
    // 8 restores the factory settings, 9 clears the records; only at standstill.
    if (value > 9) return simex::kIllegalValue;
    if ((value == 8 || value == 9) && running_) return simex::kIllegalValue;
    if (apply && value == 8) restoreDefaults();
    if (apply && value == 9) clearRecords();
    return 0;
}

uint8_t SimDrive::writeParam(uint16_t addr, uint16_t value, bool apply) {
    const auto it = params_.find(addr);
    if (it == params_.end() || it->second.readOnly()) return simex::kIllegalAddress;
    SimParamDef& p = it->second;
    // Limits apply to the whole number, so a single half of a 32-bit parameter is not compared
    // with them.
    if (!p.highWord && !p.is32()) {
        // Signed parameters are compared as such: 0xFFFF is tested as -1, not 65535.
        const int64_t v = p.isSigned() ? static_cast<int16_t>(value) : value;
        if ((p.min && v < *p.min) || (p.max && v > *p.max)) return simex::kIllegalValue;
    }
    // Some parameters may change only at standstill; a drive still ramping down counts as running.
    if (p.stopWrite() && running_) return simex::kIllegalValue;
    if (apply) p.value = value;
    return 0;
}
