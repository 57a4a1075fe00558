// drivectl as a script uses it: a separate process against drivesim on a pseudo-terminal and over
// TCP, its exit status, its standard output and its JSON.

#include "DrivesimProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <modbus.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct CtlRun {
    int status = -1;
    QString out;
    QString err;
};

class DrivectlAgainstSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // A program folder of its own: the shipped data set, so the device list and the database
        // are the ones users have.
        QDir().mkpath(home.filePath("Lst"));
        for (const QString& f : QDir(DD_TEST_LST).entryList(QDir::Files))
            QFile::copy(QDir(DD_TEST_LST).filePath(f), home.filePath("Lst/" + f));
    }
    void startSim(const QStringList& extra = {}) {
        sim = std::make_unique<DrivesimProcess>(
            QStringList{"--drive", "1:TB20", "--drive", "2:KR31E", "--drive", "3:AC60E"} + extra);
        ASSERT_TRUE(sim->ok()) << sim->errorText().toStdString();
    }
    CtlRun drivectl(QStringList args) {
        if (!args.contains("--dir")) args << "--dir" << home.path();
        if (sim && !args.contains("--port")) args << "--port" << sim->path();
        QProcess p;
        p.start(DRIVECTL_PATH, args);
        CtlRun r;
        if (!p.waitForFinished(60000)) return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QTemporaryDir home;
    std::unique_ptr<DrivesimProcess> sim;
};

TEST_F(DrivectlAgainstSim, ScanReadWriteOnAPty) {
    startSim();
    const CtlRun scan = drivectl({"scan", "--stations", "1-5", "--json"});
    ASSERT_EQ(scan.status, 0) << scan.err.toStdString();
    const QJsonArray found = QJsonDocument::fromJson(scan.out.toUtf8()).array();
    ASSERT_EQ(found.size(), 3) << scan.out.toStdString();
    EXPECT_EQ(found[0].toObject()["station"].toInt(), 1);
    EXPECT_EQ(found[1].toObject()["type"].toString(), "KR31E");
    EXPECT_EQ(found[2].toObject()["station"].toInt(), 3);

    // A 16-bit parameter with decimals (function 06) and a 32-bit one (function 16).
    const CtlRun write = drivectl({"write", "1", "P0.08=12.50", "PB.05=100000"});
    ASSERT_EQ(write.status, 0) << write.err.toStdString();
    const CtlRun read = drivectl({"read", "1", "P0.08", "PB.05", "--json"});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    const QJsonArray values = QJsonDocument::fromJson(read.out.toUtf8()).object()["values"].toArray();
    ASSERT_EQ(values.size(), 2) << read.out.toStdString();
    EXPECT_EQ(values[0].toObject()["value"].toString(), "12.50");
    EXPECT_EQ(values[0].toObject()["unit"].toString(), "Hz");
    EXPECT_EQ(values[1].toObject()["raw"].toInteger(), 100000);
}

// monitor --csv: the same values, one CSV row per refresh under a header naming the drive, its
// station and the columns with their units; an existing file is never written over.
TEST_F(DrivectlAgainstSim, MonitorLogsToCsv) {
    startSim();
    const QString csv = home.filePath("Data/monitor.csv");
    QDir().mkpath(home.filePath("Data"));
    const CtlRun r = drivectl({"monitor", "1", "--count", "3", "--interval", "20", "--csv", csv});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    f.close();
    ASSERT_EQ(lines.size(), 5 + 3) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].endsWith("Drive,A") || lines[0].contains("Drive,")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "Station,1");
    EXPECT_TRUE(QDateTime::fromString(lines[2].mid(6), Qt::ISODateWithMs).isValid())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], "Part,1");
    const QStringList columns = lines[4].split(',');
    EXPECT_EQ(columns[0], "Time(ms)");
    EXPECT_TRUE(lines[4].contains("(Hz)")) << lines[4].toStdString();
    for (int i = 5; i < 8; ++i) {
        const QStringList fields = lines[i].split(',');
        EXPECT_EQ(fields.size(), columns.size()) << lines[i].toStdString();
        EXPECT_TRUE(fields.contains("50.00")) << lines[i].toStdString(); // the set frequency
    }
    const CtlRun again = drivectl({"monitor", "1", "--count", "1", "--csv", csv});
    EXPECT_EQ(again.status, 2);
    EXPECT_TRUE(again.err.contains("monitor.csv")) << again.err.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts).size(), 8);
}

// Any Modbus device on the bus, without the database: holding and input registers in the
// formats a user chooses, coils written and read back, several registers in one write, and
// values that do not fit refused before anything is sent.
TEST_F(DrivectlAgainstSim, RawReadsAndWritesByAddress) {
    startSim();
    const CtlRun state = drivectl({"raw", "read", "1", "4", "0x3000", "1", "--json"});
    ASSERT_EQ(state.status, 0) << state.err.toStdString();
    const QJsonArray values = QJsonDocument::fromJson(state.out.toUtf8()).object()["values"].toArray();
    ASSERT_EQ(values.size(), 1) << state.out.toStdString();
    EXPECT_EQ(values[0].toObject()["address"].toInt(), 0x3000);
    EXPECT_EQ(values[0].toObject()["value"].toString(), "3"); // stopped

    // Two registers as one 32-bit value, low word first, written with function 16 and read back.
    ASSERT_EQ(
        drivectl({"raw", "write", "1", "0xF011", "100000", "--format", "uint32", "--order", "CDAB"}).status,
        0);
    const CtlRun wide =
        drivectl({"raw", "read", "1", "3", "0xF011", "2", "--format", "uint32", "--order", "CDAB"});
    ASSERT_EQ(wide.status, 0) << wide.err.toStdString();
    EXPECT_EQ(wide.out.trimmed(), QStringLiteral("%1\t100000").arg(0xF011)) << wide.out.toStdString();
    const CtlRun hex = drivectl({"raw", "read", "1", "3", "0xF011", "1", "--format", "hex"});
    EXPECT_EQ(hex.out.trimmed(), QStringLiteral("%1\t0x86A0").arg(0xF011)) << hex.out.toStdString();

    // Coils: 15 for several, 05 for one, 01 to read them.
    ASSERT_EQ(drivectl({"raw", "write", "1", "8", "1", "0", "1", "--coil"}).status, 0);
    ASSERT_EQ(drivectl({"raw", "write", "1", "9", "1", "--coil"}).status, 0);
    const CtlRun coils = drivectl({"raw", "read", "1", "1", "8", "3"});
    EXPECT_EQ(coils.out.split('\n', Qt::SkipEmptyParts), QStringList({"8\t1", "9\t1", "10\t1"}))
        << coils.out.toStdString();

    struct Case {
        QStringList args;
        int status;
        const char* said;
    } cases[] = {
        {{"raw", "write", "1", "0xF011", "70000"}, 2, "does not fit"},
        {{"raw", "write", "1", "0xF011", "--", "-1"}, 2, "does not fit"}, // after --: a value, not an option
        {{"raw", "read", "1", "7", "0", "1"}, 2, "FUNC"},
        {{"raw", "read", "1", "3", "0", "124"}, 2, "COUNT"}, // 123 fill a reply
        {{"raw", "read", "1", "3", "0", "1", "--format", "double"}, 2, "--format"},
        {{"raw", "write", "1", "5", "2", "--coil"}, 2, "not 0 or 1"},
        {{"raw", "erase", "1", "5", "2"}, 2, "read or write"},
        {{"raw", "read", "1", "3", "0x5000", "1"}, 1, "illegal data address"},
    };
    for (const Case& c : cases) {
        const CtlRun r = drivectl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
}

// An independent Modbus TCP server (libmodbus) that holds the first parameter group of one drive:
// what drivectl writes through "mbtcp:" is what the server holds, and what it reads back.
class LibmodbusTcpServer {
public:
    LibmodbusTcpServer() {
        QTcpServer probe; // a free port for libmodbus, which cannot pick one itself
        if (!probe.listen(QHostAddress::LocalHost, 0)) return;
        port = probe.serverPort();
        probe.close();
        registers = modbus_mapping_new_start_address(0, 0, 0, 0, 0xF000, 0x100, 0, 0);
        ctx_ = modbus_new_tcp("127.0.0.1", port);
        listener_ = ctx_ && registers ? modbus_tcp_listen(ctx_, 1) : -1;
        if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
    }
    ~LibmodbusTcpServer() {
        if (listener_ >= 0) {
            ::shutdown(listener_, SHUT_RDWR); // ends the accept of the serving thread
            thread_.join();
            ::close(listener_);
        }
        if (ctx_) modbus_free(ctx_);
        if (registers) modbus_mapping_free(registers);
    }
    bool ok() const { return listener_ >= 0; }
    quint16 port = 0;
    modbus_mapping_t* registers = nullptr;

private:
    // One client (a drivectl run) after the other, until the listener is shut down.
    void serve() {
        int listener = listener_;
        while (modbus_tcp_accept(ctx_, &listener) >= 0) {
            uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            for (;;) {
                const int n = modbus_receive(ctx_, query);
                if (n > 0)
                    modbus_reply(ctx_, query, n, registers);
                else if (n < 0)
                    break; // the client closed
            }
            modbus_close(ctx_);
        }
    }
    modbus_t* ctx_ = nullptr;
    int listener_ = -1;
    std::thread thread_;
};

TEST_F(DrivectlAgainstSim, ReadsAndWritesAnIndependentModbusTcpServer) {
    LibmodbusTcpServer server;
    ASSERT_TRUE(server.ok());
    const QString port = QStringLiteral("mbtcp:127.0.0.1:%1").arg(server.port);
    server.registers->tab_registers[8] = 1250; // P0.08 = 12.50 Hz
    const CtlRun before = drivectl({"read", "1", "P0.08", "--type", "TB20", "--port", port, "--json"});
    ASSERT_EQ(before.status, 0) << before.err.toStdString();
    const QJsonArray values = QJsonDocument::fromJson(before.out.toUtf8()).object()["values"].toArray();
    ASSERT_EQ(values.size(), 1) << before.out.toStdString();
    EXPECT_EQ(values[0].toObject()["value"].toString(), "12.50");
    const CtlRun write = drivectl({"write", "1", "P0.08=45.00", "--type", "TB20", "--port", port});
    ASSERT_EQ(write.status, 0) << write.err.toStdString();
    EXPECT_EQ(server.registers->tab_registers[8], 4500);
}

// drivesim as a Modbus TCP server: the same monitoring as on every other port.
TEST_F(DrivectlAgainstSim, MonitorOverModbusTcp) {
    startSim({"--listen-mbtcp", "0"});
    const CtlRun r = drivectl({"monitor", "1", "--count", "2", "--interval", "50"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].contains("=50.00")) << lines[0].toStdString();
}

TEST_F(DrivectlAgainstSim, MonitorOverATcpGateway) {
    startSim({"--listen", "0"});
    const CtlRun r = drivectl({"monitor", "1", "--count", "2", "--interval", "50"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].contains("=50.00")) << lines[0].toStdString(); // the set frequency
    EXPECT_FALSE(lines[0].contains("-.-")) << lines[0].toStdString();
    // As JSON: a time stamp, the station, and per value its name, unit and value.
    const CtlRun json = drivectl({"monitor", "1", "--count", "1", "--json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject line = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_TRUE(QDateTime::fromString(line["time"].toString(), Qt::ISODateWithMs).isValid())
        << json.out.toStdString();
    EXPECT_EQ(line["station"].toInt(), 1);
    const QJsonArray values = line["values"].toArray();
    ASSERT_FALSE(values.isEmpty());
    bool setFrequency = false;
    for (const auto& v : values) {
        EXPECT_FALSE(v.toObject()["name"].toString().isEmpty());
        setFrequency = setFrequency || v.toObject()["value"].toString() == "50.00";
    }
    EXPECT_TRUE(setFrequency) << json.out.toStdString();
}

// A production line: program drive 1, export it, and write the set into drive 2: only what
// differs is written (function 16 for the 32-bit parameter), verified by reading back.
TEST_F(DrivectlAgainstSim, ExportAndApplyCopyAParameterSet) {
    // Station 4 is not in the device list: its type is given.
    sim = std::make_unique<DrivesimProcess>(
        QStringList{"--drive", "1:TB20", "--drive", "4:TB20", "--drive", "2:KR31E"});
    ASSERT_TRUE(sim->ok()) << sim->errorText().toStdString();
    ASSERT_EQ(drivectl({"write", "1", "P0.08=12.50", "PB.05=100000"}).status, 0);
    for (const char* name : {"set.txt", "set.xlsx"}) {
        SCOPED_TRACE(name);
        // A workbook names no model: it is applied only when the user says it belongs.
        const QStringList to4 = QString(name).endsWith(".xlsx") ? QStringList{"--type", "TB20", "--force"}
                                                                : QStringList{"--type", "TB20"};
        const QString file = home.filePath(name);
        const CtlRun exported = drivectl({"export", "1", file, "--all"});
        ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
        ASSERT_TRUE(QFileInfo::exists(file));

        const CtlRun dry = drivectl(QStringList{"apply", "4", file, "--dry-run", "--json"} + to4);
        ASSERT_EQ(dry.status, 0) << dry.err.toStdString();
        // The text file is applied first; the workbook then finds drive 4 equal already.
        const bool first = QString(name) == "set.txt";
        QStringList planned;
        for (const auto& c : QJsonDocument::fromJson(dry.out.toUtf8()).object()["changes"].toArray())
            planned << c.toObject()["function"].toString();
        if (first) {
            EXPECT_TRUE(planned.contains("P0.08") && planned.contains("PB.05")) << dry.out.toStdString();
        } else {
            EXPECT_TRUE(planned.isEmpty()) << dry.out.toStdString();
        }
        const CtlRun applied = drivectl(QStringList{"apply", "4", file, "--json"} + to4);
        ASSERT_EQ(applied.status, 0) << applied.err.toStdString();
        const QJsonObject summary = QJsonDocument::fromJson(applied.out.toUtf8()).object();
        EXPECT_EQ(summary["failed"].toInt(), 0);
        EXPECT_EQ(summary["written"].toInt() > 0, first) << applied.out.toStdString();
        // The drive's values are read in runs of consecutive registers, not one request each.
        EXPECT_LT(summary["requests"].toInt(), summary["unchanged"].toInt() / 2) << applied.out.toStdString();
        const CtlRun read = drivectl({"read", "4", "P0.08", "PB.05", "--type", "TB20"});
        EXPECT_TRUE(read.out.contains("12.50")) << read.out.toStdString();
        EXPECT_TRUE(read.out.contains("100000")) << read.out.toStdString();
    }
    // A set of another model is refused unless forced.
    const CtlRun foreign = drivectl({"apply", "2", home.filePath("set.txt")});
    EXPECT_EQ(foreign.status, 2);
    EXPECT_TRUE(foreign.err.contains("--force")) << foreign.err.toStdString();
}

// diff on a production line: a drive proved to hold a set (0), one parameter changed named in
// the JSON (1), and bad usage (2).
TEST_F(DrivectlAgainstSim, DiffProvesADriveHoldsASet) {
    startSim();
    const QString file = home.filePath("set.txt");
    ASSERT_EQ(drivectl({"export", "1", file, "--all"}).status, 0);
    const CtlRun equal = drivectl({"diff", "1", file, "--json"});
    EXPECT_EQ(equal.status, 0) << equal.err.toStdString() << equal.out.toStdString();
    const QJsonObject same = QJsonDocument::fromJson(equal.out.toUtf8()).object();
    EXPECT_TRUE(same["equal"].toBool());
    EXPECT_GT(same["compared"].toInt(), 100);

    ASSERT_EQ(drivectl({"write", "1", "PB.05=100000"}).status, 0);
    const CtlRun changed = drivectl({"diff", file, "1", "--json"});
    EXPECT_EQ(changed.status, 1) << changed.err.toStdString();
    const QJsonObject diff = QJsonDocument::fromJson(changed.out.toUtf8()).object();
    const QJsonArray differences = diff["differences"].toArray();
    ASSERT_EQ(differences.size(), 1) << changed.out.toStdString();
    EXPECT_EQ(differences[0].toObject()["function"].toString(), "PB.05");
    EXPECT_EQ(differences[0].toObject()["rightRaw"].toInteger(), 100000); // both words of a 32-bit value
    EXPECT_EQ(differences[0].toObject()["right"].toString(), "100000");

    for (const QStringList& bad :
         {QStringList{"diff", "1"}, QStringList{"diff", "1", home.filePath("none.txt")},
          QStringList{"diff", "300", file}, QStringList{"diff", file, "defaults"}}) {
        const CtlRun r = drivectl(bad);
        EXPECT_EQ(r.status, 2) << bad.join(' ').toStdString() << r.err.toStdString();
    }
}

TEST_F(DrivectlAgainstSim, ExitStatus) {
    startSim();
    struct Case {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{"frobnicate"}, 2, "unknown command"},
        {{"read", "1"}, 2, "missing arguments"},
        {{"read", "0", "P0.08"}, 2, "from 1 to 247"},
        {{"read", "1", "Q9.99"}, 2, "not a function number"},
        {{"write", "1", "P0.08=abc"}, 2, "not a number"},
        {{"write", "1", "P0.08=-"}, 2, "not a number"},
        {{"write", "1", "P0.08=."}, 2, "not a number"},
        {{"write", "1", "P0.08=12-5"}, 2, "not a number"},
        {{"write", "1", "P0.08=1,5"}, 2, "not a number"},
        {{"write", "1", "P0.08=45.678"}, 2, "at most 2 decimals"},
        {{"write", "1", "P0.089=44"}, 2, "not a function number"},
        {{"write", "1", "P0.08=45.00", "--port", ""}, 2, "--port"},
        {{"read", "1", "P0.08", "--port", "tcp:nohost"}, 2, "not a TCP address"},
        {{"monitor", "1", "--count", "abc"}, 2, "not a number"},
        {{"monitor", "1", "--interval", "5x"}, 2, "not a number"},
        {{"scan", "--stations", "1", "--address", "zz"}, 2, "--address"},
        {{"scan", "--stations", "9-10", "--timeout", "30"}, 1, "no station answered"},
        {{"write", "1", "P0.08"}, 2, "FUNCNO=VALUE"},
        {{"scan", "--stations", "0-300"}, 2, "--stations"},
        {{"read", "1", "P0.08", "--dir", "/nonexistent/folder"}, 2, "no such folder"},
        {{"read", "9", "P0.08", "--type", "TB20", "--timeout", "50"}, 1, "no answer"},
        {{"read", "9", "P0.08"}, 2, "give it with --type"},
        {{"read", "9", "P0.08", "--type", "NOSUCH"}, 2, "no parameters in the database"},
    };
    for (const Case& c : cases) {
        const CtlRun r = drivectl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // An export that the stored filters leave empty is an error, not "0 of 204 exported".
    const CtlRun none = drivectl({"export", "1", home.filePath("none.txt")});
    if (!none.out.contains(" 0 of")) {
        EXPECT_TRUE(none.status == 0 || none.err.contains("--all")) << none.err.toStdString();
    }
    EXPECT_FALSE(none.out.contains(" 0 of")) << none.out.toStdString();
    EXPECT_TRUE(drivectl({"--help"}).out.contains("Exit status"));
    EXPECT_TRUE(drivectl({"read", "--help"}).out.contains("Exit status"));
    // --help-all after a command prints the whole help (the manual page's text) and runs nothing.
    const CtlRun all = drivectl({"scan", "--help-all"});
    EXPECT_EQ(all.status, 0);
    EXPECT_TRUE(all.out.contains("drivectl apply [options] STATION FILE:")) << all.out.toStdString();
    EXPECT_FALSE(all.out.contains(u'\t')) << all.out.toStdString(); // no scan result line
    EXPECT_TRUE(all.err.isEmpty()) << all.err.toStdString();
    // Nothing is written when one assignment of several is wrong.
    EXPECT_EQ(drivectl({"write", "1", "P0.08=20.00", "P0.08=x"}).status, 2);
    const CtlRun read = drivectl({"read", "1", "P0.08"});
    EXPECT_TRUE(read.out.contains("50.00")) << read.out.toStdString();
}

TEST_F(DrivectlAgainstSim, ApplyWritesWhatTheBatchWindowWouldOrRefuses) {
    startSim();
    // P0.08 (register 0xF008, two decimals) of a TB20 at station 1; it holds 50.00.
    struct Case {
        const char* name;
        QStringList lines;
        bool dryRun;
        int status;
        const char* says;
        const char* p008; // P0.08 afterwards
    } cases[] = {
        {"too large for 16 bits, dry run", {"P0.08=06F0080186A0"}, true, 1, "does not fit", "50.00"},
        {"too large for 16 bits", {"P0.08=06F0080186A0"}, false, 1, "does not fit", "50.00"},
        {"named twice: the first wins, the second is reported as refused",
         {"P0.08=06F0081194", "p0.08=06F00807D0"},
         false,
         1,
         "line 1",
         "45.00"},
        {"an old read line is not written", {"P0.08=03F008000007D0"}, false, 0, "", "45.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = home.filePath("case.txt");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[SYS]\r\nModeType=TB20\r\n[Record]\r\n" + c.lines.join("\r\n") + "\r\n").toUtf8());
        f.close();
        QStringList args{"apply", "1", file};
        if (c.dryRun) args << "--dry-run";
        const CtlRun r = drivectl(args);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        const CtlRun read = drivectl({"read", "1", "P0.08"});
        EXPECT_TRUE(read.out.contains(c.p008)) << read.out.toStdString();
    }
    // The one write that left (50.00 → 45.00) is in the journal with the value before, and the
    // value before is in the backup file.
    QFile journal(home.filePath("Data/changes.csv"));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(journal.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString(); // header and one write
    EXPECT_TRUE(lines[1].contains(",6,61448,50.00,45.00,drivectl apply,OK")) << lines[1].toStdString();
    const QStringList backups = QDir(home.filePath("Data")).entryList({"backup_st1_*.txt"});
    ASSERT_EQ(backups.size(), 1);
    QFile backup(home.filePath("Data/" + backups[0]));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_TRUE(backup.readAll().contains("=06F0081388")) << "50.00 is 0x1388";
    // A workbook is applied only with --force, in a dry run too.
    const QString book = home.filePath("set.xlsx");
    ASSERT_EQ(drivectl({"export", "1", book, "--all"}).status, 0);
    const CtlRun unforced = drivectl({"apply", "1", book, "--dry-run"});
    EXPECT_EQ(unforced.status, 2);
    EXPECT_TRUE(unforced.err.contains("--force")) << unforced.err.toStdString();
    // A text file that names its model by type code is accepted for that type.
    const QString text = home.filePath("code.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SYS]\r\nModeType=TB20\r\n[Record]\r\nP0.08=06F0081194\r\n");
    f.close();
    EXPECT_EQ(drivectl({"apply", "1", text, "--dry-run"}).status, 0);
    // A drive that is not there: one line and exit 1 after the first unanswered read.
    const CtlRun absent = drivectl({"apply", "9", text, "--type", "TB20", "--timeout", "50"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_TRUE(absent.err.contains("does not answer")) << absent.err.toStdString();
}

TEST_F(DrivectlAgainstSim, LateAndRepeatedRepliesNeverGiveAWrongValue) {
    // Parameters of one shape (one register each) whose values differ, read in one run.
    const QStringList params = {"P0.08", "P0.17", "P0.18", "P0.03", "P0.02", "P0.10"};
    startSim();
    const CtlRun truth = drivectl(QStringList{"read", "1", "--json"} + params);
    ASSERT_EQ(truth.status, 0) << truth.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(truth.out.toUtf8()).object()["values"].toArray();
    ASSERT_EQ(expected.size(), params.size());
    sim.reset();
    struct Case {
        const char* name;
        QStringList faults;
    } cases[] = {
        {"late 200 ms, time-out 80 ms", {"--delay", "200"}},
        {"late 130 ms, time-out 80 ms", {"--delay", "130"}},
        {"every reply twice, 5 ms apart", {"--duplicate", "5"}},
        {"every reply twice, 20 ms apart", {"--duplicate", "20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSim(c.faults);
        const CtlRun r = drivectl(QStringList{"read", "1", "--json", "--timeout", "80"} + params);
        sim.reset();
        const QJsonArray got = QJsonDocument::fromJson(r.out.toUtf8()).object()["values"].toArray();
        // Every item appears, in order. Right values, or an honest failure (an error object and
        // exit status 1): never a wrong value.
        ASSERT_EQ(got.size(), expected.size()) << r.out.toStdString();
        for (int i = 0; i < got.size(); ++i) {
            const QJsonObject v = got[i].toObject();
            EXPECT_EQ(v["function"].toString(), params[i]);
            EXPECT_TRUE(v.contains("value") != v.contains("error")) << r.out.toStdString();
            if (v.contains("value") && !v["value"].toString().isEmpty() && v["value"].toString() != "-.-") {
                EXPECT_EQ(v["value"].toString(), expected[i].toObject()["value"].toString())
                    << params[i].toStdString() << ": " << r.out.toStdString();
            }
        }
        const bool anyError = std::any_of(got.begin(), got.end(),
                                          [](const QJsonValue& v) { return v.toObject().contains("error"); });
        EXPECT_EQ(r.status, anyError ? 1 : 0) << r.err.toStdString();
    }
}

// The commissioning report as a customer reads it: pdftotext finds the drive, the parameters
// changed from their defaults with their values, the fault record's text and the site, in both
// languages, on A4. A drive that does not answer gets no report at all.
TEST_F(DrivectlAgainstSim, ReportShowsChangedParametersAndFaults) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) not installed";
    auto tool = [](const QString& path, const QStringList& args) {
        QProcess p;
        p.start(path, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    startSim({"--fault", "1:2"});
    const CtlRun write = drivectl({"write", "1", "P0.08=12.50", "P0.14=5.00", "P0.06=80"});
    ASSERT_EQ(write.status, 0) << write.err.toStdString();

    struct Case {
        bool english;
        const char* heading;
        const char* fault;
    } cases[] = {{false, "调试报告", "加速过电流"},
                 {true, "Commissioning report", "Accelerated overcurrent"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        QFile settings(home.filePath("Lst/SysSet.dll"));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        QString ini = QString::fromUtf8(settings.readAll());
        settings.close();
        ini.replace(QRegularExpression("English=\\d"), c.english ? "English=1" : "English=0");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(ini.toUtf8());
        settings.close();

        const QString pdf = home.filePath(c.english ? "report-en.pdf" : "report-zh.pdf");
        const CtlRun r =
            drivectl({"report", "1", pdf, "--site", "Pumpwerk Nord 北站", "--operator", "Li Wei", "--json"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object()["file"].toString(),
                  QFileInfo(pdf).absoluteFilePath());
        EXPECT_TRUE(tool(pdfinfo, {pdf}).contains("595 x 842 pts (A4)"));
        const QString text = tool(pdftotext, {"-layout", pdf, "-"});
        const QStringList lines = text.split('\n');
        auto lineOf = [&](const QString& function) {
            const auto it = std::find_if(lines.begin(), lines.end(),
                                         [&](const QString& l) { return l.contains(function); });
            return it == lines.end() ? QString() : it->simplified();
        };
        // Reading order, where a cell's text wrapped onto two lines reads as one.
        const QString words = tool(pdftotext, {pdf, "-"}).simplified();
        for (const QString& expected : {QString(c.heading), QString("1号变频器"), QString("TB20"),
                                        QString("Pumpwerk Nord 北站"), QString("Li Wei"), QString(c.fault)})
            EXPECT_TRUE(words.contains(expected)) << expected.toStdString() << "\n" << words.toStdString();
        // Function, value, default and unit on one row.
        EXPECT_TRUE(lineOf("P0.08").contains("12.50 50.00 Hz")) << lineOf("P0.08").toStdString();
        EXPECT_TRUE(lineOf("P0.14").contains("5.00 0.00 Hz")) << lineOf("P0.14").toStdString();
        EXPECT_TRUE(lineOf("P0.06").contains("80 100 %")) << lineOf("P0.06").toStdString();
    }

    const QString missing = home.filePath("missing.pdf");
    const CtlRun silent = drivectl({"report", "9", missing, "--type", "TB20", "--timeout", "40"});
    EXPECT_EQ(silent.status, 1);
    EXPECT_TRUE(silent.err.contains("does not answer")) << silent.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
