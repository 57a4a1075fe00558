/*
 * Runs drivesim as a child process for one test and builds a small SQLite parameter database. The
 * constructor blocks until the child has printed its first line, which becomes path_, or puts the
 * reason for a failed start into error_. stop() and interrupt() end the child by signal and report
 * its exit code, and the destructor kills a child that is still running.
 */
#include "DrivesimProcess.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>

DrivesimProcess::DrivesimProcess(const QStringList& args) {
    proc_.start(QStringLiteral(DRIVESIM_PATH), args);
    if (!proc_.waitForStarted(5000)) {
        error_ = proc_.errorString();
        return;
    }
    QByteArray out;
    // The line may arrive in pieces, so output is gathered until a newline. Each wait gets a fresh
    // 5 seconds, and the loop ends early when the child exits or stays silent.
    while (!out.contains('\n') && proc_.waitForReadyRead(5000))
        out += proc_.readAllStandardOutput();
    if (!out.contains('\n')) {
        error_ = QStringLiteral("no path printed: ") + QString::fromLocal8Bit(proc_.readAllStandardError());
        return;
    }
    path_ = QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
}

DrivesimProcess::~DrivesimProcess() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
}

int DrivesimProcess::stop() {
    // A child that has already exited by itself gives -1 too, even if its own code was 0.
    if (proc_.state() == QProcess::NotRunning) return -1;
    proc_.terminate();
    if (!proc_.waitForFinished(5000)) return -1;
    err_ += proc_.readAllStandardError();
    return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
}

int DrivesimProcess::interrupt() {
    if (proc_.state() == QProcess::NotRunning) return -1;
    ::kill(static_cast<pid_t>(proc_.processId()), SIGINT);
    if (!proc_.waitForFinished(5000)) return -1;
    err_ += proc_.readAllStandardError();
    return proc_.exitStatus() == QProcess::NormalExit ? proc_.exitCode() : -1;
}

QString DrivesimProcess::stderrText() {
    // Reading empties the process's buffer, so the text is appended to err_ and a later call still
    // returns all of it.
    err_ += proc_.readAllStandardError();
    return QString::fromLocal8Bit(err_);
}

QString writeTestDatabase(const QString& dir) {
    QString path = QDir(dir).filePath(QStringLiteral("InverterD.jpg"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integration"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral(
            "CREATE TABLE TB20 (FunctNo TEXT, ID INTEGER, Name TEXT, Default1 INTEGER, "
            "MaxValue TEXT, MinValue TEXT, DotPosition INTEGER, DetailDesc TEXT, DevType TEXT, "
            "Unit TEXT, WriteProperty INTEGER)"));
        q.prepare(
            QStringLiteral("INSERT INTO TB20 (FunctNo, ID, Name, Default1, MaxValue, MinValue, DotPosition, "
                           "WriteProperty, DevType) VALUES (?,?,?,?,?,?,?,?,?)"));
        // Values bind by position, in the order of the column list above. 70000 exceeds 65535, so
        // it does not fit one 16-bit register.
        for (const QVariant& v :
             {QVariant("P3.00"), QVariant(0xF300), QVariant("计数"), QVariant(70000), QVariant("200000"),
              QVariant("0"), QVariant(50), QVariant(0), QVariant("TB20")})
            q.addBindValue(v);
        q.exec();
        db.close();
    }
    // The inner block has destroyed db and q by now; Qt requires that no connection object or
    // query is left when a connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("integration"));
    return path;
}
