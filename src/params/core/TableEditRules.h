#pragma once
// The rules of the fault-name and monitoring-row editors without widgets: which typed texts are
// accepted and what saving a fault name does to table Invfault.

#include <QString>
#include <cstdint>
#include <optional>

// The fault code of a fault-name input, or nothing ("input data illegal") when the family is
// empty, the code is not decimal digits only or does not fit 16 bits, or the name is empty.
std::optional<uint16_t> faultNameInput(const QString& family, const QString& codeText, const QString& name);

enum class FaultNameSave { Insert, Update, Keep };
// No stored row: insert; a stored name that, trimmed, differs from the typed one: update;
// the same name: nothing to do.
FaultNameSave faultNameSave(bool found, const QString& storedName, const QString& typedName);

// A monitoring row's address and display-format code typed as decimal digits (the address fitting
// a register, the code a byte); nothing otherwise.
struct MonitorRowInput {
    uint16_t address = 0;
    uint8_t code = 0;
};
std::optional<MonitorRowInput> monitorRowInput(const QString& addressText, const QString& codeText);
