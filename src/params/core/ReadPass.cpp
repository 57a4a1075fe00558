#include "ReadPass.h"

#include "Device.h"

std::optional<ReadRun> ReadPass::next(Device& dev, std::span<const int> rows, int maxLen) {
    const int n = static_cast<int>(rows.size());
    if (n == 0) return std::nullopt;
    // One more step than there are rows: a pass that starts in the middle still reaches every row
    // once after it went back to the first.
    for (int step = 0; step <= n; ++step) {
        if (++m_nextRow > n) {
            m_nextRow = 1;
            m_readAddr = 0;
        }
        const int addr = rows[size_t(m_nextRow - 1)];
        if (addr == kNoRowAddress || addr < m_readAddr) continue;
        const int count = dev.readRunLength(maxLen, static_cast<uint16_t>(addr));
        m_readAddr = addr + count;
        if (count > 0) return ReadRun{static_cast<uint16_t>(addr), count};
    }
    return std::nullopt;
}

std::vector<ReadRun> readPlan(Device& dev, std::span<const int> rows, int maxLen) {
    std::vector<ReadRun> runs;
    ReadPass pass;
    while (auto run = pass.next(dev, rows, maxLen)) {
        if (!runs.empty() && *run == runs.front()) break;
        runs.push_back(*run);
    }
    return runs;
}
