#pragma once
// The read pass of the parameter list: the rows shown are read from the drive in runs of
// consecutive registers, one run per timer tick, each at most MaxLen registers long (the
// value list decides which registers are consecutive). After the last row the pass starts
// again from the first.
//
// Usage: pass.restart() whenever the rows change; on every tick
//     if (auto run = pass.next(dev, rowAddresses, maxRegistersPerRead)) queueRequest(..., run->address,
//     run->count, 0);
// A refused request is not retried at once: its rows come round again in the next pass.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class Device;

struct ReadRun {
    uint16_t address = 0;
    int count = 0;
    bool operator==(const ReadRun&) const = default;
};

// A row that is not to be read (no register address) carries kNoRowAddress.
constexpr int kNoRowAddress = -1;

class ReadPass {
public:
    void restart() {
        m_nextRow = 0;
        m_readAddr = 0;
    }
    // The run of the next tick over rows (register address per data row, in ascending order),
    // or nothing when a whole pass finds no row to read.
    std::optional<ReadRun> next(Device& dev, std::span<const int> rows, int maxLen);
    int nextRow() const { return m_nextRow; } // 1-based data row last considered, 0 before the first

private:
    int m_nextRow = 0;
    int m_readAddr = 0; // first register not covered by the current pass yet
};

// Every run of one whole pass, in the order the ticks send them.
std::vector<ReadRun> readPlan(Device& dev, std::span<const int> rows, int maxLen);
