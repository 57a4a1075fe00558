#pragma once
// Test doubles for the scheduler: a port that records what is written, a device directory
// with a fixed set of stations, and a reply builder.

#include "CommPort.h"
#include "Frames.h"
#include "PollScheduler.h"

#include <set>
#include <vector>

class FakePort : public CommPort {
public:
    bool opened = true;
    bool acceptWrites = true;
    std::vector<std::vector<uint8_t>> written;

    bool open(QString* = nullptr) override { return opened = true; }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    bool write(const uint8_t* data, int len) override {
        if (!opened || len <= 0 || !acceptWrites) return false;
        written.emplace_back(data, data + len);
        return true;
    }
    bool allWritten() const override { return true; }

    // Delivers bytes as the serial component would.
    void receive(const std::vector<uint8_t>& bytes) {
        if (onData) onData(bytes.data(), static_cast<int>(bytes.size()));
    }
};

// Stands in for the device at each station: the scheduler only passes the pointer on, so the
// address of the station's byte in this array will do (and leads back to the station).
inline char stationTokens[256];

inline Device* stationToken(uint8_t station) {
    return reinterpret_cast<Device*>(&stationTokens[station]);
}

inline uint8_t stationOf(Device* dev) {
    return static_cast<uint8_t>(reinterpret_cast<char*>(dev) - stationTokens);
}

class FakeDirectory : public DeviceDirectory {
public:
    std::set<uint8_t> stations{1, 2};
    struct Decoded {
        uint8_t station;
        uint16_t addr;
        int len;
    };
    std::vector<Decoded> decoded;

    Device* findStation(uint8_t station) override {
        return stations.count(station) ? stationToken(station) : nullptr;
    }
    void decodeReply(Device*, uint16_t addr, const uint8_t* recBuf, int len) override {
        decoded.push_back({recBuf[0], addr, len});
    }
};

inline std::vector<uint8_t> withCrc(std::vector<uint8_t> frame) {
    const uint16_t crc = modbusCrc(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// A 03 reply carrying count registers with values 0, 1, 2, ...
inline std::vector<uint8_t> readReply(uint8_t station, int count) {
    std::vector<uint8_t> f{station, 3, static_cast<uint8_t>(count * 2)};
    for (int i = 0; i < count; ++i) {
        f.push_back(0);
        f.push_back(static_cast<uint8_t>(i));
    }
    return withCrc(f);
}
