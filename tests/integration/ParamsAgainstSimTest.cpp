// The parameter windows' core path against drivesim on a pseudo-terminal: the list's read pass
// over a TB20 group, and the operation panel's writes of a one-register and a two-register
// parameter (function 06 and 16), read back the way the panel reads them and checked in the
// registers the drive holds.

#include "Bus.h"
#include "Device.h"
#include "DrivesimProcess.h"
#include "FaultRecordChain.h" // readReplyRegisters
#include "Language.h"
#include "ParamDb.h"
#include "ParamListRows.h"
#include "ParamValues.h"
#include "PollScheduler.h"
#include "QtCommPort.h"
#include "ReadPass.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class Devices : public DeviceDirectory {
public:
    Device* findStation(uint8_t station) override { return station == 1 ? dev.get() : nullptr; }
    void decodeReply(Device* d, uint16_t addr, const uint8_t* recBuf, int len) override {
        d->decodeReply(addr, recBuf, len);
    }
    std::unique_ptr<Device> dev;
};

constexpr uint8_t kRead = 3;
constexpr uint8_t kWrite = 6;
constexpr int kMaxLen = 12; // the stored settings' default run length

class ParamsAgainstSim : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        resetParamDb();
        // The client reads its own copy of the shipped database; drivesim serves the one beside it.
        QDir().mkpath(dir.filePath("Lst"));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(DD_TEST_LST "/InverterD.jpg"), dir.filePath("Lst/InverterD.jpg")));
        setParamDbProgramDir(dir.path() + '/');
        ASSERT_TRUE(openParamDb());

        sim = std::make_unique<DrivesimProcess>(QStringList{"--drive", "1:TB20"});
        ASSERT_TRUE(sim->ok()) << sim->errorText().toStdString();
        port = std::make_unique<QtCommPort>();
        port->portName = sim->path();
        port->baudRate = 9600;
        QString err;
        ASSERT_TRUE(port->open(&err)) << err.toStdString();
        scheduler = std::make_unique<PollScheduler>(bus, port.get(), &devices, false);
        scheduler->pollIntervalMs = 50;
        scheduler->onReplyForWindow = [this](const ReplyEvent& e) {
            replies.push_back({e.address, std::vector<uint8_t>(e.reply.begin(), e.reply.end())});
        };
        devices.dev = std::make_unique<Device>(QStringLiteral("drive"), QString());
        devices.dev->setStation(1);
        devices.dev->setBus(&bus);
        devices.dev->typeCode = QStringLiteral("TB20");
        ASSERT_EQ(loadParamList(*devices.dev), 1);
    }
    void TearDown() override {
        scheduler.reset();
        if (port) port->close();
        port.reset();
        if (sim) {
            EXPECT_EQ(sim->stop(), 0);
        }
        resetParamDb();
    }
    Device& dev() { return *devices.dev; }

    // Sends the queued requests one by one and waits for each answer (or time-out).
    void drain() {
        for (int i = 0; i < 40 && (!bus.queues.oneShot.empty() || bus.line.awaiting); ++i) {
            QTest::qWait(5); // real ticks are 10 ms apart: the line had its silent interval
            for (int t = 0; t < scheduler->pollIntervalMs / 10; ++t)
                scheduler->onTick();
            (void)QTest::qWaitFor([this] { return !bus.line.awaiting; }, 500);
        }
    }
    // One request and its reply frame (empty when none came).
    std::vector<uint8_t> ask(uint8_t func, uint16_t addr, uint16_t value) {
        replies.clear();
        EXPECT_TRUE(bus.queueRequest(1, func, addr, value, 0));
        drain();
        return replies.size() == 1 && replies[0].first == addr ? replies[0].second : std::vector<uint8_t>{};
    }
    int readOne(uint16_t addr) {
        const auto regs = readReplyRegisters(ask(kRead, addr, 1));
        return regs.size() == 1 ? regs[0] : -1;
    }
    // One whole pass of the parameter list over the rows, as its timer sends it.
    void readPass(std::vector<ParamListRow>& rows) {
        const std::vector<int> addrs = rowAddresses(rows);
        ReadPass pass;
        const size_t runs = readPlan(dev(), addrs, kMaxLen).size();
        ASSERT_GT(runs, 0u);
        for (size_t i = 0; i < runs; ++i) {
            const auto run = pass.next(dev(), addrs, kMaxLen);
            ASSERT_TRUE(run);
            const auto reply = ask(kRead, run->address, uint16_t(run->count));
            ASSERT_FALSE(reply.empty()) << "no answer to the run at " << run->address;
            applyReadReply(dev(), rows, run->address, run->count);
        }
    }
    const ParamListRow& rowAt(const std::vector<ParamListRow>& rows, uint16_t addr) {
        const int i = rowOfAddress(rows, addr);
        EXPECT_GE(i, 0) << "no row at " << addr;
        return rows[size_t(std::max(i, 0))];
    }

    QTemporaryDir dir;
    Devices devices;
    std::unique_ptr<DrivesimProcess> sim;
    std::unique_ptr<QtCommPort> port;
    Bus bus; // outlives the scheduler
    std::unique_ptr<PollScheduler> scheduler;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> replies;
};

TEST_F(ParamsAgainstSim, GroupIsReadAtItsDefaults) {
    applyLanguage(false);
    std::vector<ParamListRow> rows = groupRows(dev(), 0xF000);
    ASSERT_GE(rows.size(), 20u);
    readPass(rows);
    for (const ParamListRow& row : rows)
        EXPECT_NE(row[plcol::Value], QStringLiteral("-.-")) << row[plcol::FunctionNumber].toStdString();
    // The drive answers with the database defaults, shown in each row's format.
    EXPECT_EQ(rowAt(rows, 0xF000)[plcol::Value], QStringLiteral("2"));     // P0.00, code 20
    EXPECT_EQ(rowAt(rows, 0xF006)[plcol::Value], QStringLiteral("100"));   // P0.06, code 0
    EXPECT_EQ(rowAt(rows, 0xF008)[plcol::Value], QStringLiteral("50.00")); // P0.08, code 2
}

TEST_F(ParamsAgainstSim, OperationPanelWritesHoldInTheDrive) {
    struct Case {
        const char* what;
        uint16_t address;
        const char* typed;
        std::vector<int> held; // registers the drive holds afterwards, low word first
    };
    const Case cases[] = {
        {"P0.08 preset frequency, 06", 0xF008, "12.34", {1234}},
        {"PB.05 set length, 32-bit by 16", 0xFB05, "123456", {123456 & 0xFFFF, 123456 >> 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& vals = dev().values;
        const auto def = std::find_if(vals.begin(), vals.end(),
                                      [&](const RegisterValue& v) { return v.address == c.address; });
        ASSERT_NE(def, vals.end());
        const int code = def->formatCode;
        ASSERT_EQ(registersOf(code), int(c.held.size()));

        // The panel reads the parameter when it is selected, then writes the typed value.
        auto readBack = [&] {
            const auto rb = decodeReadBack(ask(kRead, c.address, uint16_t(registersOf(code))), code);
            return rb ? readBackText(*rb, code, true) : QStringLiteral("(no answer)");
        };
        const QString before = readBack();
        WriteRefusal why{};
        const auto w = planWrite(QString::fromLatin1(c.typed), before, code, &why);
        ASSERT_TRUE(w);
        replies.clear();
        if (w->wide)
            ASSERT_TRUE(bus.queueWrite32(1, c.address, w->wideValue, 0));
        else
            ASSERT_TRUE(bus.queueRequest(1, kWrite, c.address, w->word, 0));
        drain();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].second.at(1), w->wide ? 16 : 6) << "the drive refused the write";

        EXPECT_EQ(readBack(), QString::fromLatin1(c.typed));
        for (size_t i = 0; i < c.held.size(); ++i)
            EXPECT_EQ(readOne(uint16_t(c.address + i)), c.held[i]) << "register " << i;
    }
    // The list shows the written values too.
    applyLanguage(false);
    std::vector<ParamListRow> rows = groupRows(dev(), 0xFB00);
    readPass(rows);
    EXPECT_EQ(rowAt(rows, 0xFB05)[plcol::Value], QStringLiteral("123456"));
}

} // namespace
