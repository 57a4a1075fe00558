/*
 * Keeps the pointer in a function-local static, created at first use, which turns null when the
 * device is destroyed.
 */
#include "SelectedDevice.h"

#include "Device.h"

#include <QPointer>

namespace {
QPointer<Device>& slot() {
    static QPointer<Device> s;
    return s;
}
} // namespace

Device* selectedDevice() {
    return slot().data();
}
void setSelectedDevice(Device* dev) {
    slot() = dev;
}
void resetSelectedDevice() {
    slot() = nullptr;
}
