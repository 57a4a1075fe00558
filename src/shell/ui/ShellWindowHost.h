#pragma once
// What the labels, layout, device management and diagnostic windows need beyond every
// window's host: the device list, the desktop's items and its background.

#include "WindowHost.h"

class DeviceList;
class DesktopItems;

class ShellWindowHost : public virtual WindowHost {
public:
    virtual DeviceList* devices() const = 0;
    virtual DesktopItems* desktopItems() const = 0;
    // The background picture's stretching, applied at once.
    virtual void setBackgroundStretch(bool stretch) = 0;

protected:
    ~ShellWindowHost() = default;
};
