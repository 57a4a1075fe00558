#pragma once
// A dead link looks dead: once a second the main window lets this mark every station that has
// not answered for the time-out of its cyclic requests (three poll cycles, Liveness.h) as
// off-line in its monitoring panel, its desktop labels and its device tree node, and stops its
// desktop animation. A reply
// clears the panel's and labels' marks at once; the tree node follows at the next second.

#include <cstdint>

class Bus;
class DesktopItems;
class Device;
class DeviceList;
class PollScheduler;
class QTreeWidget;
class QWidget;

// The time-out in seconds of this station's cyclic requests with the bus's current queue and the
// scheduler's interval.
int stationTimeoutSeconds(const Bus& bus, uint8_t station, const PollScheduler* scheduler);
// True when the device has been silent on its bus for longer than its time-out.
bool deviceOffline(const Device* dev, const PollScheduler* scheduler);

// desktop: the parent of the monitoring panels; items and tree may be null.
void markSilentStations(DeviceList* devices, const PollScheduler* scheduler, QWidget* desktop,
                        DesktopItems* items, QTreeWidget* tree);
