/*
 * Decides which folder the program runs in and, in the per-user case, fills it from the shipped
 * tree. chooseProgramFolder() stops at the first rule that applies, and only its last branch
 * writes to the disk, through mkpath() and seedMissingFiles(). Failures come back as text beside a
 * path that is still set, so a caller has to look at both.
 */
#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString shippedDataDir(const QString& executableDir) {
    return QDir::cleanPath(executableDir + QStringLiteral("/../share/drivedesk"));
}

QString userProgramDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/DriveDesk");
}

QString whyNoFolder(const QString& path) {
    // Walk up to the part of the path that exists: it is either not a folder or not writable.
    QFileInfo fi(QDir::cleanPath(QDir(path).absolutePath()));
    // For /a/b/c with only /a present, fi moves to /a/b and then stops at /a, the entry the
    // messages below judge. The root test and the comparison with the parent end the walk where
    // there is nothing higher.
    while (!fi.exists() && !fi.isRoot() && fi.absolutePath() != fi.absoluteFilePath())
        fi = QFileInfo(fi.absolutePath());
    if (!fi.exists()) return QStringLiteral("Cannot create the folder %1").arg(path);
    if (!fi.isDir())
        return QStringLiteral("Cannot create the folder %1: %2 is a file, not a folder")
            .arg(path, fi.absoluteFilePath());
    // The whole path is there and is a folder, so its creation is not what failed and the text
    // says "use".
    if (fi.absoluteFilePath() == QDir::cleanPath(QDir(path).absolutePath()))
        return QStringLiteral("Cannot use the folder %1").arg(path);
    if (!fi.isWritable())
        return QStringLiteral("Cannot create the folder %1: no permission to write in %2")
            .arg(path, fi.absoluteFilePath());
    return QStringLiteral("Cannot create the folder %1").arg(path);
}

QStringList seedMissingFiles(const QString& from, const QString& to, QString* problem) {
    QStringList copied;
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = source.relativeFilePath(file);
        const QString target = QDir(to).filePath(relative);
        if (QFileInfo::exists(target)) continue;
        if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            // Only the first failure is kept; the loop goes on, so one bad file does not hold back
            // the others.
            if (problem && problem->isEmpty()) *problem = whyNoFolder(QFileInfo(target).absolutePath());
            continue;
        }
        const QString part = target + QStringLiteral(".part");
        // QFile::copy() refuses an existing destination, so a leftover from an interrupted start
        // would block this file on every later start.
        QFile::remove(part);
        if (!QFile::copy(file, part) || !QFile::rename(part, target)) {
            QFile::remove(part);
            if (problem && problem->isEmpty())
                *problem = QStringLiteral("Cannot copy %1 to %2").arg(file, target);
            continue;
        }
        // Shipped files are read-only in the package; the user's copies must be writable.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
        copied << relative;
    }
    return copied;
}

ProgramFolderChoice chooseProgramFolder(const QString& dirOption, const QString& executableDir,
                                        const QString& shippedDir, const QString& userDir) {
    ProgramFolderChoice choice;
    // An explicit folder is taken without a check that it exists, and nothing is copied into it.
    if (!dirOption.isEmpty()) {
        choice.path = QDir(dirOption).absolutePath();
        return choice;
    }
    if (QFileInfo(QDir(executableDir).filePath(QStringLiteral("Lst"))).isDir()) {
        choice.path = QDir(executableDir).absolutePath();
        return choice;
    }
    choice.path = QDir(userDir).absolutePath();
    if (!QDir().mkpath(choice.path)) {
        choice.problem = whyNoFolder(choice.path);
        return choice;
    }
    // Without this test a missing source would give the iterator no files, and the result would
    // look like a success with nothing to copy.
    if (!QFileInfo(QDir(shippedDir).filePath(QStringLiteral("Lst"))).isDir()) {
        choice.problem = QStringLiteral("The shipped files were not found in %1").arg(shippedDir);
        return choice;
    }
    choice.copied = seedMissingFiles(shippedDir, choice.path, &choice.problem);
    return choice;
}
