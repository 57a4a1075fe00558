// The parameter files' whole path against drivesim on a pseudo-terminal: read out one drive
// the way the readout window paces it, export its parameters as a text file, change three
// parameters on a second drive, batch-write the file into it and read back.

#include "BatchRows.h"
#include "Bus.h"
#include "Device.h"
#include "DrivesimProcess.h"
#include "Language.h"
#include "ParamDb.h"
#include "ParamTextFile.h"
#include "PollScheduler.h"
#include "QtCommPort.h"
#include "ReadoutRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Maps stations 1 and 2 to drives[0] and drives[1] and passes each reply on to the device it
// belongs to. Other stations give null, so the range check must stay ahead of the index.
class TwoDrives : public DeviceDirectory {
public:
    Device* findStation(uint8_t station) override {
        return station >= 1 && station <= 2 ? drives[station - 1].get() : nullptr;
    }
    void decodeReply(Device* d, uint16_t addr, const uint8_t* recBuf, int len) override {
        d->decodeReply(addr, recBuf, len);
    }
    std::unique_ptr<Device> drives[2];
};

constexpr int kMaxLen = 12;

// Holds its own copies of the bytes, so it stays valid after the scheduler's callback returns. An
// empty reply stands for no usable exchange.
struct Exchange {
    uint16_t address;
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
};

class FilesAgainstSim : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        resetParamDb();
        // The database has to be in Lst under the temporary directory before that directory is
        // made the program directory and the database is opened.
        QDir().mkpath(dir.filePath("Lst"));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(DD_TEST_LST "/InverterD.jpg"), dir.filePath("Lst/InverterD.jpg")));
        setParamDbProgramDir(dir.path() + '/');
        ASSERT_TRUE(openParamDb());
        sim = std::make_unique<DrivesimProcess>(QStringList{"--drive", "1:TB20", "--drive", "2:TB20"});
        ASSERT_TRUE(sim->ok()) << sim->errorText().toStdString();
        port = std::make_unique<QtCommPort>();
        port->portName = sim->path();
        port->baudRate = 9600;
        QString err;
        ASSERT_TRUE(port->open(&err)) << err.toStdString();
        // The last argument leaves the scheduler without its own timer: nothing is sent until
        // drain() calls onTick().
        scheduler = std::make_unique<PollScheduler>(bus, port.get(), &drives, false);
        scheduler->pollIntervalMs = 20;
        scheduler->onReplyForWindow = [this](const ReplyEvent& e) {
            exchanges.push_back({e.address, std::vector<uint8_t>(e.request.begin(), e.request.end()),
                                 std::vector<uint8_t>(e.reply.begin(), e.reply.end())});
        };
        for (int i = 0; i < 2; ++i) {
            drives.drives[i] = std::make_unique<Device>(QStringLiteral("drive%1").arg(i + 1), QString());
            drives.drives[i]->setStation(uint8_t(i + 1));
            drives.drives[i]->setBus(&bus);
            drives.drives[i]->typeCode = QStringLiteral("TB20");
        }
        // Only drive 1 loads the list from the database. Drive 2 is assigned its values, so both
        // stations describe the same parameters.
        ASSERT_EQ(loadParamList(*drives.drives[0]), 1);
        drives.drives[1]->values = drives.drives[0]->values;
        bus.counters.secondsTick = 100;
    }
    void TearDown() override {
        // The scheduler uses both port and bus, so it goes first. The port is closed before
        // drivesim is stopped.
        scheduler.reset();
        if (port) port->close();
        port.reset();
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so sim and port may still
        // be null here.
        if (sim) {
            EXPECT_EQ(sim->stop(), 0);
        }
        resetParamDb();
    }
    Device& drive(int station) { return *drives.drives[station - 1]; }

    void drain() {
        // Each round makes 20 / 10 = 2 ticks, one poll interval, then waits up to 500 ms for the
        // answer. The limit of 40 rounds ends the test after about 20 seconds at worst instead of
        // letting it hang when nothing answers.
        for (int i = 0; i < 40 && (!bus.queues.oneShot.empty() || bus.line.awaiting); ++i) {
            QTest::qWait(5); // real ticks are 10 ms apart: the line had its silent interval
            for (int t = 0; t < scheduler->pollIntervalMs / 10; ++t)
                scheduler->onTick();
            (void)QTest::qWaitFor([this] { return !bus.line.awaiting; }, 500);
        }
    }
    // Sends what is queued and gives the one exchange it made (none: empty reply).
    Exchange exchange() {
        exchanges.clear();
        drain();
        // Two or more replies count as a failure just like none, because the caller could not tell
        // which one belongs to its request.
        return exchanges.size() == 1 ? exchanges[0] : Exchange{};
    }
    // A read of one register; a lost answer (a busy machine) is asked again.
    int readRegister(int station, uint16_t addr) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Drops a request left over from a failed attempt, which would otherwise add a second
            // exchange and spoil this one.
            bus.queues.oneShot.clear();
            if (!bus.queueRequest(uint8_t(station), 3, addr, 1, 0)) continue;
            const Exchange e = exchange();
            // The data follows station, function and byte count, high byte first: 0x10 and 0xE1
            // give 4321. The -1 for failure lies outside 0 to 65535, so it cannot be mistaken for
            // a value.
            if (e.reply.size() >= 5 && e.address == addr) return (e.reply[3] << 8) | e.reply[4];
        }
        return -1;
    }

    // Declared first and so destroyed last: the directory with the database and the exported file
    // outlives the other members.
    QTemporaryDir dir;
    TwoDrives drives;
    std::unique_ptr<DrivesimProcess> sim;
    std::unique_ptr<QtCommPort> port;
    Bus bus; // outlives the scheduler
    std::unique_ptr<PollScheduler> scheduler;
    std::vector<Exchange> exchanges;
};

TEST_F(FilesAgainstSim, ReadOutExportAndBatchWriteMakeTheDrivesEqual) {
    // Read out drive 1 as the readout window does: oldest first, a run per request, until every
    // value is younger than 10 seconds.
    Device& source = drive(1);
    applyLanguage(true);
    std::vector<ReadoutRow> rows = readoutRows(source, MarkBoxes{false, true, true, true}).rows;
    ASSERT_GT(rows.size(), 100u);
    int requests = 0;
    // The reply bytes are not handed to applyReadoutReply. The scheduler has them decoded into
    // source during exchange(), and the rows are then refreshed from the device. The next request
    // depends on that decoding too, so a reply that did not update source would repeat until the
    // limit of 400.
    while (const auto request = readoutRequest(source, kMaxLen, bus.counters.secondsTick)) {
        ASSERT_LT(++requests, 400) << "the readout does not finish";
        ASSERT_TRUE(bus.queueRequest(1, 3, request->address, uint16_t(request->count), 0));
        const Exchange e = exchange();
        ASSERT_FALSE(e.reply.empty()) << "no answer at " << request->address;
        applyReadoutReply(source, rows, request->address, request->count, MarkBoxes{false, true, true, true});
    }
    for (const ReadoutRow& row : rows) {
        EXPECT_NE(row[rcol::Value], kNotRead) << row[rcol::FunctionNumber].toStdString();
        EXPECT_EQ(row[rcol::Mark], kMarkOut) << row[rcol::FunctionNumber].toStdString();
    }

    // Export every row.
    std::vector<TextExportEntry> entries;
    entries.reserve(rows.size());
    // Each entry pairs the name and function number with the command built from the displayed
    // value, so the file depends on the rows having been filled above.
    for (const ReadoutRow& row : rows)
        entries.push_back(
            {row[rcol::Name] + row[rcol::FunctionNumber],
             writeCommand(row[rcol::Value], uint16_t(row[rcol::Address].toUInt()), row[rcol::Code].toInt())});
    const QString file = dir.filePath("drive1.txt");
    QString error;
    ASSERT_TRUE(
        writeParamTextFile(file, QStringLiteral("TB20"), QDateTime::currentDateTime(), entries, &error))
        << error.toStdString();

    // Drive 2 differs in three parameters, one of them 32-bit (PB.05, written low word first).
    const uint16_t kAccel = 0xF011;   // P0.17, one decimal
    // The low byte is the parameter number in hex and the digit before it the group: 0x0F is 15 in
    // P0.15, 0x11 is 17 in P0.17.
    const uint16_t kCarrier = 0xF00F; // P0.15
    const uint16_t kWide = 0xFB05;    // PB.05, code 50
    // Drive 1 is not written to in this test, so these readings serve as the reference to the end.
    const int accel = readRegister(1, kAccel);
    const int carrier = readRegister(1, kCarrier);
    const int wide = readRegister(1, kWide);
    ASSERT_GE(accel, 0);
    ASSERT_TRUE(bus.queueRequest(2, 6, kAccel, uint16_t(accel + 15), 0));
    exchange();
    ASSERT_TRUE(bus.queueRequest(2, 6, kCarrier, uint16_t(carrier + 1), 0));
    exchange();
    // The parameter takes two registers, kWide for the low word and kWide + 1 for the high word,
    // while wide holds only the low one.
    ASSERT_TRUE(bus.queueWrite32(2, kWide, uint32_t(wide + 9), 0));
    exchange();
    // Shows that a change really reached drive 2; without a difference the batch write would have
    // nothing to prove.
    ASSERT_EQ(readRegister(2, kAccel), accel + 15);

    // The batch write: load, read pass, count, write pass.
    Device& target = drive(2);
    TextLoad load;
    ASSERT_TRUE(loadParamTextFile(file, &target, &load, &error)) << error.toStdString();
    EXPECT_TRUE(load.problems.isEmpty()) << load.problems.join('\n').toStdString();
    ASSERT_EQ(load.rows.size(), rows.size());
    std::vector<BatchRow> batch = std::move(load.rows);
    BatchPass pass;
    pass.start(BatchPass::Kind::Read);
    // A step may have nothing to send, so only Read steps go on the bus. The tick limit ends a
    // pass that never finishes.
    for (int tick = 0; pass.running() && tick < 2000; ++tick) {
        const PassStep step = pass.step(batch, target, kMaxLen);
        if (step.kind != PassStep::Read) continue;
        ASSERT_TRUE(bus.queueRequest(2, 3, step.address, step.count, 0));
        const Exchange e = exchange();
        ASSERT_FALSE(e.reply.empty());
        applyBatchReply(batch, target, e.address, e.request, e.reply);
    }
    // Changes are counted per parameter, so the 32-bit one counts once although it fills two
    // registers.
    ASSERT_EQ(countChanges(batch), 3);

    std::vector<std::pair<int, uint16_t>> writes; // function, address
    pass.start(BatchPass::Kind::Write);
    for (int tick = 0; pass.running() && tick < 2000; ++tick) {
        const PassStep step = pass.step(batch, target, kMaxLen);
        if (step.kind != PassStep::Write) continue;
        writes.emplace_back(step.function, step.address);
        // Function 16 carries the full 32-bit value; the other writes take one register, so the
        // value is narrowed to 16 bits.
        if (step.function == 16)
            ASSERT_TRUE(bus.queueWrite32(2, step.address, step.value, 0));
        else
            ASSERT_TRUE(bus.queueRequest(2, step.function, step.address, uint16_t(step.value), 0));
        const Exchange e = exchange();
        ASSERT_FALSE(e.reply.empty());
        applyBatchReply(batch, target, e.address, e.request, e.reply);
        EXPECT_EQ(batch[size_t(step.row)].cells[bcol::State], kStateOk) << step.address;
    }
    // The writes come in rising address order, not in the order the changes were made above, and
    // parameters that already match must not be written at all.
    const std::vector<std::pair<int, uint16_t>> expected = {{6, kCarrier}, {6, kAccel}, {16, kWide}};
    EXPECT_EQ(writes, expected);

    // Read back: the registers equal drive 1's again.
    EXPECT_EQ(readRegister(2, kAccel), accel);
    EXPECT_EQ(readRegister(2, kCarrier), carrier);
    EXPECT_EQ(readRegister(2, kWide), wide);
    // Compares the high word as well, since a correct low word alone would not prove the 32-bit
    // write.
    EXPECT_EQ(readRegister(2, kWide + 1), readRegister(1, kWide + 1));
}

} // namespace
