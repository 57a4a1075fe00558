// The in-process port: replies come back on the event loop, after the line time when emulated.

#include "SimCommPort.h"
#include "Bus.h"
#include "PollScheduler.h"
#include "SimPort.h"
#include "SimTestUtil.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(SimCommPort, RepliesArriveOnTheEventLoop) {
    auto port = makeSimPort(QStringLiteral("/nonexistent"));
    Bytes got;
    port->onData = [&](const uint8_t* d, int n) { got.insert(got.end(), d, d + n); };
    const Bytes f = read03(2, 28, 1);
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(port->write(f.data(), int(f.size())));
    ASSERT_TRUE(port->open());
    EXPECT_TRUE(port->isOpen());
    EXPECT_EQ(port->portName, QStringLiteral("SIM"));
    ASSERT_TRUE(port->write(f.data(), int(f.size())));
    EXPECT_TRUE(got.empty()); // never inside the write
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 2000));
    EXPECT_EQ(got, withCrc({2, 3, 2, 0, 1}));
    port->close();
    EXPECT_FALSE(port->isOpen());
}

TEST(SimCommPort, DefaultBusHasThreeFamiliesReadyForTheLink) {
    auto port = makeSimPort(QString());
    auto* sim = dynamic_cast<SimCommPort*>(port.get());
    ASSERT_NE(sim, nullptr);
    SimEngine& e = sim->engine();
    EXPECT_EQ(e.stations(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(e.drive(1)->type(), "TB20");
    EXPECT_EQ(e.drive(2)->family(), SimFamily::K);
    EXPECT_EQ(e.drive(3)->family(), SimFamily::Compressor);
    EXPECT_EQ(reg(e, 1, 0xF002), 2);
    EXPECT_EQ(reg(e, 2, 102), 2);
    // The panel's one-time reads are answered by every drive of the default bus.
    EXPECT_EQ(ask(e, read03(1, 0xF002, 12)).size(), 29u);
    EXPECT_EQ(ask(e, read03(2, 101, 5)).size(), 15u);
    EXPECT_EQ(ask(e, read03(3, 0xF002, 12)).size(), 29u);
    EXPECT_TRUE(isSimPortName("sim"));
    EXPECT_FALSE(isSimPortName("/dev/ttyUSB0"));
}

TEST(SimCommPort, EmulatedLineDelaysTheReplyAndTheSendEmptyFlag) {
    auto engine = std::make_unique<SimEngine>();
    engine->addDrive(1, "TB20");
    SimCommPort port(std::move(engine));
    port.baudRate = 9600;
    port.setLineEmulation(true);
    ASSERT_TRUE(port.open());
    Bytes got;
    port.onData = [&](const uint8_t* d, int n) { got.insert(got.end(), d, d + n); };
    const Bytes f = read03(1, 0xF002, 12);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(port.write(f.data(), int(f.size())));
    EXPECT_FALSE(port.allWritten()); // 8 bytes take over 8 ms at 9600 baud
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 29; }, 2000));
    EXPECT_TRUE(port.allWritten());
    // Request and reply on the wire: 37 characters of 10 bits.
    EXPECT_GE(t.elapsed(), 37 * 10 * 1000 / 9600);
}

TEST(SimCommPort, OurSchedulerPollsTheDemoBus) {
    resetMessageLog();
    auto port = makeSimPort(QString());
    ASSERT_TRUE(port->open());
    Bus bus;
    PollScheduler list(bus, port.get(), nullptr, false);
    // The cyclic requests of the demo's settings for the three drives.
    bus.queueRequest(1, 3, 0x7000, 12, 89);
    bus.queueRequest(1, 3, 0x3000, 1, 89);
    bus.queueRequest(2, 3, 0, 10, 89);
    bus.queueRequest(2, 3, 19, 10, 89);
    bus.queueRequest(3, 3, 0, 15, 89);
    bus.queueRequest(1, 6, 0x2000, 1, 0); // and a run command
    auto& w = bus;
    for (int i = 0; i < 12; ++i) {
        QTest::qWait(5); // real ticks are 10 ms apart: the line had its silent interval
        for (int k = 0; k < list.pollIntervalMs / 10; ++k)
            list.onTick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.line.awaiting; }, 2000)) << i;
    }
    EXPECT_EQ(w.counters.good, 12);
    EXPECT_EQ(w.counters.timeouts, 1); // the start-up time-out only
    auto* sim = dynamic_cast<SimCommPort*>(port.get());
    EXPECT_TRUE(sim->engine().drive(1)->running());
}

} // namespace
