#pragma once
// Settings helpers shared by the windows: the device type list (section DevType), the
// per-type request sections, device captions and LoadFormSet. All work on shellWorld().
//
// Usage at start (ShellStartup does this): LoadDevTypes(lines of DevType); then
// AssignDevTypes(deviceList). The oscilloscope calls LoadIdleCmds(type, station) when it closes.
// Windows call DevCaption(dev) for their caption and LoadFormSet("Keyboard"/...) at first showing.

#include <QString>
#include <QStringList>
#include <cstdint>

class TDeviceClass;
class TDeviceList;

// Fills the two type lists from the lines of section DevType. A line whose first "=" stands
// before position 4 or after position 29 (1-based) is logged as "error input " + line and ends
// the list. Returns the number of types taken.
int LoadDevTypes(const QStringList& lines);
// Display name / type code of the device's type index (FData byte 5); "TB20" when the index is
// beyond the list; empty when there is no list.
QString GetDevTypeName(const TDeviceClass& dev);
QString GetDevTypeCode(const TDeviceClass& dev);
// "<name> device type:<display name>  Address=<station>" (English) or with " 类型:" and "  地址=".
QString DevCaption(const TDeviceClass& dev);
// The request section used for a type code: its own when the settings file has one, otherwise
// the family section chosen by LoadIdleCmds' rules.
QString RequestSectionFor(const QString& typeCode);
// Queues the requests of the type's section (or its family's) for one station. False (and the
// log "serials Count = 0 default = TB20") when neither section has lines.
bool LoadIdleCmds(const QString& typeCode, uint8_t station);
// At start: every device takes the type code of its type index and, when enabled, its requests.
void AssignDevTypes(TDeviceList& devices);
// Re-reads the stored size, grid widths and options of one window into shellWorld().set.
// False for an unknown selector.
bool LoadFormSet(const QString& selector);
