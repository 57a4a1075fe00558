// The real QSerialPort backend on a pseudo-terminal pair: the test plays the slave on the
// master side of the pty.

#include "QtCommPort.h"
#include "Bus.h"
#include "LinkTestUtil.h"
#include "PortPermission.h"
#include "PreciseTimer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        slavePath = QString::fromLocal8Bit(name);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        port.portName = slavePath;
        port.baudRate = 115200;
    }
    void TearDown() override {
        port.close();
        ::close(slave);
        ::close(master);
    }

    // Runs the event loop until cond() holds or the deadline passes.
    template <class F> bool waitFor(F cond, int ms = 3000) {
        QDeadlineTimer deadline(ms);
        while (!cond()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd p{master, POLLIN, 0};
            ::poll(&p, 1, 2);
            if (p.revents & POLLIN) drainMaster();
        }
        return true;
    }
    void drainMaster() {
        uint8_t buf[512];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            fromPort.insert(fromPort.end(), buf, buf + n);
    }
    void toPort(const Bytes& b) {
        ASSERT_EQ(::write(master, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }

    int master = -1, slave = -1;
    QString slavePath;
    QtCommPort port;
    Bytes fromPort;
};

TEST_F(PtyTest, OpensByFullPathAndRefusesASecondOpen) {
    QString error;
    ASSERT_TRUE(port.open(&error)) << error.toStdString();
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(port.open(&error));
    EXPECT_TRUE(error.startsWith("This serial port already opened"));
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write(reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST_F(PtyTest, OpenFailureGivesAMessage) {
    port.portName = "/dev/drivedesk-no-such-port";
    QString error;
    EXPECT_FALSE(port.open(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(port.isOpen());
}

TEST_F(PtyTest, WritesFramesAndDeliversChunksOfAtMost250Bytes) {
    ASSERT_TRUE(port.open());
    std::vector<Bytes> chunks;
    port.onData = [&](const uint8_t* d, int n) { chunks.emplace_back(d, d + n); };

    const Bytes frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    ASSERT_TRUE(port.write(frame.data(), static_cast<int>(frame.size())));
    EXPECT_FALSE(port.write(frame.data(), 0));
    ASSERT_TRUE(waitFor([&] { return fromPort.size() >= frame.size() && port.allWritten(); }));
    EXPECT_EQ(fromPort, frame);

    Bytes big(600);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    toPort(big);
    Bytes got;
    ASSERT_TRUE(waitFor([&] {
        got.clear();
        for (const auto& c : chunks)
            got.insert(got.end(), c.begin(), c.end());
        return got.size() >= big.size();
    }));
    EXPECT_EQ(got, big);
    for (const auto& c : chunks) {
        EXPECT_GT(c.size(), 0u);
        EXPECT_LE(c.size(), 250u);
    }
}

TEST_F(PtyTest, SchedulerPollsADriveThroughTheRealPort) {
    ASSERT_TRUE(port.open());
    FakeDirectory dir;
    Bus bus;
    PollScheduler list(bus, &port, &dir, true);
    list.pollIntervalMs = 300; // ample time for the test to answer; the first due tick is a time-out
    std::vector<uint16_t> received;
    list.onReplyForMain = [&](const ReplyEvent& e) { received.push_back(e.address); };
    bus.queueRequest(1, 3, 0xF002, 2, 0);

    ASSERT_TRUE(waitFor([&] { return fromPort.size() >= 8; }, 4000));
    EXPECT_EQ(fromPort, withCrc({1, 3, 0xF0, 0x02, 0x00, 0x02}));
    const Bytes reply = readReply(1, 2);
    toPort(Bytes(reply.begin(), reply.begin() + 3));
    waitFor([] { return false; }, 30);
    toPort(Bytes(reply.begin() + 3, reply.end()));
    ASSERT_TRUE(waitFor([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<uint16_t>{0xF002});
    EXPECT_EQ(bus.counters.good, 1);
    EXPECT_TRUE(bus.queues.oneShot.empty());
}

// The fast-send wait: never early, a new start replaces a pending one, a stopped timer stays silent.
TEST(PreciseTimerTest, FiresOnceNotBeforeItsDelay) {
    PreciseTimer timer;
    EXPECT_TRUE(timer.precise()); // a timerfd on Linux
    QElapsedTimer clock;
    std::vector<int64_t> firedUs;
    QObject::connect(&timer, &PreciseTimer::timeout, [&] { firedUs.push_back(clock.nsecsElapsed() / 1000); });

    struct Case {
        const char* name;
        std::vector<int64_t> startsUs; // started in turn, at once
        bool stop;
        int64_t notBeforeUs; // -1: must not fire
    };
    const Case cases[] = {
        {"sub-millisecond", {1750}, false, 1750},
        {"zero fires through the event loop", {0}, false, 0},
        {"restart replaces the pending start", {500, 6000}, false, 6000},
        {"stopped", {2000}, true, -1},
    };
    for (const auto& c : cases) {
        firedUs.clear();
        clock.start();
        for (const int64_t us : c.startsUs)
            timer.start(us);
        if (c.stop) timer.stop();
        QTest::qWait(30);
        if (c.notBeforeUs < 0) {
            EXPECT_TRUE(firedUs.empty()) << c.name;
            EXPECT_FALSE(timer.isActive()) << c.name;
            continue;
        }
        ASSERT_EQ(firedUs.size(), 1u) << c.name;
        EXPECT_GE(firedUs[0], c.notBeforeUs) << c.name;
        EXPECT_FALSE(timer.isActive()) << c.name;
    }

    // As in fast send: fired, then stopped (nothing is left to disarm), then started again.
    firedUs.clear();
    timer.start(500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firedUs.empty(); }, 1000));
    timer.stop();
    clock.start();
    timer.start(1000);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return firedUs.size() > 1; }, 1000));
    EXPECT_GE(firedUs[1], 1000);
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(20);
    EXPECT_EQ(firedUs.size(), 2u);
}

TEST(PortList, ListingDoesNotNeedAnOpenPort) {
    const QStringList names = QtCommPort::availablePortNames();
    for (const QString& n : names)
        EXPECT_FALSE(n.isEmpty());
}

// udev's by-id links are listed as full paths, and a port chosen by its bare number or path is
// known under its stable name; a port without one keeps the name it was given.
TEST(PortList, StableNamesFollowTheByIdLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString byId = dir.filePath(QStringLiteral("by-id"));
    ASSERT_TRUE(QDir().mkpath(byId));
    for (const char* dev : {"ttyUSB0", "ttyUSB1", "ttyS9"}) {
        QFile f(dir.filePath(QString::fromLatin1(dev)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString b = byId + QStringLiteral("/usb-FTDI_B-if00-port0");
    const QString a = byId + QStringLiteral("/usb-CH340_A-if00-port0");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ttyUSB1")), b));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ttyUSB0")), a));

    EXPECT_EQ(QtCommPort::stablePortNames(byId), (QStringList{a, b}));
    EXPECT_EQ(QtCommPort::stableNameOf(dir.filePath(QStringLiteral("ttyUSB1")), byId), b);
    EXPECT_EQ(QtCommPort::stableNameOf(a, byId), a);
    const QString plain = dir.filePath(QStringLiteral("ttyS9"));
    EXPECT_EQ(QtCommPort::stableNameOf(plain, byId), plain);
    EXPECT_EQ(QtCommPort::stableNameOf(QStringLiteral("ttyNone7"), byId), QStringLiteral("ttyNone7"));
    EXPECT_TRUE(QtCommPort::stablePortNames(dir.filePath(QStringLiteral("absent"))).isEmpty());
}

} // namespace

// A port refused "for lack of permission": the advice names the group that owns the device file
// (through a symbolic link, as udev's /dev/serial/by-id names are) and the command that fixes it,
// or, when this user may open the device after all, says that another program holds it.
TEST(PortPermission, AdviceNamesTheOwningGroup) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("ttyFake0"));
    QFile f(device);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct group* g = ::getuid() == 0 ? ::getgrnam("dialout") : nullptr;
    const gid_t gid = g ? g->gr_gid : ::getgid();
    ASSERT_EQ(::chown(QFile::encodeName(device).constData(), static_cast<uid_t>(-1), gid), 0);
    const struct group* owner = ::getgrgid(gid);
    ASSERT_NE(owner, nullptr);
    const QString groupName = QString::fromLocal8Bit(owner->gr_name);

    const QString link = dir.filePath(QStringLiteral("by-id-link"));
    ASSERT_TRUE(QFile::link(device, link));
    // A device this user may not open: the group to join (root may open anything).
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0), 0);
    if (::geteuid() != 0) {
        for (const QString& name : {device, link}) {
            const QString advice = portPermissionAdvice(name);
            EXPECT_TRUE(advice.contains(QStringLiteral("group \"%1\"").arg(groupName)))
                << advice.toStdString();
            EXPECT_TRUE(advice.contains(QStringLiteral("usermod -aG %1").arg(groupName)))
                << advice.toStdString();
            EXPECT_TRUE(advice.startsWith(name)) << advice.toStdString();
        }
    }
    // One it may open: the port was locked by another program.
    ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0600), 0);
    for (const QString& name : {device, link}) {
        const QString advice = portPermissionAdvice(name);
        EXPECT_TRUE(advice.contains(QStringLiteral("in use by another program"))) << advice.toStdString();
        EXPECT_TRUE(advice.startsWith(name)) << advice.toStdString();
    }
    EXPECT_TRUE(portPermissionAdvice(dir.filePath(QStringLiteral("absent"))).isEmpty());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
