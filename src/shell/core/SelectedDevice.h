#pragma once
// The selected device: the one device the working windows act on, set through the device tree.
// Held through a QPointer, so a device removed from the list is never reached through it.

class Device;

Device* selectedDevice();
void setSelectedDevice(Device* dev);
void resetSelectedDevice();
