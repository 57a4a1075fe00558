#pragma once
// Process-wide values the device model reads but the settings layer owns. The settings
// layer fills them at start and reads them back at shutdown (groupBaseAddress may change
// functionPrefix, which is then written back with the layout).

#include <QString>

struct DeviceGlobals {
    QString functionPrefix = QStringLiteral("P"); // first character of function numbers ("P" or "F")
    bool English = false;                         // English texts instead of Chinese
};

// The current values. Tests call resetDeviceGlobals() to start from the defaults.
DeviceGlobals& deviceGlobals();
void resetDeviceGlobals();
