// drivesim: a bus of simulated drives speaking Modbus RTU on a pseudo-terminal or serial device.

#include "LineServer.h"
#include "ModbusTcpServer.h"
#include "SimEngine.h"
#include "SimParams.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Read end and write end of the pipe that brings a signal into the event loop. It is global
// because a signal handler is given no context of its own.
int gSignalPipe[2] = {-1, -1};

// A handler may call only async-signal-safe functions. write is one and QCoreApplication::quit is
// not, so one byte goes into the pipe and the notifier in quitOnSignals does the rest.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &c, 1);
}

// Ends the program with code 2, both for bad usage and for a port or file that cannot be opened.
// It does not return, so callers go on as if their value had passed the check.
[[noreturn]] void fail(const QString& text) {
    std::fprintf(stderr, "drivesim: %s\n", qPrintable(text));
    std::exit(2);
}

// An option that is not given counts as 0; a given one must be a number from 0 to 1, both ends
// included.
double fraction(const QCommandLineParser& p, const QString& name) {
    if (!p.isSet(name)) return 0;
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    if (!ok || v < 0 || v > 1) fail(QStringLiteral("--%1 needs a fraction from 0 to 1").arg(name));
    return v;
}

// An option that is not given yields def, which is not checked against lo and hi. A given value
// must lie between them, both ends included.
int number(const QCommandLineParser& p, const QString& name, int def, int lo, int hi) {
    if (!p.isSet(name)) return def;
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    if (!ok || v < lo || v > hi)
        fail(QStringLiteral("--%1 needs a number from %2 to %3").arg(name).arg(lo).arg(hi));
    return v;
}

// "STATION:VALUE" with a station from 1 to 247.
std::pair<int, QString> stationPair(const QString& text, const char* option) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool ok = false;
    // With no colon, or one at the very start, ok stays false, so "5" and ":5" are both refused.
    const int st = colon > 0 ? text.left(colon).toInt(&ok) : 0;
    if (!ok || st < 1 || st > 247 || colon + 1 >= text.size())
        fail(
            QStringLiteral("--%1 %2: expected STATION:VALUE with a station from 1 to 247").arg(option, text));
    // Only the first colon splits the text: 2:KR31E gives station 2 and KR31E, and any later colon
    // stays in the value.
    return {st, text.mid(colon + 1)};
}

// The line's framing and timing from --baud, --parity, --stop-bits, --emulate-line, --turnaround.
SimLineConfig lineOptions(const QCommandLineParser& p) {
    SimLineConfig line;
    line.baud = number(p, "baud", 9600, 300, 4000000);
    const QString parity = p.value("parity").toLower();
    // An option that is not given reads as empty text and so means no parity.
    if (parity.isEmpty() || parity == "none" || parity == "n")
        line.parity = SimParity::None;
    else if (parity == "even" || parity == "e")
        line.parity = SimParity::Even;
    else if (parity == "odd" || parity == "o")
        line.parity = SimParity::Odd;
    else
        fail(QStringLiteral("--parity must be none, even or odd"));
    line.stopBits = number(p, "stop-bits", 1, 1, 2);
    line.emulateLine = p.isSet("emulate-line");
    // Given in milliseconds, kept in microseconds: 5 becomes 5000.
    line.turnaroundUs = number(p, "turnaround", 0, 0, 10000) * 1000;
    // A pty delivers a request in one piece, but the host may be busy: without line emulation a
    // pause must be clearly longer than the silent interval before a request counts as split.
    if (!line.emulateLine) line.frameGapUs = static_cast<int>(std::max<int64_t>(line.silentUs(), 10000));
    return line;
}

// Collects the fault injection settings; times are given in milliseconds and kept in microseconds.
SimFaultConfig faultOptions(const QCommandLineParser& p) {
    SimFaultConfig faults;
    faults.drop = fraction(p, "drop");
    faults.corrupt = fraction(p, "corrupt");
    faults.noise = fraction(p, "noise");
    faults.split = p.isSet("split");
    faults.delayUs = number(p, "delay", 0, 0, 60000) * 1000;
    // A copy 0 ms after the first is a valid request, so a missing option is not turned into 0 but
    // leaves the default of SimFaultConfig.
    if (p.isSet(QStringLiteral("duplicate"))) faults.duplicateUs = number(p, "duplicate", 0, 0, 60000) * 1000;
    return faults;
}

// The parameter database: --db, or the one beside the program; empty when there is none.
QString databasePath(const QCommandLineParser& p) {
    QString db = p.value("db");
    if (db.isEmpty()) {
        // Beside the program (build tree), else where an installed program keeps its shipped files.
        const QDir exe(QCoreApplication::applicationDirPath());
        // The first candidate that exists wins, so a database beside the program hides the
        // installed one.
        for (const QString& candidate :
             {exe.filePath("Lst/InverterD.jpg"), exe.filePath("../share/drivedesk/Lst/InverterD.jpg")}) {
            if (QFileInfo::exists(candidate)) {
                // Folds the ".." of the second candidate: /usr/bin/../share becomes /usr/share.
                db = QDir::cleanPath(candidate);
                break;
            }
        }
    } else if (!QFileInfo::exists(db)) {
        // Only a path the user gave has to exist. When neither default is found, db stays empty
        // and addDrives passes on an empty parameter map.
        fail(QStringLiteral("--db %1: no such file").arg(db));
    }
    return db;
}

// Puts one drive on the bus for each --drive. The acceleration and --commissioned apply to all of
// them alike.
void addDrives(const QCommandLineParser& p, SimEngine& engine, const QString& db) {
    QStringList drives = p.values("drive");
    if (drives.isEmpty()) drives << QStringLiteral("1:TB20");
    const double accel = p.isSet("accel") ? p.value("accel").toDouble() : 0;
    if (accel < 0 || accel > 10000) fail(QStringLiteral("--accel needs a rate from 0 to 10000 Hz/s"));
    for (const QString& d : drives) {
        const auto [st, type] = stationPair(d, "drive");
        // drive() gives null for a station that is still free, so anything else means an earlier
        // --drive took it.
        if (engine.drive(static_cast<uint8_t>(st))) fail(QStringLiteral("station %1 is given twice").arg(st));
        QString err;
        SimParamMap params = db.isEmpty() ? SimParamMap{} : loadSimParams(db, type.trimmed(), &err);
        // A database error is only a warning: the drive is still added, with whatever
        // loadSimParams returned.
        if (!err.isEmpty()) std::fprintf(stderr, "drivesim: database: %s\n", qPrintable(err));
        SimDrive& drive = engine.addDrive(static_cast<uint8_t>(st), type.trimmed(), std::move(params));
        drive.setAcceleration(accel);
        if (p.isSet("commissioned")) drive.commissionForCommunication();
    }
}

// A repeatable "--option STATION:WORD" that sets a word (0 to 65535) on a drive already on the
// bus; refusal ends the message when the station or the word is wrong.
void applyStationWords(const QCommandLineParser& p, SimEngine& engine, const char* option,
                       const char* refusal, void (SimDrive::*apply)(uint16_t)) {
    for (const QString& f : p.values(option)) {
        const auto [st, value] = stationPair(f, option);
        bool ok = false;
        const uint word = value.toUInt(&ok);
        SimDrive* drive = engine.drive(static_cast<uint8_t>(st));
        // The range is tested before the cast below, which would otherwise turn 65537 into 1. A
        // null drive means that no --drive named this station.
        if (!ok || word > 65535 || !drive)
            fail(QStringLiteral("--%1 %2: %3").arg(option, f, QString::fromLatin1(refusal)));
        (drive->*apply)(static_cast<uint16_t>(word));
    }
}

// --log: every event of the bus, one time-stamped line each, to the file or to standard error.
void openTrafficLog(const QCommandLineParser& p, SimEngine& engine, QFile& logFile) {
    if (!p.isSet("log")) return;
    const QString path = p.value("log");
    // A traffic log is a stream that grows while the bus runs, so it is appended, not replaced.
    if (path == "-") {
        // Wraps the C stream that is already open, so that the callback below writes to a QFile in
        // both cases.
        if (!logFile.open(stderr, QIODevice::WriteOnly)) fail(QStringLiteral("--log -: cannot write"));
    } else {
        logFile.setFileName(path);
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            fail(QStringLiteral("--log %1: %2").arg(path, logFile.errorString()));
    }
    // The callback keeps a reference to logFile, which must stay open for as long as the bus runs;
    // main holds it until exec has returned.
    engine.onTraffic = [&logFile](int64_t, const QString& text) {
        // The stamp is the computer's local time of day, not the number the engine passes.
        const QByteArray l = (QDateTime::currentDateTime().toString("hh:mm:ss.zzz ") + text + '\n').toUtf8();
        logFile.write(l);
        // Flushed after each line, so that the log can be followed live and keeps its lines if the
        // program is killed.
        logFile.flush();
    };
}

// --listen, --listen-mbtcp: "PORT" (loopback only) or "HOST:PORT"; an IPv6 host in brackets.
std::pair<QString, quint16> listenAddress(const QString& text, const char* option) {
    // The last colon is the one before the port, since an IPv6 host has colons of its own:
    // [::1]:1502 gives host ::1 and port 1502.
    const qsizetype colon = text.lastIndexOf(u':');
    QString host = colon < 0 ? QStringLiteral("127.0.0.1") : text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    bool ok = false;
    // Without a colon the index is -1 and mid(0) is the whole text, so 4001 means port 4001 on
    // 127.0.0.1.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    // ":1502" is refused for its empty host. Port 0 passes, as it asks for any free port.
    if (!ok || port > 65535 || host.isEmpty())
        fail(QStringLiteral("--%1 %2: give PORT or HOST:PORT").arg(QLatin1String(option), text));
    return {host, static_cast<quint16>(port)};
}

// SIGINT and SIGTERM end the event loop through a pipe, so that the statistics are still printed.
void quitOnSignals(QCoreApplication& app) {
    // The pipe and its notifier come before the handlers are installed, so that a signal cannot
    // make onSignal write to descriptor -1.
    if (::pipe(gSignalPipe) != 0) fail(QStringLiteral("pipe failed"));
    // The application is the parent and deletes the notifier.
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        // The byte has to be taken out, or the pipe would stay readable and the notifier would
        // fire again.
        [[maybe_unused]] const auto n = ::read(gSignalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    // Zeroed, so SA_RESTART is not set: a signal can end a read or write with EINTR, which
    // LineServer answers by trying again.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

} // namespace

// Sets up the bus from the options, opens one line for it and runs the event loop until a signal
// ends it. The order matters: the options are checked before the engine is built from them, drives
// exist before passwords and faults are given to them, and the address is printed only once the
// line is open, so that whoever reads it can connect at once.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drivesim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DD_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A bus of simulated drives speaking Modbus RTU (functions 01-06, 15, 16).\n"
        "Without --port it creates a pseudo-terminal and prints the path to open on its first line."));
    p.addHelpOption();
    p.addVersionOption();
    // An entry with a value name at the end takes a value; --emulate-line, --split and
    // --commissioned have none and are plain switches.
    p.addOptions({
        {"port", "Attach to this serial device (or one end of a pty pair) instead of creating a pty.",
         "PATH"},
        {"listen",
         "Serve the bus over TCP as a serial gateway does (RTU frames over TCP) instead of a pty: "
         "PORT listens on the loopback address only, HOST:PORT on that address (0: any free port). "
         "The first line printed is the address to open, e.g. tcp:127.0.0.1:4001.",
         "[HOST:]PORT"},
        {"listen-mbtcp",
         "Serve the bus as a Modbus TCP server (MBAP framing, unit id = station), several clients at "
         "once: PORT listens on the loopback address only, HOST:PORT on that address (0: any free "
         "port). The first line printed is the address to open, e.g. mbtcp:127.0.0.1:1502.",
         "[HOST:]PORT"},
        {"drive",
         "Put a drive of this type at this station (repeatable), e.g. 1:TB20, 2:KR31E, 3:AC60E. "
         "Default: one TB20 at station 1.",
         "STATION:TYPE"},
        {"db", "Parameter database (default: Lst/InverterD.jpg beside the program, or the installed one).",
         "PATH"},
        {"baud", "Baud rate of the line (default 9600).", "N"},
        {"parity", "Parity: none, even or odd (default none).", "P"},
        {"stop-bits", "Stop bits: 1 or 2 (default 1).", "N"},
        {"emulate-line", "Delay replies by the wire time of request and reply at the baud rate and framing."},
        {"turnaround", "Delay between the end of a request and the reply, in ms (default 0).", "MS"},
        {"drop", "Fraction of replies not sent (0 to 1).", "P"},
        {"corrupt", "Fraction of replies sent with a wrong CRC (0 to 1).", "P"},
        {"split", "Send replies in random chunks."},
        {"delay", "Extra delay before every reply, in ms (later than the master's time-out: late replies).",
         "MS"},
        {"duplicate", "Send every reply twice, the copy this many ms after the first.", "MS"},
        {"noise", "Fraction of replies preceded by random noise bytes (0 to 1).", "P"},
        {"fault", "Give the drive at this station a fault with this code at start (repeatable).",
         "STATION:CODE"},
        {"password",
         "User password (PP.00) the drive at this station asks for before restoring factory "
         "defaults (repeatable; default none).",
         "STATION:N"},
        {"commissioned", "Set every drive to take commands and set-points from the link."},
        {"accel", "Ramp rate in Hz per second (default: the drive's acceleration time).", "HZ"},
        {"seed", "Seed of the fault injection's random numbers.", "N"},
        {"log", "Write a traffic log to this file ('-' for standard error).", "PATH"},
    });
    // An unknown option or a missing value is bad usage (2) like every other refusal here;
    // process() would end with 1. process() then answers --help and --version.
    if (!p.parse(QCoreApplication::arguments())) fail(p.errorText());
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));

    const SimLineConfig line = lineOptions(p);
    const SimFaultConfig faults = faultOptions(p);
    // The default is a fixed number rather than the time, so that runs without --seed all start
    // from the same seed.
    const uint32_t seed = static_cast<uint32_t>(number(p, "seed", 20261215, 0, 2147483647));
    SimEngine engine(line, faults, seed);
    // This comes before the two calls below, which refuse a station that is not on the bus yet.
    addDrives(p, engine, databasePath(p));
    applyStationWords(p, engine, "password", "no such station or not a number from 0 to 65535",
                      &SimDrive::setPassword);
    applyStationWords(p, engine, "fault", "no such station or not a fault code", &SimDrive::raiseFault);

    QFile logFile;
    openTrafficLog(p, engine, logFile);

    // Both servers refer to the engine, which is declared earlier and so outlives them. Only one
    // of them is opened; the other stays idle.
    LineServer server(engine);
    ModbusTcpServer modbusTcp(engine);
    QString err;
    bool opened = false;
    QString address;
    // When several are given, --listen-mbtcp wins over --listen, and --listen over --port.
    if (p.isSet("listen-mbtcp")) {
        const auto [host, port] = listenAddress(p.value("listen-mbtcp"), "listen-mbtcp");
        opened = modbusTcp.listen(host, port, &err);
        address = modbusTcp.address();
    } else if (p.isSet("listen")) {
        const auto [host, port] = listenAddress(p.value("listen"), "listen");
        opened = server.listenTcp(host, port, &err);
        address = server.slavePath();
    } else {
        opened = p.isSet("port") ? server.openDevice(p.value("port"), &err) : server.openPty(&err);
        address = server.slavePath();
    }
    if (!opened) fail(err);
    // The address goes to standard output while the station list and the statistics go to standard
    // error, so a script can read it as the first line. Output to a pipe is buffered, so without
    // the flush the script could wait for it without end.
    std::printf("%s\n", qPrintable(address));
    std::fflush(stdout);
    for (uint8_t st : engine.stations())
        std::fprintf(stderr, "drivesim: station %u %s (%s family)\n", st,
                     qPrintable(engine.drive(st)->type()), simFamilyName(engine.drive(st)->family()));

    // Until this call SIGINT and SIGTERM have their default effect and end the program without
    // statistics.
    quitOnSignals(app);

    // quit ends the loop with 0, so a stop by signal counts as success.
    const int rc = app.exec();
    // The casts make each counter match %llu whatever integer type it has.
    std::fprintf(stderr,
                 "drivesim: %llu requests, %llu replies, %llu exceptions, %llu ignored, %llu dropped\n",
                 static_cast<unsigned long long>(engine.stats().frames),
                 static_cast<unsigned long long>(engine.stats().replies),
                 static_cast<unsigned long long>(engine.stats().exceptions),
                 static_cast<unsigned long long>(engine.stats().ignored),
                 static_cast<unsigned long long>(engine.stats().dropped));
    return rc;
}
