/*
 * Validates the typed texts of two table editors and returns numbers already narrowed to the width
 * of their field, or nothing when a text is refused.
 */
#include "TableEditRules.h"

#include "Frames.h"

namespace {

std::optional<uint> digitsUpTo(const QString& text, uint most) {
    if (!isDigitText(text)) return std::nullopt;
    bool ok = false;
    const uint v = text.toUInt(&ok);
    // Checked before the callers cast to 16 or 8 bits; otherwise 256 typed as a monitoring code
    // would wrap to 0.
    if (!ok || v > most) return std::nullopt;
    return v;
}

} // namespace

std::optional<uint16_t> faultNameInput(const QString& family, const QString& codeText, const QString& name) {
    if (family.isEmpty() || name.isEmpty()) return std::nullopt;
    const auto code = digitsUpTo(codeText, 0xFFFF);
    if (!code) return std::nullopt;
    return uint16_t(*code);
}

FaultNameSave faultNameSave(bool found, const QString& storedName, const QString& typedName) {
    if (!found) return FaultNameSave::Insert;
    // Only the stored name is trimmed, so blanks typed around the same name count as a change.
    return storedName.trimmed() != typedName ? FaultNameSave::Update : FaultNameSave::Keep;
}

std::optional<MonitorRowInput> monitorRowInput(const QString& addressText, const QString& codeText) {
    const auto address = digitsUpTo(addressText, 0xFFFF);
    const auto code = digitsUpTo(codeText, 0xFF);
    if (!address || !code) return std::nullopt;
    return MonitorRowInput{uint16_t(*address), uint8_t(*code)};
}
