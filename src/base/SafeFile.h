#pragma once
// Files are replaced whole or not at all, and read only when they are what they claim to be.
//
// Writing: every file the program writes goes through AtomicFile — a temporary file beside the
// target (QSaveFile's "name.XXXXXX"), written, flushed and checked, forced to the disk (fsync),
// then renamed over the target and the folder synced. A full disk, a quota or an I/O error at any
// step keeps the old file, removes the temporary one and says why; nothing reports success that
// is not on the disk. A kill mid-save leaves at worst a temporary file, which
// removeStaleTemporaries clears at the next start.
//
// Reading: readBounded reads a whole regular file of at most a limit that fits its format. A FIFO
// (which would block for ever), a device, a directory or a longer file (a sparse 40 GB file would
// exhaust memory) is refused with a message before anything is allocated.

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile(); // an uncommitted file is cancelled: the target stays as it was

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file (and the target's folder when mkpath). False with error() set.
    bool open(bool mkpath = false);
    // For writers that need a device (a zip archive, a PDF writer, a text stream).
    QIODevice* device() { return &m_file; }
    // Appends bytes; false (error() set) when they were not all taken. Later writes are ignored.
    bool write(const QByteArray& bytes);
    // Flush, check, fsync, rename, sync the folder. False with error() set; the old file is then
    // intact and the temporary one removed.
    bool commit();
    void cancel();
    // Why the last step failed ("No space left on device"), empty when none did.
    QString error() const { return m_error; }
    QString path() const { return m_path; }

private:
    bool fail(const QString& why);
    QString m_path;
    QSaveFile m_file;
    QString m_error;
    bool m_done = false;
};

// Writes bytes to path atomically (AtomicFile); false with *error set. The folder is created
// when mkpath is set.
bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                        bool mkpath = false);

// Forces what was written to an open file (a journal, a log appended to) to the disk: flush,
// then fsync. False with *error set.
bool syncToDisk(QFileDevice& file, QString* error = nullptr);

// Limits that fit the program's own formats.
namespace readlimit {
// Settings file, device list, labels, channels: kilobytes as the program writes them; the limit
// leaves room for hand-made files (50,000 labels, names of millions of characters kept whole).
constexpr qint64 kSettings = 32LL * 1024 * 1024;
constexpr qint64 kTextFile = 16LL * 1024 * 1024;                // parameter text files, help texts
constexpr qint64 kAnySize = std::numeric_limits<qint64>::max(); // the format bounds it (a header)
} // namespace readlimit

struct ReadFailure {
    enum class Kind { Missing, NotRegular, TooLarge, Unreadable } kind = Kind::Unreadable;
    QString text; // the reason, for a message that names the file
};

// The whole content of a regular file of at most maxBytes, or why not.
std::optional<QByteArray> readBounded(const QString& path, qint64 maxBytes, ReadFailure* failure = nullptr);
// A regular file (not a FIFO, device or directory) of at most maxBytes: may be handed to a reader
// that opens it itself. False with *failure set.
bool checkReadable(const QString& path, qint64 maxBytes, ReadFailure* failure = nullptr);

// Removes the temporary files an earlier, killed save left in folder: "name.XXXXXX" of a file
// name matching one of the patterns (wildcards, e.g. "*.dll"), at least minAgeSeconds old.
// Returns the names removed.
QStringList removeStaleTemporaries(const QString& folder, const QStringList& patterns,
                                   int minAgeSeconds = 600);

// A file name as it may be shown (terminal, message): control characters escaped.
QString shownFileName(const QString& name);
