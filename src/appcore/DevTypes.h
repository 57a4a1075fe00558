#pragma once
// Settings helpers shared by the windows: the device type list (section DevType), the
// per-type request sections, device captions and reloadWindowSettings. All work on shellWorld().
//
// Usage at start (ShellStartup does this): loadDeviceTypes(lines of DevType); then
// assignDeviceTypes(deviceList). The oscilloscope calls queueCyclicRequests(bus, type, station) when it
// closes. Windows call deviceCaption(dev) for their caption and reloadWindowSettings(their settings group) at
// first showing.

#include <QString>
#include <QStringList>
#include <cstdint>

class Bus;
class Device;
class DeviceList;
class SettingsGroupState;

// Fills the two type lists from the lines of section DevType. A line whose first "=" stands
// before position 4 or after position 29 (1-based) is logged as "error input " + line and ends
// the list. Returns the number of types taken.
int loadDeviceTypes(const QStringList& lines);
// Display name / type code of the device's type index (image byte 5); "TB20" when the index is
// beyond the list; empty when there is no list.
QString deviceTypeName(const Device& dev);
QString deviceTypeCode(const Device& dev);
// "<name> device type:<display name>  Address=<station>" (English) or with " 类型:" and "  地址=".
QString deviceCaption(const Device& dev);
// The request section used for a type code: its own when the settings file has one, otherwise
// the family section chosen by queueCyclicRequests' rules.
QString requestSectionFor(const QString& typeCode);
// Queues the requests of the type's section (or its family's) for one station on bus. False (and the
// log "serials Count = 0 default = TB20") when neither section has lines.
// Which lines: the cyclic ones (control byte 89 and above), the one-shot commands, or both.
enum class SectionRequests { All, Cyclic, OneShot };
bool queueCyclicRequests(Bus& bus, const QString& typeCode, uint8_t station,
                         SectionRequests which = SectionRequests::All);
// At start: every device takes the type code of its type index and, when enabled, its cyclic
// requests on the list's bus. Its one-shot commands wait for the port (queueStartCommands).
void assignDeviceTypes(DeviceList& devices);
// Whenever the port has opened (at start, after a port switch or an automatic reconnect, when
// the drives may have been powered anew): the one-shot commands of every enabled device's
// section, on the list's bus. A one-shot request is taken only while the port is open, so this
// runs after the open, never before.
void queueStartCommands(DeviceList& devices);
// Re-reads the stored size, grid widths and options of one window (its group of
// shellWorld().settings) from the settings file.
void reloadWindowSettings(const SettingsGroupState& group);
