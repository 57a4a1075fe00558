#pragma once
// A drivesim process on its own pseudo-terminal, for the integration tests.

#include <QProcess>
#include <QString>
#include <QStringList>

class DrivesimProcess {
public:
    // Starts drivesim with the arguments and waits for the pty path on its first line.
    explicit DrivesimProcess(const QStringList& args);
    ~DrivesimProcess();

    bool ok() const { return !path_.isEmpty(); }
    const QString& path() const { return path_; }
    QString errorText() const { return error_; }
    // Sends SIGTERM and returns the exit code (-1 when it did not end cleanly).
    int stop();
    // The same with SIGINT (Ctrl+C).
    int interrupt();
    QString stderrText();

private:
    QProcess proc_;
    QString path_;
    QString error_;
    QByteArray err_;
};

// A small parameter database with a 32-bit parameter, written into dir.
QString writeTestDatabase(const QString& dir);
