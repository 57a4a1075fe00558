// drivesim against libmodbus as the master over a real pseudo-terminal: reads, writes, 32-bit
// writes, exception replies, CRC, several stations, injected faults and a clean stop.

#include "DrivesimProcess.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Owns one libmodbus RTU context on a serial path. A failed open leaves the object false, and the
// methods do not check for that, so each test looks at it before the first request. The destructor
// closes and frees the context, so keep the object a local of its test and do not copy it.
class Master {
public:
    // Allocating the context does not open the port; modbus_connect does. If that fails the
    // context is freed and set to null, so a non-null ctx_ means an open port.
    explicit Master(const QString& path, int baud = 9600) {
        ctx_ = modbus_new_rtu(path.toLocal8Bit().constData(), baud, 'N', 8, 1);
        if (ctx_ && modbus_connect(ctx_) != 0) {
            modbus_free(ctx_);
            ctx_ = nullptr;
        }
        // Seconds and microseconds, so 400 ms. Each test of silence through libmodbus costs this
        // long, and the 100 ms delayed reply further down has to fit into it.
        if (ctx_) modbus_set_response_timeout(ctx_, 0, 400000);
    }
    ~Master() {
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
    }
    modbus_t* ctx() const { return ctx_; }
    explicit operator bool() const { return ctx_ != nullptr; }

    // Value of one register, or -errno.
    int read(int station, int addr) {
        // The station stays set in the context after the call. Tests that then use ctx() directly
        // talk to the last station chosen, unless they set it again.
        modbus_set_slave(ctx_, station);
        uint16_t v = 0;
        // A register is 0 to 65535, so a negative result can only be an error. An illegal address,
        // for example, comes back as -EMBXILADD.
        return modbus_read_registers(ctx_, addr, 1, &v) == 1 ? v : -errno;
    }
    // 0 or errno.
    int write(int station, int addr, int value) {
        // A write has no value to hand back, so the error is returned as positive errno here,
        // unlike in read().
        modbus_set_slave(ctx_, station);
        return modbus_write_register(ctx_, addr, static_cast<uint16_t>(value)) == 1 ? 0 : errno;
    }
    // Writes raw bytes (a CRC is not added) and returns what came back within the wait.
    std::vector<uint8_t> raw(const std::vector<uint8_t>& bytes, int waitMs = 300) {
        // Going past libmodbus to its descriptor allows frames the library would not send itself,
        // such as a bad CRC or too many registers. The flush drops bytes left from an earlier
        // exchange, which would otherwise be taken for this reply.
        const int fd = modbus_get_socket(ctx_);
        modbus_flush(ctx_);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return {};
        std::vector<uint8_t> got;
        pollfd p{fd, POLLIN, 0};
        // Collects until the line is quiet. Silence costs the full first wait of 300 ms; once
        // bytes have come, 50 ms without more ends the reply.
        while (::poll(&p, 1, waitMs) > 0) {
            uint8_t buf[300];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
            waitMs = 50; // the rest of a reply follows quickly
        }
        return got;
    }

private:
    modbus_t* ctx_ = nullptr;
};

// Appends the Modbus RTU CRC-16 to its own copy of the frame: start value 0xFFFF, reflected
// polynomial 0xA001. For example 01 03 00 00 00 01 gets 84 0A.
std::vector<uint8_t> withCrc(std::vector<uint8_t> f) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : f) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    // The CRC travels low byte first, the reverse of addresses and register values in the same
    // frame.
    f.push_back(uint8_t(crc & 0xFF));
    f.push_back(uint8_t(crc >> 8));
    return f;
}

// Shared by several tests, which rely on the station numbers and on each model's own register map:
// the state word is at 0x3000 for station 1, at 28 for station 2 and at 10 for station 3. Station
// 9 must stay unused, as the silence checks address it.
const QStringList kBus = {"--drive", "1:TB20", "--drive", "2:KR31E", "--drive", "3:AC60E", "--accel", "50"};

TEST(DrivesimModbus, SeveralStationsReadAndWrite) {
    // Declared before the simulator, so the directory with its database is removed only after the
    // simulator object is gone.
    QTemporaryDir dir;
    DrivesimProcess sim(kBus + QStringList{"--db", writeTestDatabase(dir.path())});
    ASSERT_TRUE(sim.ok()) << sim.errorText().toStdString();
    Master m(sim.path());
    ASSERT_TRUE(m);

    // Checks the state before anything is written. 70000 is 0x11170, so the low word at 0xF300 is
    // 4464 and the high word at 0xF301 is 1.
    const struct {
        const char* what;
        int station, addr, value;
    } reads[] = {
        {"TB20 stopped", 1, 0x3000, 3},
        {"TB20 no fault", 1, 0x8000, 0},
        {"TB20 maximum frequency", 1, 0xF00C, 5000},
        {"KR31E stopped", 2, 28, 1},
        {"KR31E no fault", 2, 27, 0},
        {"compressor ready", 3, 10, 11},
        {"compressor no fault", 3, 14, 0},
        {"32-bit default, low word", 1, 0xF300, 70000 & 0xFFFF},
        {"32-bit default, high word", 1, 0xF301, 70000 >> 16},
    };
    for (const auto& r : reads)
        EXPECT_EQ(m.read(r.station, r.addr), r.value) << r.what;

    // The panel's twelve registers from 0xF002 in one read.
    modbus_set_slave(m.ctx(), 1);
    uint16_t regs[125] = {};
    ASSERT_EQ(modbus_read_registers(m.ctx(), 0xF002, 12, regs), 12);
    // Index 10 is 0xF002 + 10 = 0xF00C, the maximum frequency already read singly above; both ways
    // must agree.
    EXPECT_EQ(regs[10], 5000);
    // 125 registers is the most one Modbus read may ask for, and exactly what the buffer holds.
    ASSERT_EQ(modbus_read_registers(m.ctx(), 0x7000, 125, regs), 125);

    // Commission, run, and watch the drive ramp.
    ASSERT_EQ(m.write(1, 0xF002, 2), 0);
    EXPECT_EQ(m.read(1, 0xF002), 2);
    ASSERT_EQ(m.write(1, 10, 1000), 0); // 10.00 Hz
    ASSERT_EQ(m.write(1, 0x2000, 1), 0);
    EXPECT_EQ(m.read(1, 0x3000), 1);
    // The output frequency is in the same hundredths of a hertz as the setpoint. The loop leaves
    // at the first 1000 and otherwise gives up after 100 reads 20 ms apart, at least two seconds;
    // the check after it then reports the last value.
    int hz = 0;
    for (int i = 0; i < 100 && hz != 1000; ++i) {
        hz = m.read(1, 0x7000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(hz, 1000);
    // Family K has its own codes: the command source is register 102, run is 10 instead of 1, and
    // the state goes from 1 (stopped) to 2.
    ASSERT_EQ(m.write(2, 102, 2), 0);
    ASSERT_EQ(m.write(2, 0x2000, 10), 0);
    EXPECT_EQ(m.read(2, 28), 2);

    // 32-bit value in two registers, low word first.
    const uint16_t v32[2] = {uint16_t(150000 & 0xFFFF), uint16_t(150000 >> 16)};
    // Needed because the last request went to station 2. 150000 is sent as low word 18928 and high
    // word 2.
    modbus_set_slave(m.ctx(), 1);
    ASSERT_EQ(modbus_write_registers(m.ctx(), 0xF300, 2, v32), 2);
    uint16_t back[2] = {};
    ASSERT_EQ(modbus_read_registers(m.ctx(), 0xF300, 2, back), 2);
    EXPECT_EQ(back[0] | (back[1] << 16), 150000);
    // Low word 3393 and high word 3 are ordinary register values; only the combined 200001 is out
    // of range, so the drive has to judge the pair as one number.
    const uint16_t tooBig[2] = {uint16_t(200001 & 0xFFFF), uint16_t(200001 >> 16)};
    EXPECT_EQ(modbus_write_registers(m.ctx(), 0xF300, 2, tooBig), -1);
    EXPECT_EQ(errno, EMBXILVAL);

    EXPECT_EQ(sim.stop(), 0) << sim.stderrText().toStdString();
}

TEST(DrivesimModbus, ExceptionRepliesAndSilence) {
    DrivesimProcess sim(kBus);
    ASSERT_TRUE(sim.ok()) << sim.errorText().toStdString();
    Master m(sim.path());
    ASSERT_TRUE(m);

    // libmodbus turns exception codes 1, 2 and 3 into EMBXILFUN, EMBXILADD and EMBXILVAL. Writing
    // to 0x7000, which can be read, counts as a wrong address; an unknown command or setting at a
    // writable register counts as a wrong value.
    EXPECT_EQ(m.read(1, 0x5000), -EMBXILADD);
    EXPECT_EQ(m.write(1, 0x7000, 1), EMBXILADD);
    EXPECT_EQ(m.write(1, 0x2000, 99), EMBXILVAL);
    EXPECT_EQ(m.write(1, 0xF002, 7), EMBXILVAL);
    EXPECT_EQ(m.write(2, 0x2000, 3), EMBXILVAL); // no jog in family K
    modbus_set_slave(m.ctx(), 1);
    uint16_t v = 0;
    // Only the function code matters here: drivesim does not serve "report slave ID". v merely
    // lends the call a buffer, limited to one byte.
    EXPECT_EQ(modbus_report_slave_id(m.ctx(), 1, reinterpret_cast<uint8_t*>(&v)), -1);
    EXPECT_EQ(errno, EMBXILFUN);

    // The order of the rows matters. The broadcast to station 0 gets no answer, but the last row
    // reads 50 back from 0xF011 at station 1, which shows that the write was carried out. In the
    // first row 126 is one above the limit, and 0x83 is function 3 with the exception bit 0x80.
    const struct {
        const char* what;
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply; // empty: silence
    } raw[] = {
        {"126 registers", withCrc({1, 3, 0xF0, 0, 0, 126}), withCrc({1, 0x83, 3})},
        {"bad CRC",
         [] {
             auto f = withCrc({1, 3, 0x30, 0, 0, 1});
             // Byte 7 is the last of the eight, the high half of the CRC, so the request itself is
             // intact and only the check fails.
             f[7] ^= 0x40;
             return f;
         }(),
         {}},
        {"station not on the bus", withCrc({9, 3, 0x30, 0, 0, 1}), {}},
        {"broadcast", withCrc({0, 6, 0xF0, 0x11, 0, 50}), {}},
        {"good request after all that", withCrc({1, 3, 0xF0, 0x11, 0, 1}), withCrc({1, 3, 2, 0, 50})},
    };
    for (const auto& r : raw) {
        EXPECT_EQ(m.raw(r.request), r.reply) << r.what;
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // a silent interval between frames
    }
    // libmodbus itself times out on a station that is not there.
    EXPECT_EQ(m.read(9, 0x3000), -ETIMEDOUT);

    // A request split by a pause is two broken frames: no answer, and the bus recovers.
    const auto f = withCrc({1, 3, 0x30, 0, 0, 1});
    // Three bytes go out, then the other five after 100 ms. At 9600 baud the 3.5 characters of
    // silence that end an RTU frame last about 4 ms, so the pause is far beyond it.
    const int fd = modbus_get_socket(m.ctx());
    ASSERT_EQ(::write(fd, f.data(), 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(m.raw({f.begin() + 3, f.end()}).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(m.read(1, 0x3000), 3);

    EXPECT_EQ(sim.stop(), 0);
}

// drivesim as a Modbus TCP server, checked with libmodbus's TCP master: two clients at once,
// each answered under its own transaction ids; exceptions as on the serial line.
TEST(DrivesimModbus, ServesModbusTcpToSeveralClients) {
    DrivesimProcess sim(QStringList(kBus) << "--listen-mbtcp"
                                          << "0");
    ASSERT_TRUE(sim.ok()) << sim.errorText().toStdString();
    ASSERT_TRUE(sim.path().startsWith("mbtcp:127.0.0.1:")) << sim.path().toStdString();
    const int port = sim.path().section(':', -1).toInt();
    modbus_t* clients[2] = {modbus_new_tcp("127.0.0.1", port), modbus_new_tcp("127.0.0.1", port)};
    // Both clients are connected before either sends, so the server has to hold two connections at
    // once. What the first one writes is read through the second, since both reach the same drive.
    for (modbus_t* c : clients) {
        ASSERT_TRUE(c);
        ASSERT_EQ(modbus_connect(c), 0) << modbus_strerror(errno);
        modbus_set_response_timeout(c, 1, 0);
    }
    uint16_t v = 0;
    modbus_set_slave(clients[0], 1);
    modbus_set_slave(clients[1], 1);
    ASSERT_EQ(modbus_write_register(clients[0], 0xF011, 4321), 1) << modbus_strerror(errno);
    ASSERT_EQ(modbus_read_registers(clients[1], 0xF011, 1, &v), 1) << modbus_strerror(errno);
    EXPECT_EQ(v, 4321);
    modbus_set_slave(clients[0], 3);
    ASSERT_EQ(modbus_read_registers(clients[0], 0, 1, &v), 1) << modbus_strerror(errno);
    EXPECT_GT(v, 0); // the compressor's pressure
    modbus_set_slave(clients[1], 1);
    EXPECT_EQ(modbus_read_registers(clients[1], 0x5000, 1, &v), -1);
    EXPECT_EQ(errno, EMBXILADD);
    for (modbus_t* c : clients) {
        modbus_close(c);
        modbus_free(c);
    }
    EXPECT_EQ(sim.stop(), 0);
}

// mbpoll, a Modbus master of its own, reads and writes drivesim's registers and coils over
// Modbus TCP as a user at a gateway would.
TEST(DrivesimModbus, MbpollReadsAndWritesThroughModbusTcp) {
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (mbpoll.isEmpty()) GTEST_SKIP() << "mbpoll is not installed (scripts/setup installs it)";
    DrivesimProcess sim(QStringList(kBus) << "--listen-mbtcp"
                                          << "0");
    ASSERT_TRUE(sim.ok()) << sim.errorText().toStdString();
    const QString port = sim.path().section(':', -1);
    // -0: addresses as on the wire; -1: one poll; -t 4: holding registers, -t 0: coils.
    auto run = [&](const QStringList& args) {
        // Each call is a complete mbpoll run against station 1. The host and any values are
        // positional and come last in args; values after the host make it a write, none make it a
        // read.
        QProcess p;
        p.start(mbpoll, QStringList{"-m", "tcp", "-a", "1", "-p", port, "-0"} + args);
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    };
    // 61457 is 0xF011, the register the other tests write too.
    EXPECT_TRUE(run({"-t", "4", "-r", "61457", "127.0.0.1", "321"}).contains("Written 1 references"));
    EXPECT_TRUE(run({"-t", "4", "-r", "61457", "-c", "1", "-1", "127.0.0.1"}).contains("[61457]: \t321"));
    EXPECT_TRUE(run({"-t", "0", "-r", "8", "127.0.0.1", "1", "0", "1"}).contains("Written 3 references"));
    const QString coils = run({"-t", "0", "-r", "8", "-c", "3", "-1", "127.0.0.1"});
    EXPECT_TRUE(coils.contains("[8]: \t1") && coils.contains("[9]: \t0") && coils.contains("[10]: \t1"))
        << coils.toStdString();
    EXPECT_EQ(sim.stop(), 0);
}

// Input registers, coils and discrete inputs, as a PLC or an I/O option offers them.
TEST(DrivesimModbus, InputRegistersCoilsAndDiscreteInputs) {
    DrivesimProcess sim(kBus);
    ASSERT_TRUE(sim.ok()) << sim.errorText().toStdString();
    Master m(sim.path());
    ASSERT_TRUE(m);
    modbus_set_slave(m.ctx(), 1);
    uint16_t v = 0;
    ASSERT_EQ(modbus_read_input_registers(m.ctx(), 0x3000, 1, &v), 1) << modbus_strerror(errno);
    EXPECT_EQ(v, 3); // the state word, stopped
    uint8_t in[16] = {};
    ASSERT_EQ(modbus_read_input_bits(m.ctx(), 0, 16, in), 16) << modbus_strerror(errno);
    // Discrete inputs carry the state word lowest bit first: stopped is 3, so inputs 0 and 1 are
    // both set and 1 + 2 * 1 = 3.
    EXPECT_EQ(in[0] + 2 * in[1], 3); // its bits
    ASSERT_EQ(modbus_write_bit(m.ctx(), 5, 1), 1) << modbus_strerror(errno);
    // Ten coils take two bytes on the wire, 0x0D and 0x03, so this also covers the step over a
    // byte boundary. The read starts at coil 0, which makes the index equal to the coil address.
    const uint8_t pattern[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    ASSERT_EQ(modbus_write_bits(m.ctx(), 20, 10, pattern), 10) << modbus_strerror(errno);
    uint8_t coils[30] = {};
    ASSERT_EQ(modbus_read_bits(m.ctx(), 0, 30, coils), 30) << modbus_strerror(errno);
    EXPECT_EQ(coils[5], 1);
    EXPECT_EQ(coils[4], 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(coils[20 + i], pattern[i]) << i;
    // Coils 60 to 67 are asked for and 63 is the last. The whole read is refused, not shortened to
    // the four that exist.
    EXPECT_EQ(modbus_read_bits(m.ctx(), 60, 8, coils), -1); // beyond the 64 coils
    EXPECT_EQ(errno, EMBXILADD);
    modbus_set_slave(m.ctx(), 2);
    ASSERT_EQ(modbus_read_bits(m.ctx(), 5, 1, coils), 1);
    EXPECT_EQ(coils[0], 0); // every station has coils of its own
    EXPECT_EQ(sim.stop(), 0);
}

TEST(DrivesimModbus, InjectedFaultsAsTheMasterSeesThem) {
    // Each case gets a fresh simulator. With a rate of 1 every reply is hit, so all three reads
    // must give the same result; split and delayed replies must still arrive whole within the
    // master's time-out.
    const struct {
        const char* what;
        QStringList args;
        int expected; // register value, or -errno
    } cases[] = {
        {"corrupted CRC", {"--corrupt", "1"}, -EMBBADCRC},
        {"dropped reply", {"--drop", "1"}, -ETIMEDOUT},
        {"split reply", {"--split"}, 3},
        {"delayed reply", {"--delay", "100"}, 3},
        {"line emulation with turnaround", {"--emulate-line", "--turnaround", "5"}, 3},
        {"fault at start", {"--fault", "1:7"}, 8},
    };
    for (const auto& c : cases) {
        DrivesimProcess sim(QStringList{"--drive", "1:TB20"} + c.args);
        ASSERT_TRUE(sim.ok()) << c.what;
        Master m(sim.path());
        ASSERT_TRUE(m);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m.read(1, 0x3000), c.expected) << c.what;
        EXPECT_EQ(sim.stop(), 0) << c.what;
    }
    DrivesimProcess sim({"--drive", "1:TB20", "--fault", "1:7"});
    ASSERT_TRUE(sim.ok());
    Master m(sim.path());
    // 0x8000 holds the present fault and 0xF910 the newest record. Command 7 clears the first
    // only.
    EXPECT_EQ(m.read(1, 0x8000), 7);
    EXPECT_EQ(m.read(1, 0xF910), 7);
    EXPECT_EQ(m.write(1, 0x2000, 7), 0); // reset
    EXPECT_EQ(m.read(1, 0x8000), 0);
    EXPECT_EQ(m.read(1, 0xF910), 7); // the record stays
}

TEST(DrivesimModbus, AttachesToAGivenPortAndStopsOnInterrupt) {
    // A pty pair of our own: drivesim takes the slave end with --port, the test talks on the master.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios t{};
    // Raw mode must be set before any byte passes: a terminal's default settings would echo the
    // request and could translate or hold back binary bytes.
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    DrivesimProcess sim({"--port", QString::fromLocal8Bit(name), "--drive", "7:KR31E"});
    ASSERT_TRUE(sim.ok()) << sim.errorText().toStdString();
    EXPECT_EQ(sim.path(), QString::fromLocal8Bit(name));
    const auto req = withCrc({7, 3, 0, 28, 0, 1});
    ASSERT_EQ(::write(master, req.data(), req.size()), static_cast<ssize_t>(req.size()));
    std::vector<uint8_t> got;
    pollfd p{master, POLLIN, 0};
    // The expected reply is seven bytes, five and the CRC, and one read may deliver only part of
    // it.
    while (got.size() < 7 && ::poll(&p, 1, 2000) > 0) {
        uint8_t buf[64];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, withCrc({7, 3, 2, 0, 1}));
    EXPECT_EQ(sim.interrupt(), 0);
    ::close(master);
    ::close(slave);
}

TEST(DrivesimModbus, TrafficLogAndOptions) {
    QTemporaryDir dir;
    const QString log = dir.filePath("traffic.log");
    {
        // The inner block ends the simulator before the log is opened, so the file is read only
        // once its writer has finished.
        DrivesimProcess sim({"--drive", "5:WQ20E", "--log", log});
        ASSERT_TRUE(sim.ok());
        Master m(sim.path());
        EXPECT_EQ(m.read(5, 0x3000), 1);
        EXPECT_EQ(sim.stop(), 0);
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The log holds frames as spaced hex; the CRC is left out of the searched text.
    EXPECT_TRUE(text.contains("RX 05 03 30 00 00 01")) << text.toStdString();
    EXPECT_TRUE(text.contains("TX 05 03 02 00 01")) << text.toStdString();

    // Runs that must end by themselves: 0 for information, 2 for a refused option. Among the
    // refused are station 0, which is the broadcast address, two drives on one station, and a rate
    // above 1.
    const struct {
        QStringList args;
        int exitCode;
    } runs[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--no-such-option"}, 2},
        {{"--drive", "0:TB20"}, 2},
        {{"--drive", "1:TB20", "--drive", "1:KR31E"}, 2},
        {{"--drop", "1.5"}, 2},
        {{"--parity", "mark"}, 2},
        {{"--fault", "4:7"}, 2},
        {{"--db", "/nonexistent/InverterD.jpg"}, 2},
        {{"--port", "/nonexistent/tty"}, 2},
    };
    for (const auto& r : runs) {
        QProcess p;
        p.start(QStringLiteral(DRIVESIM_PATH), r.args);
        // A run that wrongly accepts its options and starts serving does not exit, and fails here
        // after five seconds.
        ASSERT_TRUE(p.waitForFinished(5000)) << r.args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), r.exitCode) << r.args.join(' ').toStdString();
        if (r.args.first() == "--help") {
            const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
            for (const char* opt :
                 {"--port", "--drive", "--db", "--baud", "--parity", "--stop-bits", "--emulate-line",
                  "--turnaround", "--drop", "--corrupt", "--split", "--delay", "--noise", "--fault", "--log"})
                EXPECT_TRUE(help.contains(opt)) << opt;
        }
        if (r.args.first() == "--version") {
            // Compared as a whole, so any extra output fails. DD_VERSION has to be a string
            // literal, as it is joined to its neighbours when compiled.
            EXPECT_EQ(p.readAllStandardOutput(), QByteArray("drivesim " DD_VERSION "\n"));
        }
    }
}

} // namespace
