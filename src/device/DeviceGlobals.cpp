/*
 * Holds one process-wide settings object; a reset assigns the defaults in place, so references to
 * it stay valid.
 */
#include "DeviceGlobals.h"

namespace {
DeviceGlobals g_deviceGlobals;
}

DeviceGlobals& deviceGlobals() {
    return g_deviceGlobals;
}

void resetDeviceGlobals() {
    g_deviceGlobals = DeviceGlobals{};
}
