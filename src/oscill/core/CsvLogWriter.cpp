/*
 * Logs rows of samples to CSV files from a thread of its own, so the caller of push does not wait
 * for the disk. start opens the first part and launches run; push puts rows in a ring buffer; run
 * copies them out in batches and writeBatch writes them, opening a new part when the size limit
 * would be passed. m_mutex guards the ring, the serials, the flags, the error text and the file
 * list, while m_file and m_text belong to the writer thread once it runs. The csvlog functions
 * define the text format.
 */
#include "CsvLogWriter.h"

#include <QFileInfo>
#include <algorithm>
#include <chrono>

namespace csvlog {
namespace {
const QByteArray kEol("\r\n");

QString field(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')) return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// raw / 10^decimals with exactly that many decimals, by integer arithmetic (no rounding drift).
void appendFixed(QByteArray* out, int64_t raw, int decimals) {
    // Filled from the end backwards, since the digits come out lowest first. raw 5 with two
    // decimals gives 0.05: the loop emits 5 and 0, then comes the point, and the do-while adds at
    // least one digit before it. Twenty digits, a point and a sign fit in the 32 bytes.
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    const bool negative = raw < 0;
    uint64_t v = negative ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    for (int d = 0; d < decimals; ++d) {
        *--p = char('0' + v % 10);
        v /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) *--p = '-';
    out->append(p, end - p);
}
} // namespace

QByteArray headerText(const Header& header, int part) {
    QString text = QStringLiteral("Drive,") + field(header.drive) + QStringLiteral("\r\nStation,") +
                   QString::number(header.station) + QStringLiteral("\r\nStart,") +
                   header.start.toString(Qt::ISODateWithMs) + QStringLiteral("\r\nPart,") +
                   QString::number(part) + QStringLiteral("\r\nTime(ms)");
    for (const Column& c : header.columns)
        text += u',' + field(c.unit.isEmpty() ? c.name : c.name + u'(' + c.unit + u')');
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8() + kEol;
}

void appendRow(QByteArray* out, const Row& row, int columns, const std::vector<Column>& spec) {
    appendFixed(out, row.ms, 0);
    for (int c = 0; c < columns; ++c) {
        out->append(',');
        // A missing value leaves its field empty but keeps the comma, so the field count still
        // matches the column line when parse compares them.
        const int64_t v = row.values[size_t(c)];
        if (v != kMissing) appendFixed(out, v, std::clamp(spec[size_t(c)].decimals, 0, 9));
    }
    out->append(kEol);
}

QString partName(const QString& path, int part) {
    if (part <= 1) return path;
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    return fi.dir().filePath(fi.completeBaseName() + u'-' + QString::number(part) + suffix);
}

Parsed parse(const QByteArray& bytes) {
    Parsed p;
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    // A line without its end was cut by a kill: only what ends in a line break counts.
    const qsizetype lastEnd = body.lastIndexOf('\n');
    if (lastEnd < 0) return p;
    const QList<QByteArray> lines = body.left(lastEnd).split('\n');
    qsizetype i = 0;
    for (; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).remove(u'\r');
        if (line.startsWith(QStringLiteral("Time(ms)"))) {
            p.columns = line.split(u',');
            break;
        }
        p.header << line;
    }
    if (p.columns.isEmpty()) return p;
    for (++i; i < lines.size(); ++i) {
        QStringList fields = QString::fromLatin1(lines[i]).remove(u'\r').split(u',');
        if (fields.size() != p.columns.size()) return p; // not a line this writer wrote
        p.rows.push_back(std::move(fields));
    }
    p.ok = true;
    return p;
}
} // namespace csvlog

namespace {
// A row holds kMaxColumns values; the header names no column a row cannot fill.
csvlog::Header atMostMaxColumns(csvlog::Header header) {
    if (header.columns.size() > size_t(csvlog::kMaxColumns))
        header.columns.resize(size_t(csvlog::kMaxColumns));
    return header;
}
} // namespace

// The queue gets at least two slots: with one, half the queue would be 0 and the wait in run would
// never block. m_batch matches the queue's size so that a full ring fits in one copy.
CsvLogWriter::CsvLogWriter(const QString& path, csvlog::Header header, Options options)
    : m_path(path), m_header(atMostMaxColumns(std::move(header))), m_options(options),
      m_columnCount(int(std::min<size_t>(m_header.columns.size(), csvlog::kMaxColumns))),
      m_queue(size_t(std::max(2, options.queueRows))), m_batch(m_queue.size()) {}

CsvLogWriter::~CsvLogWriter() {
    stop();
}

// Must be called without m_mutex held, because it takes the lock itself to add the name. An
// existing part 1 is an error; for later parts a taken number is skipped, so the numbers can have
// gaps.
bool CsvLogWriter::openPart(QString* error) {
    // Never write over a file: a part name that exists is skipped.
    for (int tries = 0; tries < 1000; ++tries) {
        ++m_part;
        const QString name = csvlog::partName(m_path, m_part);
        if (QFile::exists(name)) {
            if (m_part == 1) {
                *error =
                    QFileInfo(name).fileName() + QStringLiteral(": the file exists; it is not written over");
                return false;
            }
            continue;
        }
        m_file.setFileName(name);
        // Unbuffered: each batch goes to the system in one write, with no second copy in QFile.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            *error = QFileInfo(name).fileName() + QStringLiteral(": ") + m_file.errorString();
            return false;
        }
        const QByteArray head = csvlog::headerText(m_header, m_part);
        if (m_file.write(head) != head.size() || !m_file.flush()) {
            *error = QFileInfo(name).fileName() + QStringLiteral(": ") + m_file.errorString();
            return false;
        }
        m_fileBytes = head.size();
        const std::lock_guard lock(m_mutex);
        m_files << name;
        return true;
    }
    *error = QStringLiteral("no free name for the next part of ") + QFileInfo(m_path).fileName();
    return false;
}

bool CsvLogWriter::start(QString* error) {
    if (running()) return true;
    QString why;
    // Opened in the caller's thread, so a failure to create the file is reported by start itself
    // and no thread is launched.
    if (!openPart(&why)) {
        if (error) *error = why;
        return false;
    }
    m_text.reserve(1 << 16);
    {
        const std::lock_guard lock(m_mutex);
        m_accepting = true;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

bool CsvLogWriter::push(const csvlog::Row& row) {
    std::unique_lock lock(m_mutex);
    if (m_count == m_queue.size() || !m_error.isEmpty() || !m_accepting) {
        lock.unlock();
        m_lost.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // Ring index: with 8 slots, head 6 and 3 rows waiting, the new row goes into slot 1.
    m_queue[(m_head + m_count) % m_queue.size()] = row;
    ++m_count;
    ++m_pushedSerial;
    // The writer wakes once a second on its own; a queue half full wakes it early.
    const bool wake = m_count == m_queue.size() / 2;
    lock.unlock();
    if (wake) m_wake.notify_one();
    return true;
}

void CsvLogWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, std::chrono::milliseconds(m_options.flushMs),
                        [this] { return m_stopping || m_syncWanted || m_count >= m_queue.size() / 2; });
        // The rows are copied under the lock and written without it, so push can be held up by
        // this copy but not by the file.
        const size_t n = m_count;
        for (size_t i = 0; i < n; ++i)
            m_batch[i] = m_queue[(m_head + i) % m_queue.size()];
        m_head = (m_head + n) % m_queue.size();
        m_count = 0;
        // Taken under the same lock as n, so it covers exactly the rows copied out so far.
        const uint64_t serial = m_pushedSerial;
        const bool stopping = m_stopping;
        const bool failed = !m_error.isEmpty();
        lock.unlock();
        bool ok = true;
        if (!failed)
            ok = writeBatch(n);
        else
            m_lost.fetch_add(int64_t(n), std::memory_order_relaxed);
        lock.lock();
        if (!ok && m_error.isEmpty()) m_error = m_file.fileName().isEmpty() ? m_path : m_file.errorString();
        // Advances after a failure as well; otherwise sync would wait for rows that are no longer
        // in the queue.
        m_writtenSerial = serial;
        m_syncWanted = false;
        m_done.notify_all();
        // stop ends the accepting of rows in the same locked step that sets m_stopping, so an
        // empty queue here is final.
        if (stopping && m_count == 0) break;
    }
    m_finished = true;
    m_done.notify_all();
    lock.unlock();
    m_file.close();
}

bool CsvLogWriter::writeBatch(size_t n) {
    m_text.resize(0); // keeps the buffer: a steady log allocates nothing per batch
    for (size_t i = 0; i < n; ++i) {
        const qsizetype before = m_text.size();
        csvlog::appendRow(&m_text, m_batch[i], m_columnCount, m_header.columns);
        // With a limit of 1000, 950 bytes in the file and 40 waiting in m_text, a 20-byte line
        // would reach 1010: the 40 bytes end this part and the line starts the next.
        if (m_fileBytes + m_text.size() > m_options.rotateBytes && m_fileBytes + before > 0) {
            // This line would pass the limit: what came before it ends the part.
            const QByteArray line = m_text.mid(before);
            m_text.truncate(before);
            if (m_file.write(m_text) != m_text.size() || !m_file.flush()) return false;
            m_file.close();
            QString why;
            if (!openPart(&why)) {
                const std::lock_guard lock(m_mutex);
                m_error = why;
                m_lost.fetch_add(int64_t(n - i), std::memory_order_relaxed);
                return false;
            }
            m_text = line;
        }
        m_written.fetch_add(1, std::memory_order_relaxed);
    }
    if (m_file.write(m_text) != m_text.size() || !m_file.flush()) {
        const std::lock_guard lock(m_mutex);
        m_error = QFileInfo(m_file.fileName()).fileName() + QStringLiteral(": ") + m_file.errorString();
        return false;
    }
    m_fileBytes += m_text.size();
    return true;
}

// Waits until the rows pushed so far have been handled, which includes being dropped after an
// error, so its return does not prove they were written. Calling it from the writer thread would
// make that thread wait for itself.
void CsvLogWriter::sync() {
    std::unique_lock lock(m_mutex);
    if (!m_accepting) return;
    const uint64_t target = m_pushedSerial;
    m_syncWanted = true;
    m_wake.notify_one();
    m_done.wait(lock, [&] { return m_writtenSerial >= target || m_finished; });
}

// Rows already queued are still written or counted as lost before join returns. The m_accepting
// check makes a later call, such as the destructor's, return early, since a thread can be joined
// only once.
void CsvLogWriter::stop() {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_accepting) return;
        m_accepting = false;
        m_stopping = true;
    }
    m_wake.notify_one();
    // Joined with the mutex released, because run needs it to finish.
    m_thread.join();
}

// Returns a copy made under the lock, since the writer thread may set the text meanwhile.
QString CsvLogWriter::error() const {
    const std::lock_guard lock(m_mutex);
    return m_error;
}

QStringList CsvLogWriter::files() const {
    const std::lock_guard lock(m_mutex);
    return m_files;
}
