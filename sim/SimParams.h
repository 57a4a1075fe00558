#pragma once
// The parameter registers of a simulated drive: one definition per register address with its
// default and limits, read from the parameter database for the drive's type or, without one,
// from a small built-in set per family.

#include <QString>
#include <cstdint>
#include <map>
#include <optional>

enum class SimFamily { Default, K, Compressor, WQ };

// The family of a type code: a type belongs to a family when it occurs in the family's list.
SimFamily simFamilyOf(const QString& type);
const char* simFamilyName(SimFamily f);

struct SimParamDef {
    uint16_t address = 0;
    uint16_t value = 0;    // the factory default, raw
    uint8_t dot = 0;       // display-format code
    uint16_t property = 0; // access and kind code
    QString name;
    // Limits as raw register values (signed for the signed display codes); absent: no check.
    std::optional<int64_t> min;
    std::optional<int64_t> max;
    bool highWord = false; // second register of a 32-bit parameter

    bool readOnly() const { return property >= 32; }
    bool stopWrite() const { return property < 16 && (property & 1); }
    // Codes 50-59 span two registers, as the program reads and writes them (function 16).
    bool is32() const { return dot >= 50 && dot <= 59; }
    bool isSigned() const { return dot >= 90 && dot <= 94; }
};

using SimParamMap = std::map<uint16_t, SimParamDef>;

// Converts a limit in display form ("50.00", "-10.0") to a raw register value for the code.
std::optional<int64_t> simRawLimit(const QString& text, uint8_t dot);

// Rows of the parameter table for the type; empty when the file, the table or the type is missing.
// errorText (optional) receives the reason when the database could not be read.
SimParamMap loadSimParams(const QString& dbPath, const QString& type, QString* errorText = nullptr);

// The registers every drive of the family has even without a database.
SimParamMap builtinSimParams(const QString& type);
