#pragma once
// The rules of the parameter record editor without widgets: write property <-> access choice and
// kind boxes, the proposed display-format code, the checks of a typed record, and how a checked
// record is stored into a value-list entry or refused as an addition.
//
// Messages are in English only: they are the editor's own texts, not translated.

#include "RegisterValue.h"

#include <QString>
#include <cstdint>
#include <optional>

class Device;

// The access choices in the order of the editor's radio group.
enum class RecordAccess { ReadWrite = 0, StopWrite = 1, ReadOnly = 2, WriteOnly = 3 };

struct ProChoice {
    RecordAccess access = RecordAccess::ReadWrite;
    bool factory = false; // bit 1
    bool study = false;   // bit 2
    bool power = false;   // bit 3: model dependent
    bool operator==(const ProChoice&) const = default;
};

// The controls of a write property (its low byte).
ProChoice decodePro(uint16_t pro);
// The write property of the controls: read-only is 32 and write-only 16 whatever the kind boxes
// say; otherwise one kind (factory before study before model dependent) plus 1 for stop-write.
uint16_t encodePro(const ProChoice& choice);

// Characters after the last "." of a text of at least three characters, when that "." is neither
// the first nor the last character; otherwise 0.
int decimalsOf(const QString& text);
// The display-format code proposed for a typed default: 32-bit (50 + decimals of the maximum, at
// most 54) when the maximum without its points is a whole number above 65536, else signed
// (90 + decimals of the minimum, at most 94) when the minimum is below -0.0001, else the
// default's decimals. Texts that are not number texts take no part.
int proposeFormatCode(const QString& defaultText, const QString& maxText, const QString& minText);

// The register of a typed function number: exactly five characters, a known group key and two
// digits after the separator.
std::optional<uint16_t> addressOfFunctionText(const Device& dev, const QString& text);
// The address box's text of a register: four upper-case hex digits or decimal.
QString addressText(uint16_t address, bool hex);

// What the user typed into the record editor.
struct RecordForm {
    QString functionNumber;
    QString address;
    bool hex = false;
    QString name;
    QString defaultText;
    QString unit;
    QString maxText;
    QString minText;
    QString formatCode;
    ProChoice pro;
    QString description;
};

// A record that passed the checks.
struct CheckedRecord {
    uint16_t address = 0;
    // The typed default as a register value: scaled by the decimals of the typed code when it has
    // some, else with its points removed; negative ones as two's complement.
    uint16_t defaultRaw = 0;
    uint8_t formatCode = 0;
};

// Checks in the editor's order; empty text and *out filled when the record can be stored,
// otherwise the message to show: "Address not have" (also for an address that is not a number or
// does not fit a register), "Default Value error" (also for a default that is no number or does
// not fit 16 bits), "decimal point error" (also above 255),
// "There are spaces or carriage return line feed".
QString checkRecord(const RecordForm& form, CheckedRecord* out);

// Why a record cannot be added to the device's value list, or empty: the address is there
// already, or (with a function number typed) an entry has the same function number or name.
QString addRefusal(const Device& dev, uint16_t address, const QString& functionNumber, const QString& name);

// Stores the typed record into a value-list entry (the value read and its stamp stay).
void applyRecord(RegisterValue& entry, const RecordForm& form, const CheckedRecord& checked);
