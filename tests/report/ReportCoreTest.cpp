// The commissioning report without a bus or a screen: the reads it takes and what it selects.
#include "Device.h"
#include "ReportContent.h"
#include "ReportPdf.h"
#include "ReportReading.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

// A TB20 with three parameters at 0xF000..0xF002 (Hz with two decimals, %, and a read-only one
// the report leaves out) and one at 0xF010.
void makeDrive(Device& dev, const char* type = "TB20") {
    dev.name = QStringLiteral("Pump 1");
    dev.setStation(4);
    dev.typeCode = QString::fromLatin1(type);
    auto param = [](uint16_t address, const char* function, uint16_t def, uint8_t code, const char* unit,
                    uint16_t property = 0) {
        RegisterValue v;
        v.address = address;
        v.functionNumber = QString::fromLatin1(function);
        v.name = QStringLiteral("Name ") + v.functionNumber;
        v.defaultRaw = def;
        v.formatCode = code;
        v.unit = QString::fromUtf8(unit);
        v.writeProperty = property;
        return v;
    };
    dev.values = {param(0xF000, "P0.00", 5000, 2, "Hz"), param(0xF001, "P0.01", 100, 0, "%"),
                  param(0xF002, "P0.02", 0, 0, "", 32), param(0xF010, "P1.00", 7, 0, "s")};
}

std::vector<uint16_t> words(int count, uint16_t first = 0) {
    std::vector<uint16_t> w(static_cast<size_t>(count));
    std::iota(w.begin(), w.end(), first);
    return w;
}

TEST(ReportReading, ParametersInRunsThenTheFaultRecords) {
    Device dev;
    makeDrive(dev);
    ReportReading reading(dev, 12);
    // 0xF000-0xF002 are consecutive entries; 0xF010 starts a run of its own.
    ASSERT_EQ(reading.next(), (ReadRun{0xF000, 3}));
    reading.onReply(words(3));
    ASSERT_EQ(reading.next(), (ReadRun{0xF010, 1}));
    reading.onReply(words(1));
    ASSERT_EQ(reading.next(), (ReadRun{FaultRecordChain::kCodesAddress, 11}));
    EXPECT_EQ(reading.total(), 3);
    // Records 1 (code 7) and 2 (code 5).
    std::vector<uint16_t> codes{0, 5, 7};
    const auto data = words(8, 100);
    codes.insert(codes.end(), data.begin(), data.end());
    reading.onReply(codes);
    ASSERT_EQ(reading.next(), (ReadRun{FaultRecordChain::kRecord2Address, 8}));
    reading.onReply(words(8, 200));
    EXPECT_FALSE(reading.next());
    EXPECT_TRUE(reading.finished());
    EXPECT_EQ(reading.done(), 4);
    ASSERT_EQ(reading.faultRecords().size(), 2u);
    EXPECT_EQ(reading.faultRecords()[0][8], 7);
    EXPECT_EQ(reading.faultRecords()[1][0], 200);
}

// A read that is not answered, or answered short, ends the pass: nothing more is asked.
TEST(ReportReading, AFailedReadEndsThePass) {
    struct Case {
        const char* name;
        bool shortReply;
    } cases[] = {{"no answer", false}, {"short reply", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device dev;
        makeDrive(dev);
        ReportReading reading(dev, 12);
        reading.onReply(words(3));
        if (c.shortReply)
            reading.onReply({});
        else
            reading.onFailed(QStringLiteral("no answer"));
        EXPECT_TRUE(reading.failed());
        EXPECT_FALSE(reading.next());
        EXPECT_EQ(reading.failure(), QString::fromLatin1(c.name));
    }
}

TEST(ReportReading, ModelsWithoutRecordRegistersReadOnlyParameters) {
    Device dev;
    makeDrive(dev, "KR31E");
    ReportReading reading(dev, 30);
    reading.onReply(words(3));
    reading.onReply(words(1));
    EXPECT_TRUE(reading.finished());
    EXPECT_FALSE(reading.faultHistoryRead());
}

// Only parameters read and different from their defaults, scaled and with units; read-only
// values and unread ones are left out.
TEST(ReportContent, ChangedParametersAsTheReadoutShowsThem) {
    Device dev;
    makeDrive(dev);
    dev.storeValue(0xF000, 1250, 1); // 12.50 Hz, default 50.00
    dev.storeValue(0xF001, 100, 1);  // the default
    dev.storeValue(0xF002, 3, 1);    // read-only
    const std::vector<ReportParameter> changed = changedParameters(dev);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].function, QStringLiteral("P0.00"));
    EXPECT_EQ(changed[0].value, QStringLiteral("12.50"));
    EXPECT_EQ(changed[0].defaultValue, QStringLiteral("50.00"));
    EXPECT_EQ(changed[0].unit, QStringLiteral("Hz"));
}

TEST(ReportContent, FaultRowsCarryTheModelsTextAndScaledValues) {
    Device dev;
    makeDrive(dev);
    FaultRecordWords rec{};
    rec[0] = 4500; // 45.00 Hz
    rec[1] = 123;  // 12.3 A
    rec[8] = 2;
    const std::vector<ReportFault> rows = faultRows(dev, {rec}, true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, QStringLiteral("2"));
    EXPECT_EQ(rows[0].text, QStringLiteral("Accelerated overcurrent"));
    EXPECT_EQ(rows[0].values.value(0), QStringLiteral("45.00"));
    EXPECT_EQ(rows[0].values.value(1), QStringLiteral("12.3"));
    EXPECT_EQ(rows[0].values.size(), faultValueCaptions().size());
    EXPECT_EQ(reportFileName(4, QDateTime(QDate(2026, 12, 16), QTime(9, 5))),
              QStringLiteral("report-4-20261216-0905.pdf"));
}

// The text a reader extracts from the PDF: ideographs rather than the radicals that share their
// glyphs, spaces rather than tabs; a range onto consecutive characters stays; nothing moves.
TEST(ReportPdf, TextMapsNameIdeographsNotRadicals) {
    const QByteArray pdf = "<< /Length 99 >>\nbeginbfrange\n<0001> <0001> <2F47>\n"
                           "<0002> <0004> [<0009> <65E5> <2F6C>]\n<0005> <0006> <2F00>\nendbfrange\nend";
    const QByteArray out = readableTextMaps(pdf);
    EXPECT_EQ(out.size(), pdf.size());
    EXPECT_TRUE(out.contains("<0001> <0001> <65E5>\n")) << out.constData();
    EXPECT_TRUE(out.contains("[<0020> <65E5> <76EE>]")) << out.constData();
    EXPECT_TRUE(out.contains("<0005> <0006> <2F00>")) << out.constData();
}

} // namespace
