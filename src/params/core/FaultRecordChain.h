#pragma once
// Reading the newest fault records of a drive, one read after the other: the record codes come
// first (0xF90E..0xF910, with record 1's data words behind them), then the data words of record
// 2 and of record 3 when the drive has them. Drives of the K family and the compressor keep
// their history at register 10 instead; that read only lands in the value list.
//
// Usage: queue firstRead(type); then hand every 03 reply of the drive to onReply(), store the
// records it returns (Device::logFaultRecord) and queue its next read, if any.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct FaultRead {
    uint16_t address = 0;
    int count = 0;
    bool operator==(const FaultRead&) const = default;
};

// One record as the device model stores it: words 0..7 data, word 8 the fault code.
using FaultRecordWords = std::array<uint16_t, 9>;

struct FaultChainStep {
    std::vector<FaultRecordWords> records; // to store, in this order
    std::optional<FaultRead> next;         // the read to queue next
    bool finished = false;                 // the chain is over (the window may refresh)
};

// Registers of a function-03 reply frame (CRC included), high byte first; empty when the frame
// is not a whole 03 reply.
std::vector<uint16_t> readReplyRegisters(std::span<const uint8_t> reply);

class FaultRecordChain {
public:
    static constexpr uint16_t kCodesAddress = 0xF90E;
    static constexpr uint16_t kRecord2Address = 0xF91B;
    static constexpr uint16_t kRecord3Address = 0xF925;
    static constexpr uint16_t kFamilyHistoryAddress = 10;

    // The read that starts the chain for a device type.
    static FaultRead firstRead(const QString& type);

    // A 03 reply of the drive to a request at address with its registers. Replies at other
    // addresses (the family history, anything else) give an empty step that is not finished.
    FaultChainStep onReply(uint16_t address, std::span<const uint16_t> registers);

private:
    uint16_t m_code2 = 0;
    uint16_t m_code3 = 0;
};
