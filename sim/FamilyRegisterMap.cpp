/*
 * Picks the register map that serves a drive family and holds the limit check for set-point
 * writes.
 */
#include "FamilyRegisterMap.h"

#include "CompressorRegisters.h"
#include "DefaultFamilyRegisters.h"
#include "KFamilyRegisters.h"
#include "SimDrive.h"
#include "WqFamilyRegisters.h"

uint8_t FamilyRegisterMap::writeSetpoint(uint16_t& setpoint, uint16_t value, uint16_t limit, bool apply) {
    // The limit itself is allowed: with 10000, a value of 10000 passes and 10001 is refused.
    if (value > limit) return simex::kIllegalValue;
    if (apply) setpoint = value;
    return 0;
}

const FamilyRegisterMap& familyRegisterMap(SimFamily family) {
    // Built once, on the first call, so the returned references stay valid between calls.
    static const DefaultFamilyRegisters defaultFamily;
    static const KFamilyRegisters kFamily;
    static const CompressorRegisters compressor;
    static const WqFamilyRegisters wq;
    switch (family) {
    case SimFamily::K:
        return kFamily;
    case SimFamily::Compressor:
        return compressor;
    case SimFamily::WQ:
        return wq;
    case SimFamily::Default:
        break;
    }
    return defaultFamily;
}
