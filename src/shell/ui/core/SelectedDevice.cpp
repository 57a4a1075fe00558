/*
 * Holds one program-wide selection in a QPointer, so selectedDevice returns null once that device
 * has been destroyed.
 */
#include "SelectedDevice.h"

#include "TDeviceClass.h"

#include <QPointer>

namespace {
QPointer<TDeviceClass>& slot() {
    static QPointer<TDeviceClass> s;
    return s;
}
} // namespace

TDeviceClass* selectedDevice() {
    return slot().data();
}
void setSelectedDevice(TDeviceClass* dev) {
    slot() = dev;
}
void resetSelectedDevice() {
    slot() = nullptr;
}
