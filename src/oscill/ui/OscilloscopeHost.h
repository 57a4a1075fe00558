#pragma once
// What the oscilloscope needs beyond every window's host: to make the device it records the
// one selected in the tree.

#include "WindowHost.h"

class OscilloscopeHost : public virtual WindowHost {
public:
    virtual void setSelectedDevice(Device* dev) = 0;

protected:
    ~OscilloscopeHost() = default;
};
