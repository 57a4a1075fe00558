// The oscilloscope's recording against drivesim on a pseudo-terminal: ten seconds of the
// running frequency while the drive ramps up, one sample per dispatched reply.

#include "Bus.h"
#include "Device.h"
#include "DrivesimProcess.h"
#include "PollScheduler.h"
#include "QtCommPort.h"
#include "ScopeLink.h"
#include "ScopeRecording.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class Drive : public DeviceDirectory {
public:
    Device* findStation(uint8_t station) override { return station == 1 ? &dev : nullptr; }
    void decodeReply(Device* d, uint16_t addr, const uint8_t* recBuf, int len) override {
        d->decodeReply(addr, recBuf, len);
    }
    Device dev;
};

class NoCurves : public CurveSink {
public:
    int pointCount(int) const override { return 0; }
    void append(int, double) override {}
    void setY(int, int, double) override {}
    void clear(int) override {}
    bool shown(int) const override { return false; }
    void setShown(int, bool) override {}
};

TEST(ScopeAgainstSim, TheFrequencyRisesWhileTheDriveRampsAndThePeriodIsTheReplyPeriod) {
    resetMessageLog();
    DrivesimProcess sim({"--drive", "1:TB20", "--commissioned", "--accel", "4"});
    ASSERT_TRUE(sim.ok()) << sim.errorText().toStdString();
    QtCommPort port;
    port.portName = sim.path();
    port.baudRate = 9600;
    QString err;
    ASSERT_TRUE(port.open(&err)) << err.toStdString();
    Drive drive;
    drive.dev.setStation(1);
    drive.dev.typeCode = QStringLiteral("TB20");

    ScopeRecording rec;
    rec.setChannel(0, true, 0x7000, 100.0); // running frequency
    rec.setChannel(1, true, 0x7004, 100.0); // output current
    QElapsedTimer clock;
    clock.start();
    std::vector<int64_t> replyTimes;
    Bus bus;
    drive.dev.setBus(&bus);
    {
        PollScheduler scheduler(bus, &port, &drive, true);
        scheduler.pollIntervalMs = 50;
        scheduler.onReplyForWindow = [&](const ReplyEvent&) {
            replyTimes.push_back(clock.elapsed());
            rec.sample(drive.dev);
        };
        ASSERT_TRUE(bus.queueRequest(1, 3, 0x7000, 6, kCyclicControl));
        EXPECT_FALSE(trimCyclicForRecording(bus.queues, 1, QStringLiteral("TB20")) &&
                     bus.queues.cyclic.empty());           // the drive's own read stays
        ASSERT_TRUE(bus.queueRequest(1, 6, 0x2000, 1, 3)); // run forward
        const int64_t started = clock.elapsed();
        rec.start(started);
        QTest::qWait(10000);
        NoCurves curves;
        ASSERT_TRUE(rec.drawTick(curves, clock.elapsed()));
        rec.stop();
        port.close();
    }
    const int n = rec.writeIndex();
    ASSERT_GT(n, 100) << "too few replies in 10 s";
    ASSERT_EQ(size_t(rec.sampleCounter()), replyTimes.size());
    const uint16_t* hz = rec.ring(0);
    // Replies before the first read of the block (the run command) record the not-read marker.
    int first = 0;
    while (first < n && hz[first] == kNoValue)
        ++first;
    ASSERT_LT(first, 3);
    for (int i = first + 1; i < n; ++i)
        ASSERT_GE(hz[i], hz[i - 1]) << "sample " << i;
    EXPECT_GT(hz[n - 1], hz[first] + 2000); // more than 20 Hz gained in ten seconds at 4 Hz/s
    EXPECT_NE(rec.ring(1)[n - 1], kNoValue);

    const double replyPeriod = double(replyTimes.back() - replyTimes.front()) / double(replyTimes.size() - 1);
    EXPECT_NEAR(rec.periodMs(), replyPeriod, 0.05 * replyPeriod);
    EXPECT_GE(rec.periodMs(), 45.0); // one reply per poll interval, at most
}

} // namespace
