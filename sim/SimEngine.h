#pragma once
// The Modbus RTU slave side of a simulated bus: several drives on one line. Bytes go in with the
// time they arrived; replies come out as chunks with the time they are complete on the line.
// The engine keeps no clock and starts no thread, so it is driven the same way by the pty
// program, the in-process port and the tests.

#include "SimDrive.h"
#include "SimLine.h"

#include <QString>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

struct SimEmission {
    std::vector<uint8_t> bytes;
    int64_t atUs = 0; // when these bytes are to be delivered to the master
};

struct SimEngineStats {
    uint64_t frames = 0;     // complete requests with a good CRC
    uint64_t replies = 0;    // replies handed to the line (after drops)
    uint64_t exceptions = 0; // exception replies
    uint64_t ignored = 0;    // bad CRC, other stations, malformed or split requests
    uint64_t dropped = 0;    // replies swallowed by fault injection
};

class SimEngine {
public:
    explicit SimEngine(SimLineConfig line = {}, SimFaultConfig faults = {}, uint32_t seed = 20261215);

    SimDrive& addDrive(uint8_t station, const QString& type, SimParamMap params = {});
    SimDrive* drive(uint8_t station);
    std::vector<uint8_t> stations() const;

    const SimLineConfig& line() const { return line_; }
    void setLine(const SimLineConfig& line) { line_ = line; }
    const SimFaultConfig& faults() const { return faults_; }
    void setFaults(const SimFaultConfig& f) { faults_ = f; }
    const SimEngineStats& stats() const { return stats_; }

    // Bytes received at nowUs (microseconds on any monotonic scale).
    std::vector<SimEmission> receive(const uint8_t* data, size_t n, int64_t nowUs);
    // Ends a frame that was followed by silence; due at deadline().
    std::vector<SimEmission> poll(int64_t nowUs);
    std::optional<int64_t> deadline() const;

    // The drive's answer to one complete frame (CRC included), without line effects; empty: silence.
    std::vector<uint8_t> answer(const uint8_t* frame, size_t n, int64_t nowUs);

    // Traffic log: one line per event ("RX ...", "TX ...", "DROP ...", "IGNORE ...").
    std::function<void(int64_t us, const QString& line)> onTraffic;

    static constexpr size_t kMaxFrame = 256;

private:
    std::vector<SimEmission> process(const uint8_t* frame, size_t n, int64_t nowUs);
    std::vector<SimEmission> shape(std::vector<uint8_t> reply, size_t requestLen, int64_t nowUs);
    void executeBroadcast(const uint8_t* frame, size_t body);
    std::vector<uint8_t> answerRead(SimDrive& drive, const uint8_t* frame, size_t body);
    std::vector<uint8_t> answerWriteSingle(SimDrive& drive, const uint8_t* frame, size_t n);
    std::vector<uint8_t> answerWriteMultiple(SimDrive& drive, const uint8_t* frame, size_t body);
    // Functions 01, 02 (bits), 05 and 15 (coils): a small area of kBits bits per drive, as the
    // I/O of a PLC or an option card; 02 reads the bits of the drive's state word (0x3000).
    std::vector<uint8_t> answerReadBits(SimDrive& drive, const uint8_t* frame, size_t body);
    std::vector<uint8_t> answerWriteCoils(const uint8_t* frame, size_t body);
    std::vector<uint8_t> refuse(uint8_t station, uint8_t func, uint8_t code); // an exception reply, counted
    std::vector<SimEmission> extract(int64_t nowUs);
    void log(int64_t us, const char* what, const uint8_t* data, size_t n, const QString& note = {});
    bool chance(double p);

    SimLineConfig line_;
    SimFaultConfig faults_;
    std::map<uint8_t, std::unique_ptr<SimDrive>> drives_;
    std::map<uint8_t, std::bitset<64>> coils_; // per station
    std::vector<uint8_t> buf_;
    bool junk_ = false; // the current burst is unusable; wait for silence
    int64_t lastByteUs_ = 0;
    int64_t firstByteUs_ = 0;
    int64_t busyUntilUs_ = 0; // the last reply is on the wire until then
    std::mt19937 rng_;
    SimEngineStats stats_;
};

// Appends the Modbus CRC (low byte first).
void simAppendCrc(std::vector<uint8_t>& frame);
