#pragma once
// One drive bus for a command-line run: the bus (queues, line state, counters), the port (serial,
// "SIM" or "tcp:HOST:PORT"), the poll scheduler over them, the device list and the parameter database of a
// program folder. Requests go through the scheduler's one-shot queue exactly as the desktop's do (retries,
// time-outs, late-reply rules); ask() waits for each answer on the event loop.

#include "CommPort.h"
#include "PollScheduler.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

class Device;
class DeviceList;

struct BusOptions {
    QString programDir; // with or without trailing separator
    QString port;       // empty: the port stored in the settings file
    int baudRate = 0;   // 0: stored
    QString parity;     // "none", "even", "odd"; empty: stored
    int stopBits = 0;   // 1 or 2; 0: stored
    int timeoutMs = 0;  // 0: the stored poll interval
    int retries = 2;
};

struct BusAnswer {
    enum class Kind { Reply, Exception, NoAnswer, Refused } kind = Kind::NoAnswer;
    std::vector<uint8_t> reply; // the whole frame, CRC included (Reply)
    int exceptionCode = 0;      // Exception
    // First register of a read reply, and the second when it has one.
    uint16_t word(int i) const { return static_cast<uint16_t>((reply[3 + 2 * i] << 8) | reply[4 + 2 * i]); }
    int words() const { return reply.size() >= 5 ? reply[2] / 2 : 0; }
};

class BusSession : public DeviceDirectory {
public:
    BusSession();
    ~BusSession() override;

    // Reads the settings and the device list of the program folder, opens the database and the
    // port. On failure returns false with the reason in *error.
    bool open(const BusOptions& options, QString* error);
    QString portName() const;

    // The listed device of this station; otherwise (or with typeOverride) a device of that type
    // known only to this run. Its value list holds the type's parameters from the database.
    Device* device(uint8_t station, const QString& typeOverride = {});
    // Whether the device list has this station (and so knows its model).
    bool isListed(uint8_t station) const;

    // One request through the one-shot queue: function 03 (value = count), 06 (value = data).
    BusAnswer ask(uint8_t station, uint8_t function, uint16_t address, uint16_t value);
    // Function 16 of two registers: low word at address, high word at address + 1.
    BusAnswer askWrite32(uint8_t station, uint16_t address, uint32_t value);
    // Function 15 (coils) or 16 (registers) with quantity values in data (as on the wire).
    BusAnswer askWriteMultiple(uint8_t station, uint8_t function, uint16_t address, uint16_t quantity,
                               std::span<const uint8_t> data);
    void setRetries(int retries) { m_retries = retries; }
    PollScheduler* scheduler() const { return m_scheduler.get(); }
    Bus& bus() { return m_bus; }

    // DeviceDirectory: every station answers to some device, listed or not.
    Device* findStation(uint8_t station) override;
    void decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) override;

private:
    BusAnswer await();

    Bus m_bus; // outlives the scheduler and the devices, which reach it
    std::unique_ptr<CommPort> m_port;
    std::unique_ptr<DeviceList> m_devices;
    std::unique_ptr<PollScheduler> m_scheduler;
    std::map<uint8_t, std::unique_ptr<Device>> m_unlisted;
    std::set<const Device*> m_loaded; // listed devices whose parameter list is loaded
    int m_retries = 2;
    bool m_done = false;
    BusAnswer m_answer;
};
