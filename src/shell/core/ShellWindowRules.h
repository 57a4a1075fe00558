#pragma once
// The rules of the labels, layout, device management and debug data windows that need no
// widget: label tags, integer entries, the options byte, the checks of a new device and the
// lines of the debug data window.

#include "Frames.h" // isDigitText, isNumberText

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class Device;
class CommandQueues;
class DeviceList;
struct CommandRecord;
struct RegisterValue;

// station << 24 | code << 16 | address; each part is cut to its byte or word.
uint32_t dynamicLabelTag(int station, int code, int address);

// An integer as the user typed it (optional sign, surrounding blanks ignored); nullopt otherwise.
std::optional<int> parseInteger(const QString& text);
// "<field> must be an integer" in the current language.
QString notIntegerText(const QString& field);

// The options byte of a device, rebuilt whole from its six boxes (bits 5 and 6 are always 0).
struct DeviceOptions {
    bool enabled = false;       // bit 0: polled from the start
    bool reverseButton = false; // bit 1
    bool reverseJog = false;    // bit 2
    bool forwardJog = false;    // bit 3
    bool freeStop = false;      // bit 4
    bool setFrequency = false;  // bit 7
};
uint8_t optionsByte(const DeviceOptions& o);
DeviceOptions optionsOf(uint8_t byte);

// Modbus stations a device may have: 0 is broadcast, 248-255 are reserved.
constexpr int kFirstStation = 1;
constexpr int kLastStation = 247;

// The checks of adding a device, in order; the first failure's message (English, as the drives'
// commissioning engineers know them), or empty when the device may be added.
QString checkNewDevice(const QString& name, const QString& stationText, const DeviceList& devices);

// Takes a removed station's cyclic requests out of the poll list; returns how many were removed.
int removeCyclicOf(CommandQueues& queues, uint8_t station);

// The debug data window's lines.
QString valueListLine(const RegisterValue& v);
QStringList mainVariableLines(const Device& dev);
// The first seven bytes of a command record, each as two hex digits and a space.
QString commandRecordLine(const CommandRecord& rec);
