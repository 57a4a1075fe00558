// Built-in fault texts and fault records in the message log.

#include "DeviceFamilies.h"
#include "DeviceTestUtil.h"

#include <array>

namespace {

// Checks the fault texts chosen by type, code and language, and the history entries made from
// fault records read off a device. Text lookup is static and needs no device; the record tests
// build devices on the fixture's bus and look at the shared message log, which the fixture empties
// around each test. A code of 0 or below reads as no fault, and a code without an entry of its
// own, such as 300, reads as reserved.
TEST(FaultTexts, TableFollowsTheFamily) {
    struct Case {
        const char* type;
        int code;
        bool english;
        const char* text;
    };
    const Case cases[] = {
        {"KR31E", 24, false, "供水压力低"},
        {"TB20", 24, false, "保留"},
        {"MV3", 28, true, "No water alarm"},
        {"TB20", 51, true, "Initial position error"},
        {"KR32E", 51, true, "Initial position error"},
        {"AC60E", 51, true, "Reserve"},
        {"AC60E", 19, false, "电击自学习故障"},
        {"TB20", 19, false, "电机自学习异常"},
        {"TB20", 16, true, "Communication Failure"},
        {"KR31E", 16, true, "Communication abnormalit"},
        {"AC60E", 16, true, "Communication abnormalit"},
        {"AC60E", 15, true, "External fault"},
        {"KR31E", 2, false, "加速过电流"},
        {"TB20", 0, true, "No fault"},
        {"TB20", -3, false, "无故障"},
        {"TB20", 1, true, "Reserve"},
        {"TB20", 44, true, "Reserve"},
        {"TB20", 300, false, "保留"},
        {"", 45, true, "Motor overtemperature"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Device::faultText(QString::fromLatin1(c.type), c.code, c.english),
                  QString::fromUtf8(c.text))
            << c.type << " " << c.code;
}

// The parameter database's fault names and the built-in tables follow one mapping.
TEST(FaultTexts, FamilyNamesFollowTheSameMapping) {
    // MV3 shares the KR31 names, while KR32E and an empty type fall back to those of TB20. The
    // fault texts above split the same way, so a type moved to another family has to move in both
    // places.
    const struct {
        const char* type;
        const char* chinese;
        const char* english;
    } cases[] = {
        {"KR31E", "KR31", "KR31E"}, {"MV3", "KR31", "KR31E"},  {"AC60E", "AC60", "AC60E"},
        {"KR32E", "TB20", "TB20E"}, {"TB20", "TB20", "TB20E"}, {"", "TB20", "TB20E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(faultFamilyName(QString::fromLatin1(c.type), false), QLatin1String(c.chinese)) << c.type;
        EXPECT_EQ(faultFamilyName(QString::fromLatin1(c.type), true), QLatin1String(c.english)) << c.type;
    }
}

class FaultRecords : public DeviceWorld {
protected:
    // Builds the nine words of a fault record. The code sits last, after the power-on and run
    // times, and those two times are what tests vary to get a different occurrence of the same
    // fault.
    static std::array<uint16_t, 9> record(uint16_t code, uint16_t powerOn, uint16_t runTime) {
        return {5000, 123, 5400, 0, 0, 2, powerOn, runTime, code};
    }
    MessageLog& log() { return messageLog(); }
};

TEST_F(FaultRecords, NewRecordCarriesStationAndText) {
    auto d = device(QStringLiteral("TB20"), 12);
    EXPECT_TRUE(d->logFaultRecord(record(9, 600, 30)));
    ASSERT_EQ(log().count(), 1);
    const LogEntry* m = log().at(0);
    EXPECT_EQ(m->source, QStringLiteral("12"));
    EXPECT_EQ(m->text, QStringLiteral("欠压"));
    EXPECT_EQ(m->faultCode, 9);
    EXPECT_EQ(m->showCount, 101);
    EXPECT_FALSE(m->inBanner); // history, not the current fault: not in the banner
    EXPECT_FALSE(log().advanceBanner());
    // The first eight words are kept unchanged; the ninth, the code, is held separately in
    // faultCode.
    EXPECT_EQ(m->values, (std::array<uint16_t, 8>{5000, 123, 5400, 0, 0, 2, 600, 30}));
    EXPECT_EQ(m->firstTime, m->lastTime);
}

// A device keeps returning its stored records, so reading one twice must not add an entry.
// Station, code and the recorded times together decide whether it is the same occurrence; one
// differing run time, 31 instead of 30, is enough for a new entry.
TEST_F(FaultRecords, RepeatsAreRecognised) {
    auto d = device(QStringLiteral("TB20"), 12);
    auto other = device(QStringLiteral("TB20"), 13);
    ASSERT_TRUE(d->logFaultRecord(record(9, 600, 30)));
    // New history entries start with this off, so setting it shows whether the repeated read
    // overwrites the existing entry.
    log().at(0)->inBanner = true;                        // the user marked it for the banner
    EXPECT_FALSE(d->logFaultRecord(record(9, 600, 30))); // the same occurrence read again
    EXPECT_EQ(log().count(), 1);
    EXPECT_TRUE(log().at(0)->inBanner);                     // the user's choice stays
    EXPECT_TRUE(d->logFaultRecord(record(9, 600, 31)));     // another occurrence
    EXPECT_TRUE(d->logFaultRecord(record(10, 600, 30)));    // another fault
    EXPECT_TRUE(other->logFaultRecord(record(9, 600, 30))); // another station
    // The first record plus the three that differ in run time, code or station.
    EXPECT_EQ(log().count(), 4);
}

TEST_F(FaultRecords, NothingForNoFaultOrShortRecord) {
    auto d = device(QStringLiteral("TB20"));
    EXPECT_FALSE(d->logFaultRecord(record(0, 1, 1)));
    // One word short, so there is no code to read. The contents are non-zero, which leaves the
    // length as the reason for the refusal.
    const uint16_t shortRec[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(d->logFaultRecord(shortRec));
    EXPECT_EQ(log().count(), 0);
}

TEST_F(FaultRecords, CodeAboveByteKeepsLowByteAndIsNotMatchedAgain) {
    auto d = device(QStringLiteral("TB20"), 1);
    EXPECT_TRUE(d->logFaultRecord(record(300, 5, 5)));
    // 300 is 0x12C, so the low byte kept is 0x2C, or 44.
    EXPECT_EQ(log().at(0)->faultCode, 300 & 0xFF);
    // The stored 44 does not equal the incoming 300, so the same record is logged a second time.
    EXPECT_TRUE(d->logFaultRecord(record(300, 5, 5)));
    EXPECT_EQ(log().count(), 2);
}

} // namespace
