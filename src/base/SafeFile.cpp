/*
 * Saves files by way of a temporary that takes the target's place in one rename, and reads files
 * through a descriptor that is examined before any content is taken. For a save, open, write and
 * commit run in that order; a step that fails records its reason and ends the save, after which
 * m_done turns later calls away. For reading, checkReadable and readBounded share openChecked, so
 * both put the same tests to the file that was opened. The remaining functions clear out left-over
 * temporaries and escape names for display.
 */
#include "SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// The folder's own entry is synced so that the rename survives a power cut.
void syncFolder(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

AtomicFile::AtomicFile(const QString& path) : m_path(path), m_file(path) {}

AtomicFile::~AtomicFile() {
    if (!m_done) cancel();
}

bool AtomicFile::fail(const QString& why) {
    // The first reason is kept, since a later failure is often just its consequence. The text was
    // taken before cancel(), which acts on the same QSaveFile.
    if (m_error.isEmpty()) m_error = why;
    cancel();
    return false;
}

bool AtomicFile::open(bool mkpath) {
    m_error.clear();
    // The result is not looked at: a folder that could not be made shows up as the failure of the
    // open below.
    if (mkpath) QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!m_file.open(QIODevice::WriteOnly)) return fail(m_file.errorString());
    return true;
}

bool AtomicFile::write(const QByteArray& bytes) {
    if (m_done || !m_file.isOpen()) return false;
    // QFile returns -1 on an error and otherwise the count taken; comparing with the full size
    // catches both.
    if (m_file.write(bytes) != bytes.size()) return fail(m_file.errorString());
    return true;
}

bool AtomicFile::commit() {
    // After a failed write the stored reason stays and the call just returns false; "not open" is
    // set where no reason exists yet.
    if (m_done || !m_file.isOpen()) return m_error.isEmpty() ? fail(QStringLiteral("not open")) : false;
    // The buffered tail is written here: a full disk shows up at this flush, not at write().
    if (!m_file.flush()) return fail(m_file.errorString());
    // Code that wrote through device() may not have checked its own writes; the error kept by the
    // file stops the save here.
    if (m_file.error() != QFileDevice::NoError) return fail(m_file.errorString());
    // The data must be on the disk before the rename: the other way round, a power cut could leave
    // the target's name on an incomplete file.
    if (::fsync(m_file.handle()) != 0) return fail(errnoText(errno));
    if (!m_file.commit()) {
        m_done = true;
        m_error = m_file.errorString();
        return false;
    }
    m_done = true;
    syncFolder(m_path);
    return true;
}

void AtomicFile::cancel() {
    if (m_done) return;
    m_done = true;
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // with writing cancelled this removes the temporary file
    }
}

bool saveFileAtomically(const QString& path, const QByteArray& bytes, QString* error, bool mkpath) {
    AtomicFile f(path);
    const bool ok = f.open(mkpath) && f.write(bytes) && f.commit();
    if (!ok && error) *error = f.error();
    return ok;
}

bool syncToDisk(QFileDevice& file, QString* error) {
    // fsync covers what the kernel already holds, so the bytes in Qt's buffer have to be flushed
    // first.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error) *error = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        if (error) *error = errnoText(errno);
        return false;
    }
    return true;
}

namespace {

bool failWith(ReadFailure* failure, ReadFailure::Kind kind, const QString& text) {
    if (failure) *failure = ReadFailure{kind, text};
    return false;
}

// Opens path without blocking (a FIFO would wait for a writer) and checks what it is. The
// descriptor is returned open on success.
int openChecked(const QString& path, qint64 maxBytes, ReadFailure* failure, qint64* size) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Copied at once, because the calls that build the message may change errno.
        const int e = errno;
        failWith(failure, e == ENOENT ? ReadFailure::Kind::Missing : ReadFailure::Kind::Unreadable,
                 errnoText(e));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        failWith(failure, ReadFailure::Kind::Unreadable, errnoText(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        failWith(failure, ReadFailure::Kind::NotRegular,
                 S_ISDIR(st.st_mode) ? QStringLiteral("a folder, not a file")
                                     : QStringLiteral("not a regular file (a pipe or a device)"));
        ::close(fd);
        return -1;
    }
    // The limit itself is allowed: with maxBytes 100, a file of 100 bytes passes and one of 101 is
    // refused.
    if (st.st_size > maxBytes) {
        failWith(failure, ReadFailure::Kind::TooLarge,
                 QStringLiteral("too large (%1 bytes, at most %2)").arg(qint64(st.st_size)).arg(maxBytes));
        ::close(fd);
        return -1;
    }
    *size = st.st_size;
    return fd;
}

} // namespace

bool checkReadable(const QString& path, qint64 maxBytes, ReadFailure* failure) {
    qint64 size = 0;
    const int fd = openChecked(path, maxBytes, failure, &size);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<QByteArray> readBounded(const QString& path, qint64 maxBytes, ReadFailure* failure) {
    qint64 size = 0;
    const int fd = openChecked(path, maxBytes, failure, &size);
    if (fd < 0) return std::nullopt;
    // Regular files never block; the flag only mattered while it might have been a FIFO.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray bytes;
    // The size found at opening serves as an allocation hint; the loop below reads on until the
    // end of the file.
    bytes.reserve(size);
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before any byte arrived, so asking again loses
            // nothing.
            if (errno == EINTR) continue;
            failWith(failure, ReadFailure::Kind::Unreadable, errnoText(errno));
            ::close(fd);
            return std::nullopt;
        }
        // The file may grow while it is read: the limit holds for what is read, too.
        if (bytes.size() + n > maxBytes) {
            // No partial content is returned: with maxBytes 100000, 65536 bytes held and 34465
            // more read make 100001, and all of it is dropped.
            failWith(failure, ReadFailure::Kind::TooLarge,
                     QStringLiteral("too large (at most %1 bytes)").arg(maxBytes));
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(chunk, n);
    }
    ::close(fd);
    return bytes;
}

QStringList removeStaleTemporaries(const QString& folder, const QStringList& patterns, int minAgeSeconds) {
    QStringList removed;
    static const QRegularExpression temporary(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    // A younger file may belong to a save still running elsewhere. With 600 seconds, one changed
    // 599 seconds ago stays and one changed 601 seconds ago may go.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAgeSeconds);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch m = temporary.match(entry.fileName());
        if (!m.hasMatch() || entry.lastModified().toUTC() > before) continue;
        const QString target = m.captured(1);
        // The ending alone proves nothing: "notes.backup" also fits the expression, with the
        // target "notes". The part before the ending must therefore match a pattern of the caller.
        const bool ours = std::any_of(patterns.begin(), patterns.end(),
                                      [&target](const QString& p) { return QDir::match(p, target); });
        if (ours && QFile::remove(entry.absoluteFilePath())) removed << entry.fileName();
    }
    return removed;
}

QString shownFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        // The code is padded to two hexadecimal digits: an escape character (27) becomes \x1b and
        // a tab \x09.
        if (c.category() == QChar::Other_Control || c == QChar(0x7F))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}
