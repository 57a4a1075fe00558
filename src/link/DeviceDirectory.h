#pragma once
// How the scheduler reaches the devices of the bus without knowing the device layer: the device
// list implements it (drivectl's bus session too), the scheduler looks a replying station up and
// hands it the good replies.

#include <cstdint>

class Device; // defined by the device layer; the link only passes pointers on

class DeviceDirectory {
public:
    virtual ~DeviceDirectory() = default;
    // The device with this station number, or nullptr.
    virtual Device* findStation(uint8_t station) = 0;
    // Decode a good reply of length len (in recBuf) for the request at address addr.
    virtual void decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) = 0;
};
