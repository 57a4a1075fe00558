// The fault-record chain, the fault log rows and the rules of the maintenance jobs, headless.

#include "Bus.h"
#include "Device.h"
#include "FaultLogRows.h"
#include "FaultRecordChain.h"
#include "Language.h"
#include "MaintenanceRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Registers of a reply at 0xF90E: codes of records 3, 2, 1 (high byte noise must not matter),
// then record 1's eight data words 100..107.
std::vector<uint16_t> codesReply(uint16_t c1, uint16_t c2, uint16_t c3) {
    // The parameters run from the newest record to the oldest while the registers run the other
    // way, so c1 lands in the third word, at 0xF910. Three codes and eight data words make 11
    // registers, the length of the first read for the 0xF90E families.
    std::vector<uint16_t> r{uint16_t(0x1200 | c3), uint16_t(0x3400 | c2), uint16_t(0x5600 | c1)};
    for (uint16_t i = 0; i < 8; ++i)
        r.push_back(uint16_t(100 + i));
    return r;
}

// Eight consecutive numbers, so a record shifted by one word shows up at once: element 7 of a
// record has to be first + 7.
std::vector<uint16_t> dataReply(uint16_t first) {
    std::vector<uint16_t> r;
    for (uint16_t i = 0; i < 8; ++i)
        r.push_back(uint16_t(first + i));
    return r;
}

// The type code alone selects the first request. TB20, GX90E and WQ20E start the chain at 0xF90E;
// the other types listed read nine registers from address 10, which the chain itself does not
// handle.
TEST(FaultRecordChain, FirstReadByFamily) {
    struct Case {
        const char* type;
        FaultRead read;
    } cases[] = {{"TB20", {0xF90E, 11}}, {"GX90E", {0xF90E, 11}}, {"WQ20E", {0xF90E, 11}},
                 {"KR31E", {10, 9}},     {"MV5E", {10, 9}},       {"AC60E", {10, 9}}};
    for (const Case& c : cases)
        EXPECT_EQ(FaultRecordChain::firstRead(QString::fromLatin1(c.type)), c.read) << c.type;
}

// A record holds its eight data words in elements 0 to 7 and the fault code in element 8. The code
// register reads 0x5607 and has to yield 7, so only the low byte counts. A zero code for record 2
// means no further read is requested.
TEST(FaultRecordChain, OneRecordEndsTheChain) {
    FaultRecordChain chain;
    const auto regs = codesReply(7, 0, 0);
    const FaultChainStep step = chain.onReply(0xF90E, regs);
    ASSERT_EQ(step.records.size(), 1u);
    EXPECT_EQ(step.records[0][8], 7);
    EXPECT_EQ(step.records[0][0], 100);
    EXPECT_EQ(step.records[0][7], 107);
    EXPECT_FALSE(step.next);
    EXPECT_TRUE(step.finished);
}

// Only the first reply carries codes, so the chain object has to remember 5 and 2 and attach them
// to the data replies that follow. The same object must therefore get the replies in order:
// 0xF90E, then 0xF91B for record 2, then 0xF925 for record 3.
TEST(FaultRecordChain, ThreeRecordsReadOneAfterTheOther) {
    FaultRecordChain chain;
    const auto codes = codesReply(7, 5, 2);
    FaultChainStep s1 = chain.onReply(0xF90E, codes);
    ASSERT_EQ(s1.records.size(), 1u);
    EXPECT_EQ(s1.records[0][8], 7);
    // Asserted before the next line dereferences it.
    ASSERT_TRUE(s1.next);
    EXPECT_EQ(*s1.next, (FaultRead{0xF91B, 8}));
    EXPECT_FALSE(s1.finished);

    const auto d2 = dataReply(200);
    FaultChainStep s2 = chain.onReply(0xF91B, d2);
    ASSERT_EQ(s2.records.size(), 1u);
    EXPECT_EQ(s2.records[0][8], 5);
    EXPECT_EQ(s2.records[0][0], 200);
    ASSERT_TRUE(s2.next);
    EXPECT_EQ(*s2.next, (FaultRead{0xF925, 8}));

    const auto d3 = dataReply(300);
    FaultChainStep s3 = chain.onReply(0xF925, d3);
    ASSERT_EQ(s3.records.size(), 1u);
    EXPECT_EQ(s3.records[0][8], 2);
    EXPECT_EQ(s3.records[0][7], 307);
    EXPECT_FALSE(s3.next);
    EXPECT_TRUE(s3.finished);
}

// One chain object takes three replies that yield no record but differ in how they end. A zero
// newest code finishes the chain, although codes 5 and 2 follow it. A reply too short to hold the
// codes and data leaves it unfinished, and so does a reply from address 10, which is not part of
// the chain.
TEST(FaultRecordChain, NoFaultShortRepliesAndOtherAddresses) {
    FaultRecordChain chain;
    const auto none = codesReply(0, 5, 2); // newest code 0: nothing recorded, whatever follows
    FaultChainStep s = chain.onReply(0xF90E, none);
    EXPECT_TRUE(s.records.empty());
    EXPECT_FALSE(s.next);
    EXPECT_TRUE(s.finished);

    const std::vector<uint16_t> shortReply{7, 5};
    s = chain.onReply(0xF90E, shortReply);
    EXPECT_TRUE(s.records.empty());
    EXPECT_FALSE(s.finished);

    const auto family = dataReply(1);
    s = chain.onReply(10, family);
    EXPECT_TRUE(s.records.empty());
    EXPECT_FALSE(s.next);
    EXPECT_FALSE(s.finished);
}

// TB20 and GX90E take two writes in a fixed order: the password to 0x1F00, then 1 (restore) or 2
// (clear) to 0x1F01. The KR31E, KR31PE and AC60E cases take one write to 117, with 8 or 9, and
// ignore the password text, so even "not used" is accepted there. For the password families,
// cutting 123456 to 16 bits would send 57920, hence the refusal.
TEST(FactoryCommandRules, WritesByFamilyJobAndPassword) {
    struct Case {
        const char* type;
        FactoryJob job;
        const char* password;
        bool rejected;
        std::vector<RegisterWrite> writes;
    } cases[] = {
        {"TB20", FactoryJob::RestoreDefaults, "1234", false, {{0x1F00, 1234}, {0x1F01, 1}}},
        {"TB20", FactoryJob::ClearRecords, "65535", false, {{0x1F00, 65535}, {0x1F01, 2}}},
        {"GX90E", FactoryJob::RestoreDefaults, "0", false, {{0x1F00, 0}, {0x1F01, 1}}},
        {"TB20", FactoryJob::RestoreDefaults, "12a4", true, {}},
        {"TB20", FactoryJob::RestoreDefaults, "", true, {}},
        {"TB20", FactoryJob::RestoreDefaults, "-1", true, {}},
        {"TB20", FactoryJob::RestoreDefaults, " 12", true, {}},
        // Would be a different password once cut to 16 bits.
        {"TB20", FactoryJob::RestoreDefaults, "65536", true, {}},
        {"TB20", FactoryJob::RestoreDefaults, "123456", true, {}},
        {"KR31E", FactoryJob::RestoreDefaults, "not used", false, {{117, 8}}},
        {"KR31PE", FactoryJob::ClearRecords, "", false, {{117, 9}}},
        {"AC60E", FactoryJob::RestoreDefaults, "1", false, {{117, 8}}},
    };
    for (const Case& c : cases) {
        const FactoryCommand cmd =
            factoryCommand(QString::fromLatin1(c.type), c.job, QString::fromLatin1(c.password));
        // A rejected password also has to leave the write list empty, so that no half of the
        // command is sent.
        EXPECT_EQ(cmd.passwordRejected, c.rejected) << c.type << " " << c.password;
        EXPECT_EQ(cmd.writes, c.writes) << c.type << " " << c.password;
    }
}

// The type code gives a default base, 0xF200 for TB20 and 0xF100 for GX90E, and the self-learning
// register lies 0x25 above the base.
TEST(SelfLearningRules, BaseFromTheValueListOrTheFamily) {
    Device tb(QStringLiteral("a"), QString());
    tb.typeCode = QStringLiteral("TB20");
    Device gx(QStringLiteral("b"), QString());
    gx.typeCode = QStringLiteral("GX90E");
    EXPECT_EQ(motorDataBase(tb), 0xF200);
    EXPECT_EQ(motorDataBase(gx), 0xF100);
    EXPECT_EQ(selfLearningRegister(motorDataBase(tb)), 0xF225);
    EXPECT_EQ(selfLearningRegister(motorDataBase(gx)), 0xF125);

    // An entry with the rated-power name overrides the base of the family: found at 0xA001, it
    // moves the base to 0xA000 although the type is still TB20.
    RegisterValue power;
    power.address = 0xA001;
    power.name = QStringLiteral("额定功率");
    tb.values.push_back(power);
    EXPECT_EQ(motorDataBase(tb), 0xA000);
}

// Only offsets 1 to 5 of the 0xF1xx and 0xF2xx groups have a nameplate number; 0, 6 and a register
// of another group give empty text. Motor types outside the known list map to -1, so an odd
// register value such as 17779 does not select a wrong entry.
TEST(SelfLearningRules, NameplateFunctionNumbersAndMotorTypes) {
    struct Case {
        uint16_t reg;
        const char* fno;
    } cases[] = {{0xF101, "P1.01"}, {0xF105, "P1.05"}, {0xF201, "P2.01"}, {0xF205, "P2.05"},
                 {0xF100, ""},      {0xF106, ""},      {0xF200, ""},      {0xA001, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(nameplateFunctionNumber(c.reg), QString::fromLatin1(c.fno)) << c.reg;
    EXPECT_EQ(motorTypeIndex(0), 0);
    EXPECT_EQ(motorTypeIndex(2), 2);
    EXPECT_EQ(motorTypeIndex(3), -1);
    EXPECT_EQ(motorTypeIndex(17779), -1);
}

// The row index is zero-based and the first cell one-based, so index 2 shows "3". The values are
// scaled per column: 5000 becomes "50.00", 123 "12.3", 5400 "540.0" and 456 "45.6". Elements 3 and
// 4 of the values have no cell of their own.
TEST(FaultLogRowsTest, RecordCellsAndTextFallback) {
    LogEntry e;
    e.faultCode = 24;
    e.values = {5000, 123, 5400, 0, 0, 3, 77, 456};
    e.showCount = 101;
    e.firstTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    e.lastTime = QDateTime(QDate(2026, 12, 1), QTime(23, 59, 0));
    Device k(QStringLiteral("k"), QString());
    k.typeCode = QStringLiteral("KR31E");
    const QStringList cells = faultlog::rowCells(e, 2, &k);
    const QStringList expected{"3",     "fault code=24", "供水压力低", "03-04 05:06:07", "True",
                               "50.00", "12.3",          "540.0",      "12-01 23:59:00", "3",
                               "77",    "45.6",          "101"};
    EXPECT_EQ(cells, expected);
    // The fault name is looked up through the device, so without one the text cell stays empty
    // instead of failing.
    EXPECT_EQ(faultlog::rowCells(e, 0, nullptr)[2], QString());
    // A text stored in the entry itself takes the place of the looked-up fault name.
    e.text = QStringLiteral("CRC error");
    e.inBanner = false;
    EXPECT_EQ(faultlog::rowCells(e, 0, &k)[2], QStringLiteral("CRC error"));
    EXPECT_EQ(faultlog::rowCells(e, 0, &k)[4], QStringLiteral("False"));
    // The headers are checked in both languages, because a list with a missing entry would shift
    // the titles against the cells.
    applyLanguage(true);
    EXPECT_EQ(faultlog::headers().size(), faultlog::kColumns);
    applyLanguage(false);
    EXPECT_EQ(faultlog::headers().size(), faultlog::kColumns);
}

} // namespace

namespace {

// A read reply is station, function 3, byte count, data with the high byte first, then two CRC
// bytes. The good frame announces 4 bytes and gives 0x1234 and 7. A frame shorter than its count,
// a write reply (function 6) and an odd count that cannot form whole registers all give an empty
// list.
TEST(ReadReplyRegisters, WholeAndBrokenFrames) {
    const std::vector<uint8_t> good{1, 3, 4, 0x12, 0x34, 0x00, 0x07, 0xAA, 0xBB};
    EXPECT_EQ(readReplyRegisters(good), (std::vector<uint16_t>{0x1234, 7}));
    const std::vector<uint8_t> cut{1, 3, 4, 0x12, 0x34, 0x00};
    EXPECT_TRUE(readReplyRegisters(cut).empty());
    const std::vector<uint8_t> write{1, 6, 0x1F, 0x00, 0x00, 0x01, 0xAA, 0xBB};
    EXPECT_TRUE(readReplyRegisters(write).empty());
    const std::vector<uint8_t> odd{1, 3, 3, 0x12, 0x34, 0x00, 0xAA, 0xBB};
    EXPECT_TRUE(readReplyRegisters(odd).empty());
}

} // namespace
