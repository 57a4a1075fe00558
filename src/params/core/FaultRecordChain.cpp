/*
 * Walks through up to three fault records of a drive, one reply at a time. readReplyRegisters
 * unpacks a frame into registers, and onReply turns them into records plus the next read. The
 * codes arrive only with the first reply, so the object keeps those of records 2 and 3 until their
 * data words come in; one chain object therefore serves one drive at a time.
 */
#include "FaultRecordChain.h"

#include "DeviceFamilies.h"

namespace {

constexpr int kDataWords = 8;

FaultRecordWords makeRecord(std::span<const uint16_t> data, uint16_t code) {
    // Zero-filled first, so words missing from short data read as 0.
    FaultRecordWords rec{};
    for (size_t i = 0; i < kDataWords && i < data.size(); ++i)
        rec[i] = data[i];
    rec[8] = code;
    return rec;
}

} // namespace

std::vector<uint16_t> readReplyRegisters(std::span<const uint8_t> reply) {
    std::vector<uint16_t> regs;
    // station, function, byte count, data, CRC (2)
    if (reply.size() < 5 || reply[1] != 3) return regs;
    const size_t bytes = reply[2];
    // A count of 4 needs at least 9 bytes: 3 of header, 4 of data, 2 of CRC.
    if (bytes % 2 != 0 || reply.size() < 3 + bytes + 2) return regs;
    for (size_t i = 0; i < bytes; i += 2)
        regs.push_back(uint16_t((reply[3 + i] << 8) | reply[4 + i]));
    return regs;
}

FaultRead FaultRecordChain::firstRead(const QString& type) {
    if (isInFamily(type, family::kKPlus)) return {kFamilyHistoryAddress, 9};
    // Three code registers and the eight data words of record 1.
    return {kCodesAddress, 3 + kDataWords};
}

FaultChainStep FaultRecordChain::onReply(uint16_t address, std::span<const uint16_t> registers) {
    FaultChainStep step;
    if (address == kCodesAddress) {
        // A short reply gives an empty, unfinished step and leaves the stored codes as they were.
        if (registers.size() < 3 + kDataWords) return step;
        // Only the low byte of a code register holds the code.
        m_code3 = registers[0] & 0xFF;
        m_code2 = registers[1] & 0xFF;
        const uint16_t code1 = registers[2] & 0xFF;
        step.finished = true;
        if (code1 == 0) return step; // no fault recorded
        step.records.push_back(makeRecord(registers.subspan(3), code1));
        // Record 3 is reached only through record 2, so a zero code 2 ends the chain whatever code
        // 3 holds.
        if (m_code2 != 0) {
            step.next = FaultRead{kRecord2Address, kDataWords};
            step.finished = false;
        }
    } else if (address == kRecord2Address) {
        if (registers.size() < kDataWords) return step;
        step.records.push_back(makeRecord(registers, m_code2));
        step.finished = true;
        if (m_code3 != 0) {
            step.next = FaultRead{kRecord3Address, kDataWords};
            step.finished = false;
        }
    } else if (address == kRecord3Address) {
        if (registers.size() < kDataWords) return step;
        step.records.push_back(makeRecord(registers, m_code3));
        step.finished = true;
    }
    return step;
}
