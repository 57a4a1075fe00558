/*
 * Feeds a recording's samples to a CsvLogWriter. start() maps the channels to columns, sample()
 * queues one row, and stop() ends the writer and keeps its results for the getters. sample() has
 * to follow ScopeRecording::sample(), since it reads the slot just written.
 */
#include "ScopeLog.h"

#include "RegisterValue.h"

bool ScopeLog::start(const QString& path, const QString& drive, int station,
                     const std::array<const ChannelRecord*, scope::kChannels>& channels, int64_t startMs,
                     QString* error) {
    stop();
    csvlog::Header header;
    header.drive = drive;
    header.station = station;
    const QDateTime now = QDateTime::currentDateTime();
    header.start = now.toOffsetFromUtc(now.offsetFromUtc()); // the ISO text carries the offset
    for (size_t c = 0; c < channels.size(); ++c) {
        m_column[c] = -1;
        if (!channels[c]) continue;
        // Columns are packed: with only channels 0 and 2 present, channel 2 gets column 1.
        m_column[c] = int(header.columns.size());
        header.columns.push_back({channels[c]->name1, channels[c]->unit1, channels[c]->dot});
    }
    auto writer = std::make_unique<CsvLogWriter>(path, std::move(header));
    // The writer becomes a member only once it runs, so after a failure active() is false and
    // sample() does nothing.
    if (!writer->start(error)) return false;
    m_writer = std::move(writer);
    m_startMs = startMs;
    m_errorTold = false;
    m_files.clear();
    m_rows = 0;
    m_lost = 0;
    return true;
}

void ScopeLog::sample(const ScopeRecording& rec, int64_t nowMs) {
    if (!m_writer) return;
    // The write index already points at the next slot; at 0 the newest sample is in the last one.
    const int newest = rec.writeIndex() == 0 ? scope::kRingSize - 1 : rec.writeIndex() - 1;
    csvlog::Row row;
    row.ms = nowMs - m_startMs;
    for (int c = 0; c < scope::kChannels; ++c) {
        const int column = m_column[size_t(c)];
        if (column < 0) continue;
        const uint16_t raw = rec.ring(c)[newest];
        // A register the drive has not answered yet is an empty field, not the marker's digits.
        row.values[size_t(column)] = raw == kNoValue ? csvlog::kMissing : int64_t(raw);
    }
    m_writer->push(row);
}

void ScopeLog::stop() {
    if (!m_writer) return;
    // Must come before the counts are read, as queued rows are still being written until it
    // returns.
    m_writer->stop();
    m_files = m_writer->files();
    m_rows = m_writer->writtenRows();
    m_lost = m_writer->lostRows();
    m_writer.reset();
}

QString ScopeLog::takeError() {
    if (!m_writer || m_errorTold) return {};
    QString e = m_writer->error();
    if (!e.isEmpty()) m_errorTold = true;
    return e;
}
