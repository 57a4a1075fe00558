// Our link layer (PollScheduler on QtCommPort) against drivesim on a pseudo-terminal: cyclic polling,
// retries of one-shot requests when replies are dropped, resend after a corrupted CRC, replies
// in chunks, and fast send. The scheduler is ticked by hand; only the replies take real time.

#include "Bus.h"
#include "DrivesimProcess.h"
#include "Frames.h"
#include "PollScheduler.h"
#include "QtCommPort.h"
#include "TcpCommPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Stands in for the device layer: one token per station (the scheduler only passes the pointer on)
// and the replies it was asked to decode.
class FakeDirectory : public DeviceDirectory {
public:
    Device* findStation(uint8_t station) override {
        return station >= 1 && station <= 3 ? reinterpret_cast<Device*>(&tokens_[station]) : nullptr;
    }
    void decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) override {
        const int station = static_cast<int>(reinterpret_cast<char*>(dev) - tokens_);
        if (len >= 7 && recBuf[1] == 3) last[{station, addr}] = (recBuf[3] << 8) | recBuf[4];
        ++decoded;
    }
    std::map<std::pair<int, int>, int> last; // (station, request address) -> first register
    int decoded = 0;

private:
    char tokens_[4] = {};
};

class LinkAgainstSim : public ::testing::Test {
protected:
    void SetUp() override { resetMessageLog(); }
    void TearDown() override {
        list.reset();
        if (port) port->close();
        port.reset();
    }

    // Starts drivesim, opens our port on its pty (or, with --listen, over TCP as to a serial
    // gateway) and builds a scheduler that is ticked by hand.
    void start(const QStringList& args) {
        sim = std::make_unique<DrivesimProcess>(args);
        ASSERT_TRUE(sim->ok()) << sim->errorText().toStdString();
        if (TcpCommPort::isTcpName(sim->path()))
            port = std::make_unique<TcpCommPort>();
        else
            port = std::make_unique<QtCommPort>();
        port->portName = sim->path();
        port->baudRate = 9600;
        QString err;
        ASSERT_TRUE(port->open(&err)) << err.toStdString();
        list = std::make_unique<PollScheduler>(bus, port.get(), &dir, false);
        list->pollIntervalMs = 50;
    }
    // Ticks until the poll interval has passed once (one send, after a time-out step if unanswered).
    // Real ticks are 10 ms apart: the line has had its silent interval after the last reply.
    void dueTick() {
        QTest::qWait(5);
        for (int i = 0; i < list->pollIntervalMs / 10; ++i)
            list->onTick();
    }
    // Waits on the event loop until the reply to the last request was processed (or gives up).
    bool awaitReply(int ms = 1500) {
        return QTest::qWaitFor([this] { return !bus.line.awaiting; }, ms);
    }
    LinkCounters& counters() { return bus.counters; }

    FakeDirectory dir;
    std::unique_ptr<DrivesimProcess> sim;
    std::unique_ptr<CommPort> port;
    Bus bus; // outlives the scheduler
    std::unique_ptr<PollScheduler> list;
};

// The scheduler starts in the awaiting state, so its first due tick counts one time-out before
// it sends anything.
constexpr int kStartupTimeout = 1;

const QStringList kBus = {"--drive", "1:TB20", "--drive", "2:KR31E", "--drive", "3:AC60E"};

TEST_F(LinkAgainstSim, CyclicPollingOfSeveralStations) {
    start(kBus);
    bus.queueRequest(1, 3, 0x3000, 1, 89);
    bus.queueRequest(2, 3, 19, 10, 89);
    bus.queueRequest(3, 3, 0, 15, 89);
    bus.queueRequest(1, 3, 0xF002, 12, 105); // every fifth cycle only
    for (int i = 0; i < 12; ++i) {
        dueTick();
        ASSERT_TRUE(awaitReply()) << "poll " << i;
    }
    EXPECT_EQ(counters().sent, 12);
    EXPECT_EQ(counters().good, 12);
    EXPECT_EQ(counters().timeouts, kStartupTimeout);
    EXPECT_EQ(dir.decoded, 12);
    EXPECT_EQ((dir.last[{1, 0x3000}]), 3); // stopped
    EXPECT_EQ((dir.last[{2, 19}]), 0);     // register 19; fault and state follow at 27, 28
    EXPECT_EQ((dir.last[{3, 0}]), 45);     // compressor pressure 0.45 MPa
    EXPECT_EQ((dir.last[{1, 0xF002}]), 0); // read in cycle 5 (and 10)
}

// The same frames through a TCP connection, as to an Ethernet-to-RS-485 gateway; a lost
// connection is logged, closes the port, and the next open connects again.
TEST_F(LinkAgainstSim, OverATcpGateway) {
    start(QStringList(kBus) << "--listen"
                            << "0");
    ASSERT_TRUE(port->portName.startsWith("tcp:127.0.0.1:"));
    EXPECT_FALSE(port->needsSilentInterval());
    bus.queueRequest(1, 3, 0x3000, 1, 89);
    bus.queueRequest(3, 3, 0, 15, 89);
    ASSERT_TRUE(bus.queueRequest(1, 6, 0xF011, 4321, 2));
    ASSERT_TRUE(bus.queueRequest(1, 3, 0xF011, 1, 2));
    for (int i = 0; i < 6; ++i) {
        dueTick();
        ASSERT_TRUE(awaitReply()) << "request " << i;
    }
    EXPECT_EQ(counters().good, 6);
    EXPECT_EQ((dir.last[{1, 0x3000}]), 3);
    EXPECT_EQ((dir.last[{3, 0}]), 45);
    EXPECT_EQ((dir.last[{1, 0xF011}]), 4321);

    const QString address = port->portName;
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !port->isOpen(); }, 2000));
    bool logged = false;
    for (int i = 0; i < messageLog().count(); ++i)
        logged = logged || messageLog().at(i)->text.contains("Connection to " + address + " lost");
    EXPECT_TRUE(logged);
    QString err;
    EXPECT_FALSE(port->open(&err));
    EXPECT_TRUE(err.contains(address)) << err.toStdString();

    // The gateway comes back at the same address: the next open connects and polling goes on.
    const QString portNumber = address.section(':', -1);
    sim = std::make_unique<DrivesimProcess>(QStringList(kBus) << "--listen" << portNumber);
    ASSERT_TRUE(sim->ok()) << sim->errorText().toStdString();
    ASSERT_TRUE(port->open(&err)) << err.toStdString();
    const int goodBefore = counters().good;
    ASSERT_TRUE(bus.queueRequest(1, 3, 0x3000, 1, 2));
    for (int i = 0; i < 3 && counters().good == goodBefore; ++i) {
        dueTick();
        awaitReply();
    }
    EXPECT_EQ(counters().good, goodBefore + 1);
}

// The same polling through a Modbus TCP server (MBAP framing, no CRC on the wire): the scheduler
// sees RTU frames as on every other port.
TEST_F(LinkAgainstSim, OverModbusTcp) {
    start(QStringList(kBus) << "--listen-mbtcp"
                            << "0");
    ASSERT_TRUE(port->portName.startsWith("mbtcp:127.0.0.1:")) << port->portName.toStdString();
    bus.queueRequest(1, 3, 0x3000, 1, 89);
    bus.queueRequest(3, 3, 0, 15, 89);
    ASSERT_TRUE(bus.queueRequest(1, 6, 0xF011, 4321, 2));
    ASSERT_TRUE(bus.queueRequest(1, 3, 0xF011, 1, 2));
    ASSERT_TRUE(bus.queueRequest(9, 3, 0x3000, 1, 0)); // no such station: no reply, a time-out
    for (int i = 0; i < 7; ++i) {
        dueTick();
        awaitReply();
    }
    EXPECT_EQ(counters().good, 6);
    EXPECT_EQ((dir.last[{1, 0x3000}]), 3);
    EXPECT_NEAR((dir.last[{3, 0}]), 45, 5); // the compressor's pressure, about 0.45 MPa
    EXPECT_EQ((dir.last[{1, 0xF011}]), 4321);
    EXPECT_EQ(static_cast<TcpCommPort*>(port.get())->staleReplies(), 0);
}

// Modbus TCP tells late and repeated replies apart exactly: a reply that carries another
// request's transaction id is dropped and counted, and only the reply to the request on the
// line is taken.
TEST(ModbusTcpPort, ARepliesWithAnotherTransactionIdIsNeverTaken) {
    resetMessageLog();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, &request] {
            request += peer->readAll();
            if (request.size() < 12) return;
            // A stale reply (the id before) with another value, then the true one twice (a
            // repeating gateway): only the first true one counts.
            const auto reply = [&](int transaction, int value) {
                QByteArray r;
                for (const int b : {transaction >> 8, transaction & 0xFF, 0, 0, 0, 5,
                                    int(uint8_t(request[6])), 3, 2, value >> 8, value & 0xFF})
                    r.append(char(b));
                return r;
            };
            const int id = (uint8_t(request[0]) << 8) | uint8_t(request[1]);
            peer->write(reply(id - 1, 0x0BAD) + reply(id, 0x1234) + reply(id, 0x0BAD));
        });
    });
    TcpCommPort port;
    port.portName = QStringLiteral("mbtcp:127.0.0.1:%1").arg(server.serverPort());
    port.connectWaitMs = TcpCommPort::kConnectTimeoutMs;
    std::vector<QByteArray> frames;
    port.onData = [&](const uint8_t* data, int len) {
        frames.emplace_back(reinterpret_cast<const char*>(data), len);
    };
    ASSERT_TRUE(port.open());
    port.write(std::array<uint8_t, 1>{}.data(), 0); // refused: nothing to send
    uint8_t frame[8] = {7, 3, 0x30, 0x00, 0, 1, 0, 0};
    ASSERT_EQ(appendCrc(frame, 6), 8);
    ASSERT_TRUE(port.write(frame, 8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.staleReplies() >= 2; }, 3000));
    // On the wire: MBAP header (protocol 0, length 6, unit 7), the PDU, no CRC.
    ASSERT_EQ(request.size(), 12);
    EXPECT_EQ(request.mid(2, 5), QByteArray::fromHex("0000000607"));
    EXPECT_EQ(request.mid(7), QByteArray::fromHex("0330000001"));
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].size(), 7);
    EXPECT_EQ(frames[0].left(5), QByteArray::fromHex("0703021234"));
    EXPECT_TRUE(crcMatches(reinterpret_cast<const uint8_t*>(frames[0].constData()), 7));
}

TEST(TcpPortName, Parsing) {
    struct Case {
        const char* name;
        const char* host;
        int port; // 0: refused
    } cases[] = {{"tcp:192.168.1.50:4001", "192.168.1.50", 4001},
                 {"TCP:gw.local:502", "gw.local", 502},
                 {"tcp:[fe80::1]:502", "fe80::1", 502},
                 {"tcp:host", "", 0},
                 {"tcp::502", "", 0},
                 {"tcp:host:70000", "", 0},
                 {"tcp:host:0", "", 0},
                 {"/dev/ttyUSB0", "", 0},
                 // Modbus TCP: the port may be left out (502).
                 {"mbtcp:10.0.0.7", "10.0.0.7", 502},
                 {"MBTCP:gw.local:1502", "gw.local", 1502},
                 {"mbtcp:[::1]", "::1", 502},
                 {"mbtcp:[::1]:1502", "::1", 1502},
                 {"mbtcp:fe80::1", "", 0},
                 {"mbtcp:", "", 0},
                 {"mbtcp:host:x", "", 0}};
    for (const Case& c : cases) {
        const auto a = TcpCommPort::parse(QString::fromLatin1(c.name));
        EXPECT_EQ(a.has_value(), c.port != 0) << c.name;
        if (a && c.port) {
            EXPECT_EQ(a->host, QString::fromLatin1(c.host)) << c.name;
            EXPECT_EQ(a->port, c.port) << c.name;
        }
    }
}

// A peer that sends nothing but junk, as fast as it can: it is disconnected and reported, and
// what was read meanwhile never took more than a bounded share of each event-loop pass.
TEST(TcpFlood, APeerThatOnlyFloodsIsDisconnectedAndReported) {
    resetMessageLog();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray junk(qsizetype(64) * 1024, '\x55');
    QTimer pump;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(&pump, &QTimer::timeout, peer, [peer, &junk] {
            if (peer->bytesToWrite() < qint64(1024) * 1024) peer->write(junk);
        });
        QObject::connect(peer, &QTcpSocket::disconnected, &pump, &QTimer::stop);
        pump.start(1);
    });
    TcpCommPort port;
    port.portName = QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort());
    port.connectWaitMs = TcpCommPort::kConnectTimeoutMs;
    qint64 received = 0;
    int largestPass = 0;
    port.onData = [&](const uint8_t*, int len) {
        received += len;
        largestPass = std::max(largestPass, len);
    };
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !port.isOpen(); }, 2 * TcpCommPort::kFloodWindowMs + 2000));
    pump.stop();
    bool reported = false;
    for (const auto& m : messageLog().entries)
        reported = reported || m->text.contains(QStringLiteral("not a Modbus peer"));
    EXPECT_TRUE(reported);
    EXPECT_LE(received, 256 + TcpCommPort::kFloodAllowance + TcpCommPort::kMaxReadPerPass);
    EXPECT_LE(largestPass, TcpCommPort::kMaxChunk);
}

// A gateway that never completes the handshake: a listening socket whose accept queue is full
// drops every further SYN, as an unreachable host does. Reconnecting as the port watch does
// (open() every 200 ms) must never hold the event loop: the longest gap of a 5 ms ticker is
// measured while the connection is tried and given up.
TEST(TcpConnect, AGatewayThatNeverAnswersNeverHoldsTheEventLoop) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0); // takes the one place in the queue
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), len), 0);

    TcpCommPort port;
    port.portName = QStringLiteral("tcp:127.0.0.1:%1").arg(ntohs(addr.sin_port));
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    int attempts = 0;
    bool everOpen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++attempts;
        everOpen = everOpen || port.open();
    });
    ticker.start(5);
    watch.start(200);
    QTest::qWait(TcpCommPort::kConnectTimeoutMs + 1000);
    ticker.stop();
    watch.stop();
    port.close();
    ::close(filler);
    ::close(listener);
    EXPECT_FALSE(everOpen);
    EXPECT_GE(attempts, 15);
    RecordProperty("longest_stall_ms", static_cast<int>(longest));
    // The port waits connectWaitMs (20 ms) at most per attempt; the rest is scheduling noise.
    EXPECT_LT(longest, 100) << "longest stall " << longest << " ms";
}

TEST_F(LinkAgainstSim, OneShotRetriesWhenRepliesAreDropped) {
    QTemporaryDir tmp;
    const QString log = tmp.filePath("traffic.log");
    start({"--drive", "1:TB20", "--drop", "1", "--log", log});
    ASSERT_TRUE(bus.queueRequest(1, 6, 0xF011, 123, 2)); // two retries
    // Sent, timed out, the station's late-reply horizon before the next try.
    for (int i = 0; i < 40 && !bus.queues.oneShot.empty(); ++i)
        dueTick();
    EXPECT_EQ(counters().sent, 3);
    EXPECT_EQ(counters().timeouts, kStartupTimeout + 3);
    EXPECT_TRUE(bus.queues.oneShot.empty());
    // Each of the three sends reached the drive, which obeyed and stayed silent.
    auto rxCount = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("RX 01 06 F0 11 00 7B") : 0;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return rxCount() == 3; }, 3000)) << rxCount();
    EXPECT_EQ(sim->stop(), 0);
}

TEST_F(LinkAgainstSim, PartlyDroppedRepliesStillCompleteTheWrite) {
    start({"--drive", "1:TB20", "--drop", "0.5", "--seed", "7"});
    ASSERT_TRUE(bus.queueRequest(1, 6, 0xF011, 321, 10));
    for (int i = 0; i < 80 && !bus.queues.oneShot.empty(); ++i) {
        dueTick();
        awaitReply(300);
    }
    EXPECT_TRUE(bus.queues.oneShot.empty());
    EXPECT_EQ(counters().good, 1);
    // The value arrived: read it back.
    ASSERT_TRUE(bus.queueRequest(1, 3, 0xF011, 1, 10));
    for (int i = 0; i < 80 && !bus.queues.oneShot.empty(); ++i) {
        dueTick();
        awaitReply(300);
    }
    EXPECT_EQ((dir.last[{1, 0xF011}]), 321);
}

TEST_F(LinkAgainstSim, CorruptedCrcIsAFailedAttemptLikeATimeOut) {
    start({"--drive", "1:TB20", "--corrupt", "1"});
    ASSERT_TRUE(bus.queueRequest(1, 3, 0x3000, 1, 1)); // one retry
    for (int i = 0; i < 2; ++i) {
        dueTick();
        ASSERT_TRUE(awaitReply()) << i;
    }
    EXPECT_TRUE(bus.queues.oneShot.empty()); // both attempts failed: dropped
    for (int i = 0; i < 3; ++i)
        dueTick(); // nothing left to send: the bus is idle, not stuck on the record
    EXPECT_EQ(counters().sent, 2);
    EXPECT_EQ(counters().received, 2);
    EXPECT_EQ(counters().good, 0);
    EXPECT_EQ(dir.decoded, 0);
}

// Three stations polled on the real 10 ms timer for a while; the decoder checks that every reply
// it is handed is the answer of its own station with the register count asked for.
struct PollRun {
    std::map<int, int> asked;   // station -> requests written
    std::map<int, int> decoded; // station -> replies decoded
    int wrong = 0;              // replies decoded into a device they do not belong to
    LinkCounters counters;      // of the bus at the end of the run
};

class CheckingDirectory : public DeviceDirectory {
public:
    explicit CheckingDirectory(PollRun& run) : run_(run) {}
    Device* findStation(uint8_t station) override {
        return station >= 1 && station <= 3 ? reinterpret_cast<Device*>(&tokens_[station]) : nullptr;
    }
    void decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) override {
        const int station = static_cast<int>(reinterpret_cast<char*>(dev) - tokens_);
        const int count = station == 1 ? 1 : station == 2 ? 10 : 15;
        const uint16_t expectedAddr = station == 1 ? 0x3000 : station == 2 ? 19 : 0;
        if (recBuf[0] != station || recBuf[1] != 3 || recBuf[2] != 2 * count || len != 2 * count + 5 ||
            addr != expectedAddr)
            ++run_.wrong;
        ++run_.decoded[station];
    }

private:
    PollRun& run_;
    char tokens_[4] = {};
};

PollRun pollFor(const QString& path, int ms, bool fast, int intervalMs) {
    PollRun run;
    CheckingDirectory dir(run);
    QtCommPort port;
    port.portName = path;
    port.baudRate = 9600;
    if (!port.open()) return run;
    Bus bus;
    {
        PollScheduler list(bus, &port, &dir, true);
        list.pollIntervalMs = static_cast<uint16_t>(intervalMs);
        list.fastSend = fast;
        list.onRequestSent = [&](std::span<const uint8_t> request) { ++run.asked[request[0]]; };
        bus.queueRequest(1, 3, 0x3000, 1, 89);
        bus.queueRequest(2, 3, 19, 10, 89);
        bus.queueRequest(3, 3, 0, 15, 89);
        QTest::qWait(ms);
        list.setPollingEnabled(false);
    }
    run.counters = bus.counters;
    port.close();
    return run;
}

bool loggedSource(const char* source) {
    for (const auto& m : messageLog().entries)
        if (m->source == QLatin1String(source)) return true;
    return false;
}

TEST_F(LinkAgainstSim, LateRepliesNeverReachAnotherDeviceAndEveryStationIsStillPolled) {
    // Every reply comes 70 ms after its request while the link waits only 50 ms: each one lands
    // while the next station's request is outstanding (or nothing is).
    for (const bool fast : {false, true}) {
        resetMessageLog();
        DrivesimProcess slow(
            {"--drive", "1:TB20", "--drive", "2:KR31E", "--drive", "3:AC60E", "--delay", "70"});
        ASSERT_TRUE(slow.ok()) << slow.errorText().toStdString();
        const PollRun run = pollFor(slow.path(), 2000, fast, 50);
        EXPECT_EQ(run.wrong, 0) << "fast " << fast;
        // Ticks run late on a loaded machine, so a reply may now and then still come in time and
        // be used (correctly); most are late and discarded.
        EXPECT_GT(run.counters.received, run.counters.good + 5) << "fast " << fast;
        EXPECT_TRUE(loggedSource("ReplyMismatch") || loggedSource("LateReply"));
        for (int st = 1; st <= 3; ++st)
            EXPECT_GE(run.asked.count(st) ? run.asked.at(st) : 0, 5) << "station " << st << " fast " << fast;
    }
}

TEST_F(LinkAgainstSim, DamagedRepliesNeverStallTheBusNorReachADevice) {
    for (const bool fast : {false, true}) {
        resetMessageLog();
        DrivesimProcess noisy({"--drive", "1:TB20", "--drive", "2:KR31E", "--drive", "3:AC60E", "--corrupt",
                               "0.4", "--seed", "11"});
        ASSERT_TRUE(noisy.ok()) << noisy.errorText().toStdString();
        const PollRun run = pollFor(noisy.path(), 2000, fast, 50);
        EXPECT_EQ(run.wrong, 0) << "fast " << fast;
        EXPECT_TRUE(loggedSource("CRCErr")) << "fast " << fast;
        for (int st = 1; st <= 3; ++st) {
            EXPECT_GE(run.asked.count(st) ? run.asked.at(st) : 0, 5) << "station " << st << " fast " << fast;
            EXPECT_GE(run.decoded.count(st) ? run.decoded.at(st) : 0, 2)
                << "station " << st << " fast " << fast;
        }
        // Damaged replies end their attempt at once: hardly any time-outs.
        EXPECT_LE(run.counters.timeouts, 3) << "fast " << fast;
    }
}

TEST_F(LinkAgainstSim, RepliesInChunksAreReassembled) {
    start({"--drive", "1:TB20", "--split"});
    bus.queueRequest(1, 3, 0xF002, 12, 89);
    bus.queueRequest(1, 3, 0x7000, 30, 89);
    for (int i = 0; i < 10; ++i) {
        dueTick();
        ASSERT_TRUE(awaitReply()) << i;
    }
    EXPECT_EQ(counters().good, 10);
    EXPECT_EQ(counters().received, 10);
    EXPECT_EQ((dir.last[{1, 0xF002}]), 0);
    EXPECT_EQ(dir.decoded, 10);
}

TEST_F(LinkAgainstSim, FastSendGoesOnAfterTheSilentIntervalNotThePollInterval) {
    start({"--drive", "1:TB20", "--baud", "115200", "--emulate-line"});
    port->baudRate = 115200;
    list->fastSend = true;
    // Fast send from the first answer: the clean answers it otherwise waits for are the
    // scheduler tests' business.
    list->cleanRepliesBeforeFastSend = 0;
    list->pollIntervalMs = 1000; // would hold the next request for a second without fast send
    bus.queueRequest(1, 3, 0x3000, 1, 89);
    for (int i = 0; i < 100; ++i)
        list->onTick(); // one due tick: the first request leaves
    ASSERT_EQ(counters().sent, 1);
    for (int i = 2; i <= 6; ++i) {
        ASSERT_TRUE(awaitReply()) << i;
        ASSERT_TRUE(list->fastSendPending());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                list->runPendingFastSend();
                return counters().sent == i;
            },
            1000))
            << i;
        EXPECT_LT(list->msSinceSend, list->pollIntervalMs);
    }
    EXPECT_EQ(counters().timeouts, kStartupTimeout);
}

} // namespace
