/*
 * Steps through one drive's reads as a state machine: Parameters, then Faults, then Finished, with
 * Failed as the way out of either. next only looks at the position and onReply moves it on.
 */
#include "ReportReading.h"

#include "Device.h"

ReportReading::ReportReading(Device& dev, int maxLen) {
    std::vector<int> rows;
    for (const RegisterValue& v : dev.values)
        if (v.writeProperty < 16 && !v.functionNumber.isEmpty()) rows.push_back(v.address);
    m_runs = readPlan(dev, rows, maxLen);
    const FaultRead first = FaultRecordChain::firstRead(dev.typeCode);
    // A model whose first read lies elsewhere gets no fault read at all, and its pass ends after
    // the parameters.
    m_historyKnown = first.address == FaultRecordChain::kCodesAddress;
    if (m_historyKnown) {
        m_faultRead = first;
        m_faultReads = 1;
    }
    // Without runs, next would index an empty vector in the Parameters state.
    if (m_runs.empty()) m_state = m_faultRead ? State::Faults : State::Finished;
}

std::optional<ReadRun> ReportReading::next() const {
    if (m_state == State::Parameters) return m_runs[m_nextRun];
    if (m_state == State::Faults) return ReadRun{m_faultRead->address, m_faultRead->count};
    return std::nullopt;
}

void ReportReading::onReply(std::span<const uint16_t> registers) {
    const auto read = next();
    if (!read) return;
    // Longer replies are accepted; only missing registers fail the pass.
    if (int(registers.size()) < read->count) {
        onFailed(QStringLiteral("short reply"));
        return;
    }
    ++m_done;
    if (m_state == State::Parameters) {
        if (++m_nextRun < m_runs.size()) return;
        m_state = m_faultRead ? State::Faults : State::Finished;
        return;
    }
    const FaultChainStep step = m_chain.onReply(read->address, registers);
    m_records.insert(m_records.end(), step.records.begin(), step.records.end());
    m_faultRead = step.next;
    if (step.next) {
        ++m_faultReads;
    } else {
        m_state = State::Finished;
    }
}

void ReportReading::onFailed(const QString& why) {
    // Keeps the first reason, and a finished pass can't fail afterwards.
    if (m_state == State::Finished || m_state == State::Failed) return;
    m_state = State::Failed;
    m_failure = why;
}
