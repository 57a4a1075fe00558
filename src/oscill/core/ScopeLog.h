#pragma once
// "Log to file" of the oscilloscope: while recording, every sample of the channels that have a
// record is appended to a CSV log (CsvLogWriter: a writer thread, bounded memory, flushed every
// second, parts of at most 100 MB), in the channels' units with their decimals. The ring keeps
// minutes; the log keeps hours.

#include "ChannelList.h"
#include "CsvLogWriter.h"
#include "ScopeRecording.h"

#include <array>
#include <memory>

class ScopeLog {
public:
    // Starts a log at path for the channels given (nullptr: the channel has no record and no
    // column). startMs: the recording's start on the clock later passed to sample().
    bool start(const QString& path, const QString& drive, int station,
               const std::array<const ChannelRecord*, scope::kChannels>& channels, int64_t startMs,
               QString* error);
    // Appends the recording's newest sample. Never waits for the disk.
    void sample(const ScopeRecording& rec, int64_t nowMs);
    // Writes what is queued and closes the file. Nothing when no log runs.
    void stop();
    bool active() const { return m_writer != nullptr; }
    // A write failure, returned once (empty otherwise).
    QString takeError();
    // The files written by the last log, its rows and the rows it lost.
    QStringList files() const { return m_files; }
    int64_t rows() const { return m_rows; }
    int64_t lost() const { return m_lost; }

private:
    std::unique_ptr<CsvLogWriter> m_writer;
    std::array<int, scope::kChannels> m_column{}; // channel → its column, -1 without one
    int64_t m_startMs = 0;
    bool m_errorTold = false;
    QStringList m_files;
    int64_t m_rows = 0;
    int64_t m_lost = 0;
};
