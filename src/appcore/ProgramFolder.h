#pragma once
// Which folder the program works in. A build tree or a copied folder carries its data in Lst/
// beside the executable and keeps working there. An installed program's folder is read-only and
// shared by every user, so each user gets their own folder, seeded once from the shipped files.

#include <QString>
#include <QStringList>

struct ProgramFolderChoice {
    QString path;       // the program folder to run in
    QStringList copied; // shipped files copied into it on this start (relative paths)
    QString problem;    // non-empty when the per-user folder could not be prepared fully
};

// The folder an installed program's shipped files live in: <prefix>/share/drivedesk beside
// <prefix>/bin.
QString shippedDataDir(const QString& executableDir);

// The per-user program folder of an installed program: <data home>/DriveDesk
// (~/.local/share/DriveDesk), the same for drivedesk and drivectl.
QString userProgramDir();

// dirOption: the --dir value (empty when not given). userDir: the per-user data folder
// (userProgramDir()). The rule, in order: --dir; the executable's folder
// when it holds Lst/; otherwise userDir, seeded from shippedDir.
ProgramFolderChoice chooseProgramFolder(const QString& dirOption, const QString& executableDir,
                                        const QString& shippedDir, const QString& userDir);

// Why a folder could not be created, naming the part of the path that stops it (a file in the
// way, a folder without write permission).
QString whyNoFolder(const QString& path);

// Copies every file below `from` into `to` that `to` does not have yet; the user's files are never
// overwritten. Each file is copied under a temporary name and renamed, so an interrupted first
// start never leaves a half-copied file that a later start would take as the user's own.
// Returns the relative paths copied; `problem` receives the first failure.
QStringList seedMissingFiles(const QString& from, const QString& to, QString* problem);
