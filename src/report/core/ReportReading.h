#pragma once
// The reads behind one drive's commissioning report: every parameter the readout shows, in runs
// of consecutive registers, then the drive's newest fault records through the record chain. The
// same sequence serves the window (one read per timer tick through the scheduler) and drivectl
// (one BusSession::ask after the other).
//
// Usage: while (auto read = reading.next()) { send it; on a reply hand its registers to
// onReply(), otherwise say why with onFailed() }. The link decodes each reply into the device's
// value list, so after finished() every value the report shows was read in this pass. A read
// that is not answered ends the whole pass: a report never mixes fresh values with old ones.

#include "FaultRecordChain.h"
#include "ReadPass.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

class Device;

class ReportReading {
public:
    ReportReading(Device& dev, int maxLen);

    // The read to make now; nothing once finished or failed.
    std::optional<ReadRun> next() const;
    // The registers of the reply to next().
    void onReply(std::span<const uint16_t> registers);
    // next() was refused or not answered; why is said in the report's language.
    void onFailed(const QString& why);

    bool finished() const { return m_state == State::Finished; }
    bool failed() const { return m_state == State::Failed; }
    QString failure() const { return m_failure; }
    // Progress: reads done of the reads known so far (the chain may add two).
    int done() const { return m_done; }
    int total() const { return int(m_runs.size()) + m_faultReads; }

    // The fault records read, newest first; empty when the drive has none.
    const std::vector<FaultRecordWords>& faultRecords() const { return m_records; }
    // False for models whose history is not kept in the record registers (K family, compressor):
    // their report says so instead of claiming "no fault".
    bool faultHistoryRead() const { return m_historyKnown; }

private:
    enum class State : uint8_t { Parameters, Faults, Finished, Failed };
    std::vector<ReadRun> m_runs;
    size_t m_nextRun = 0;
    FaultRecordChain m_chain;
    std::optional<FaultRead> m_faultRead;
    std::vector<FaultRecordWords> m_records;
    State m_state = State::Parameters;
    QString m_failure;
    int m_done = 0;
    int m_faultReads = 0;
    bool m_historyKnown = true;
};
