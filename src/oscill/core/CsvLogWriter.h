#pragma once
// Logging samples to CSV for hours. The producer (the oscilloscope on the UI thread, drivectl's
// poll loop) hands rows of numbers to a bounded queue and never waits for the disk; a writer
// thread formats them, appends them to the file and flushes at least once a second, so a killed
// process loses at most the last second. A file that reaches the size limit is closed and the
// log goes on in the next part ("log.csv", "log-2.csv", …), each with the header.
//
// File: UTF-8 with byte-order mark, lines ended by CR LF:
//   Drive,<name>
//   Station,<number>
//   Start,<ISO 8601 wall-clock time of the first row>
//   Part,<1, 2, …>
//   Time(ms),<name>(<unit>),…
//   <ms since start>,<value with the column's decimals>,…
// A value that was not read is an empty field. Files are created new, never written over.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace csvlog {
constexpr int kMaxColumns = 16;
constexpr int64_t kMissing = std::numeric_limits<int64_t>::min();
constexpr int kHeaderLines = 5;

struct Column {
    QString name;
    QString unit;
    int decimals = 0; // the value is written as raw / 10^decimals
};

struct Header {
    QString drive;
    int station = 0;
    QDateTime start;
    std::vector<Column> columns;
};

struct Row {
    int64_t ms = 0; // since the start
    std::array<int64_t, kMaxColumns> values{};
};

QByteArray headerText(const Header& header, int part);
// Appends one line; raw values are written with their column's decimals.
void appendRow(QByteArray* out, const Row& row, int columns, const std::vector<Column>& spec);
// The file name of a part: part 1 is path itself, part n "<base>-n.<suffix>".
QString partName(const QString& path, int part);

// A log file read back up to its last complete line (a line cut by a kill is left out).
struct Parsed {
    QStringList header;            // the lines before the column names
    QStringList columns;           // "Time(ms)", "<name>(<unit>)", …
    std::vector<QStringList> rows; // fields of each complete data line
    bool ok = false;
};
Parsed parse(const QByteArray& bytes);
} // namespace csvlog

class CsvLogWriter {
public:
    struct Options {
        qint64 rotateBytes = 100LL * 1024 * 1024;
        int flushMs = 1000;
        int queueRows = 4096; // about 80 s at 50 rows per second
    };

    CsvLogWriter(const QString& path, csvlog::Header header, Options options);
    explicit CsvLogWriter(const QString& path, csvlog::Header header)
        : CsvLogWriter(path, std::move(header), Options{}) {}
    ~CsvLogWriter();
    CsvLogWriter(const CsvLogWriter&) = delete;
    CsvLogWriter& operator=(const CsvLogWriter&) = delete;

    // Creates the first file (refused when it exists) and starts the writer thread.
    bool start(QString* error);
    // Producer side: copies the row into the queue; never blocks on the disk and never
    // allocates. False when the queue is full or the log has failed: the row is counted lost.
    bool push(const csvlog::Row& row);
    // Writes what is queued, flushes and ends the thread.
    void stop();
    // Waits until every row pushed so far is written and flushed.
    void sync();

    bool running() const {
        const std::lock_guard lock(m_mutex);
        return m_accepting;
    }
    int64_t lostRows() const { return m_lost.load(); }
    int64_t writtenRows() const { return m_written.load(); }
    // The first write failure, empty while all is well.
    QString error() const;
    // Every file written so far, in order.
    QStringList files() const;

private:
    void run();
    bool openPart(QString* error);
    bool writeBatch(size_t n);

    const QString m_path;
    const csvlog::Header m_header;
    const Options m_options;
    const int m_columnCount;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<csvlog::Row> m_queue; // ring of m_options.queueRows
    size_t m_head = 0;
    size_t m_count = 0;
    uint64_t m_pushedSerial = 0;  // rows accepted so far
    uint64_t m_writtenSerial = 0; // rows written and flushed so far
    bool m_accepting = false;     // started and not stopped
    bool m_stopping = false;
    bool m_finished = false; // the writer thread has ended
    bool m_syncWanted = false;
    QString m_error;
    QStringList m_files;

    // Writer thread only (and start() before the thread runs).
    QFile m_file;
    qint64 m_fileBytes = 0;
    int m_part = 0;
    std::vector<csvlog::Row> m_batch;
    QByteArray m_text;

    std::atomic<int64_t> m_lost{0};
    std::atomic<int64_t> m_written{0};
    std::thread m_thread;
};
