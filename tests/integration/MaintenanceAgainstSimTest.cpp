// The maintenance jobs against drivesim on a pseudo-terminal, with our link layer and device
// model: factory defaults with the right and a wrong password, clearing the records, reading
// a drive's fault history into the message log through the record chain, and self-learning.

#include "Bus.h"
#include "Device.h"
#include "DrivesimProcess.h"
#include "FaultRecordChain.h"
#include "MaintenanceRules.h"
#include "PollScheduler.h"
#include "QtCommPort.h"

#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {

class Devices : public DeviceDirectory {
public:
    Device* findStation(uint8_t station) override {
        const auto it = byStation.find(station);
        return it == byStation.end() ? nullptr : it->second.get();
    }
    void decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) override {
        dev->decodeReply(addr, recBuf, len);
    }
    std::map<uint8_t, std::unique_ptr<Device>> byStation;
};

class MaintenanceAgainstSim : public ::testing::Test {
protected:
    void SetUp() override { resetMessageLog(); }
    void TearDown() override {
        scheduler.reset();
        if (port) port->close();
        port.reset();
    }

    Device& start(const QStringList& args, const QString& type) {
        sim = std::make_unique<DrivesimProcess>(args);
        EXPECT_TRUE(sim->ok()) << sim->errorText().toStdString();
        port = std::make_unique<QtCommPort>();
        port->portName = sim->path();
        port->baudRate = 9600;
        QString err;
        EXPECT_TRUE(port->open(&err)) << err.toStdString();
        scheduler = std::make_unique<PollScheduler>(bus, port.get(), &devices, false);
        scheduler->pollIntervalMs = 50;
        scheduler->onReplyForWindow = [this](const ReplyEvent& e) {
            replies.push_back({e.address, std::vector<uint8_t>(e.reply.begin(), e.reply.end())});
        };
        auto dev = std::make_unique<Device>(QStringLiteral("drive"), QString());
        dev->setStation(1);
        dev->setBus(&bus);
        dev->typeCode = type;
        Device& d = *dev;
        devices.byStation[1] = std::move(dev);
        return d;
    }
    // Sends the queued one-shot requests one by one and waits for each answer (or time-out).
    void drain() {
        for (int i = 0; i < 40 && (!bus.queues.oneShot.empty() || bus.line.awaiting); ++i) {
            QTest::qWait(5); // real ticks are 10 ms apart: the line had its silent interval
            for (int t = 0; t < scheduler->pollIntervalMs / 10; ++t)
                scheduler->onTick();
            (void)QTest::qWaitFor([this] { return !bus.line.awaiting; }, 500);
        }
    }
    void write(const std::vector<RegisterWrite>& writes) {
        for (const RegisterWrite& w : writes)
            ASSERT_TRUE(bus.queueRequest(1, 6, w.address, w.value, 0));
        drain();
    }
    int readOne(uint16_t addr) {
        replies.clear();
        EXPECT_TRUE(bus.queueRequest(1, 3, addr, 1, 2));
        drain();
        for (const auto& [a, frame] : replies) {
            const auto regs = readReplyRegisters(frame);
            if (a == addr && regs.size() == 1) return regs[0];
        }
        return -1;
    }

    Devices devices;
    std::unique_ptr<DrivesimProcess> sim;
    std::unique_ptr<QtCommPort> port;
    Bus bus; // outlives the scheduler
    std::unique_ptr<PollScheduler> scheduler;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> replies;
};

TEST_F(MaintenanceAgainstSim, RestoreDefaultsOnlyWithTheRightPassword) {
    start({"--drive", "1:TB20", "--password", "1:1234"}, QStringLiteral("TB20"));
    write({{0xF003, 9}});
    ASSERT_EQ(readOne(0xF003), 9);

    // The drive refuses a wrong password, and with it the command.
    write(factoryCommand(QStringLiteral("TB20"), FactoryJob::RestoreDefaults, QStringLiteral("1111")).writes);
    EXPECT_EQ(readOne(0xF003), 9);
    EXPECT_GE(bus.counters.sent, 4);

    write(factoryCommand(QStringLiteral("TB20"), FactoryJob::RestoreDefaults, QStringLiteral("1234")).writes);
    EXPECT_EQ(readOne(0xF003), 0);
    EXPECT_EQ(sim->stop(), 0);
}

TEST_F(MaintenanceAgainstSim, FaultHistoryIsReadIntoTheLogAndCleared) {
    // The newest fault is given last: history 7 (record 1), 5, 2.
    Device& dev = start(
        {"--drive", "1:TB20", "--password", "1:42", "--fault", "1:2", "--fault", "1:5", "--fault", "1:7"},
        QStringLiteral("TB20"));
    auto readHistory = [&] {
        FaultRecordChain chain;
        const FaultRead first = FaultRecordChain::firstRead(dev.typeCode);
        std::vector<FaultRead> reads{first};
        for (size_t i = 0; i < reads.size(); ++i) {
            replies.clear();
            ASSERT_TRUE(bus.queueRequest(1, 3, reads[i].address, uint16_t(reads[i].count), 0));
            drain();
            ASSERT_EQ(replies.size(), 1u) << "read at " << reads[i].address;
            const FaultChainStep step =
                chain.onReply(replies[0].first, readReplyRegisters(replies[0].second));
            for (const FaultRecordWords& rec : step.records)
                dev.logFaultRecord(rec);
            if (step.next) reads.push_back(*step.next);
        }
    };
    readHistory();
    MessageLog& log = messageLog();
    ASSERT_EQ(log.count(), 3);
    EXPECT_EQ(log.at(0)->faultCode, 7);
    EXPECT_EQ(log.at(0)->text, QStringLiteral("恒速过电压"));
    EXPECT_EQ(log.at(1)->faultCode, 5);
    EXPECT_EQ(log.at(2)->faultCode, 2);
    EXPECT_EQ(log.at(2)->showCount, 101);

    // Read again: the same occurrences are recognised, nothing is added.
    readHistory();
    EXPECT_EQ(log.count(), 3);

    // Clearing the records empties the drive's history: the next reading adds nothing.
    write(factoryCommand(dev.typeCode, FactoryJob::ClearRecords, QStringLiteral("42")).writes);
    log.clear();
    readHistory();
    EXPECT_EQ(log.count(), 0);
    EXPECT_EQ(readOne(0xF910), 0);
}

TEST_F(MaintenanceAgainstSim, FamilyKRestoresThroughRegister117) {
    start({"--drive", "1:KR31E"}, QStringLiteral("KR31E"));
    write({{100, 3000}});
    ASSERT_EQ(readOne(100), 3000);
    write(factoryCommand(QStringLiteral("KR31E"), FactoryJob::RestoreDefaults, QString()).writes);
    EXPECT_EQ(readOne(100), 5000);
}

TEST_F(MaintenanceAgainstSim, StaticSelfLearningRunsAndEnds) {
    // drivesim serves the shipped database beside it, whose TB20 table has the nameplate in group
    // P1; the device's value list (as the database loads it) names the same register.
    Device& dev = start({"--drive", "1:TB20"}, QStringLiteral("TB20"));
    RegisterValue power;
    power.address = 0xF101;
    power.name = QStringLiteral("额定功率");
    dev.values.push_back(power);
    dev.sortValues();
    const uint16_t base = motorDataBase(dev);
    ASSERT_EQ(base, 0xF100);
    const int learnedBefore = readOne(uint16_t(base + 6));
    write({{0xF002, 2}}); // commands from the link
    ASSERT_EQ(readOne(0xF002), 2);
    write({{selfLearningRegister(base), uint16_t(SelfLearningMode::Static)}});
    ASSERT_EQ(readOne(selfLearningRegister(base)), 1);

    EXPECT_TRUE(dev.runForward().isEmpty()); // the command source read above is the link
    drain();
    EXPECT_EQ(readOne(0x3000), 1); // running: learning at standstill
    // It ends by itself after a few seconds: stopped, selection cleared, values learned.
    int state = -1;
    for (int i = 0; i < 40 && state != 3; ++i) {
        QTest::qWait(150);
        state = readOne(0x3000);
    }
    EXPECT_EQ(state, 3);
    EXPECT_EQ(readOne(selfLearningRegister(base)), 0);
    EXPECT_NE(readOne(uint16_t(base + 6)), learnedBefore);
}

} // namespace
