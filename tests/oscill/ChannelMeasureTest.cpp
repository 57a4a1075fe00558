// The channel file and the measurement columns.

#include "Bus.h"
#include "ChannelList.h"
#include "Measurements.h"
#include "ScopeExport.h"
#include "ScopeRecording.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The level in the file is ignored: 7 and 9 both come back as 2. The first text also starts with a
// UTF-8 byte order mark and the second does not, so the parser has to take both forms.
TEST(ChannelFile, NumbersAsStringsOrNumbersLoadTheSameRecordsWithLevelTwo) {
    ChannelList strings;
    ChannelList numbers;
    QString error;
    ASSERT_TRUE(
        channelfile::parse("\xEF\xBB\xBF{\"Devs\":[{\"name1\":\"运行频率\",\"unit1\":\"Hz\",\"dot\":\"2\","
                           "\"Addr\":\"28672\",\"scale\":\"100\",\"level\":\"7\"}]}",
                           &strings, &error));
    ASSERT_TRUE(channelfile::parse("{\"Devs\":[{\"name1\":\"运行频率\",\"unit1\":\"Hz\",\"dot\":2,\"Addr\":"
                                   "28672,\"scale\":100,\"level\":9}]}",
                                   &numbers, &error));
    ASSERT_EQ(strings.size(), 1u);
    ASSERT_EQ(numbers.size(), 1u);
    for (const ChannelRecord& r : {strings[0], numbers[0]}) {
        EXPECT_EQ(r.name1, QStringLiteral("运行频率"));
        EXPECT_EQ(r.dot, 2);
        EXPECT_EQ(r.Addr, 0x7000);
        EXPECT_EQ(r.scale, 100);
        EXPECT_EQ(r.level, 2);
    }
}

TEST(ChannelFile, WritesDigitsAsTextAndKeepsRecordsBeforeAFailure) {
    ChannelList list{{"运行频率", "Hz", 2, 0x7000, 100, 2}};
    const QByteArray text = channelfile::serialize(list);
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(text.contains("\"Addr\":\"28672\""));
    EXPECT_TRUE(text.contains("\"scale\":\"100\""));

    ChannelList partial;
    QString error;
    // The second record fails on its dot, so parse returns false, yet the record read before it
    // stays in the list.
    EXPECT_FALSE(channelfile::parse("{\"Devs\":[{\"name1\":\"a\",\"dot\":1,\"Addr\":1,\"scale\":1},"
                                    "{\"name1\":\"b\",\"dot\":\"x\"}]}",
                                    &partial, &error));
    EXPECT_EQ(partial.size(), 1u);

    QTemporaryDir dir;
    resetMessageLog();
    ChannelList none;
    // The file does not exist yet; load reports that through its result and a log entry from
    // GetJSON.
    EXPECT_FALSE(channelfile::load(dir.filePath("OscillRec.dll"), &none));
    EXPECT_EQ(messageLog().entries.back()->source, "GetJSON");
    ASSERT_TRUE(channelfile::save(dir.filePath("OscillRec.dll"), list));
    ASSERT_TRUE(channelfile::load(dir.filePath("OscillRec.dll"), &none));
    EXPECT_EQ(none[0].name1, list[0].name1);
    EXPECT_TRUE(channelfile::save(dir.filePath("empty.dll"), {})); // an empty list writes nothing
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.dll")));
}

// Sixteen records as shipped, numbered in their names.
QByteArray sixteenRecords(int badRecord) {
    QByteArray devs;
    for (int i = 1; i <= 16; ++i) {
        if (i > 1) devs += ',';
        // The record chosen by badRecord gets a word where a number is needed, so reading stops
        // there. Addresses run from 28672 for ch1 to 28687 for ch16.
        devs += QStringLiteral(
                    "{\"name1\":\"ch%1\",\"unit1\":\"Hz\",\"dot\":\"%2\",\"Addr\":\"%3\",\"scale\":\"10\","
                    "\"level\":\"2\"}")
                    .arg(i)
                    .arg(i == badRecord ? QStringLiteral("two") : QStringLiteral("2"))
                    .arg(28671 + i)
                    .toUtf8();
    }
    // The extra key beside Devs lets a test see whether a save keeps keys that are not channel
    // records.
    return "\xEF\xBB\xBF{\"Devs\":[" + devs + "],\"Note\":\"kept\"}";
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper; the calling
// test goes on.
void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A file that cannot be opened reads as empty, which differs from every text the tests compare it
// with.
QByteArray readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file that did not load completely is never written back cut: the records from the first one
// that cannot be read on are kept as they are, after the (possibly edited) records before it.
TEST(ChannelFile, APartlyReadFileKeepsWhatWasNotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("OscillRec.dll");
    writeText(path, sixteenRecords(3));
    resetMessageLog();
    ChannelList list;
    channelfile::Unread unread;
    EXPECT_FALSE(channelfile::load(path, &list, &unread));
    ASSERT_EQ(list.size(), 2u); // positions stay what the channels refer to
    // Loading stops at record 3, so the valid records 4 to 16 count as unread too: 16 - 2 = 14.
    EXPECT_EQ(unread.records.size(), 14);
    // The file is a channel file with one bad record, so saving stays allowed as long as the
    // unread part is handed back.
    EXPECT_FALSE(unread.saveBlocked);
    EXPECT_TRUE(unread.problem.contains("record 3")) << unread.problem.toStdString();
    EXPECT_TRUE(unread.problem.startsWith("Lst/OscillRec.dll: ") || unread.problem.contains("OscillRec.dll"));
    EXPECT_EQ(messageLog().entries.back()->source, "GetJSON");

    list[0].scale = 20; // the user edits channel 1 and the program ends
    // Writes the two edited records first and then the 14 unread ones in their old form.
    ASSERT_TRUE(channelfile::save(path, list, unread));
    ChannelList again;
    channelfile::Unread rest;
    // Fails again at the same record, because the bad text was written back unchanged rather than
    // repaired or dropped.
    EXPECT_FALSE(channelfile::load(path, &again, &rest));
    EXPECT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].scale, 20);
    EXPECT_EQ(rest.records.size(), 14);
    EXPECT_EQ(rest.records[0].toObject().value("dot").toString(), "two"); // untouched
    // Index 13 is the last unread record: two loaded ones plus fourteen make ch16.
    EXPECT_EQ(rest.records[13].toObject().value("name1").toString(), "ch16");
    EXPECT_EQ(rest.otherKeys.value("Note").toString(), "kept");
}

// A file that is not a channel file at all loads nothing, says why, and is never saved over.
TEST(ChannelFile, AFileThatIsNoChannelFileIsSaidAndNeverSavedOver) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* reason;
    };
    // The third column is a piece of text that the reported problem must contain.
    const Case cases[] = {
        {"Devs is an object", "{\"Devs\":{\"name1\":\"a\"}}", "\"Devs\""},
        {"Devs is missing", "{\"Channels\":[]}", "\"Devs\""},
        {"no object", "[1,2]", "no JSON object"},
        {"invalid JSON", "{\"Devs\":[", "at "},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("OscillRec.dll");
        writeText(path, c.text);
        ChannelList list;
        channelfile::Unread unread;
        EXPECT_FALSE(channelfile::load(path, &list, &unread)) << c.what;
        EXPECT_TRUE(list.empty()) << c.what;
        EXPECT_TRUE(unread.saveBlocked) << c.what;
        EXPECT_TRUE(unread.problem.contains(c.reason)) << c.what << ": " << unread.problem.toStdString();
        // The list must not be empty here: saving an empty list writes nothing anyway, so the file
        // would stay unchanged without the block being tested.
        list.push_back({"new", "A", 0, 1, 1, 2});
        EXPECT_FALSE(channelfile::save(path, list, unread)) << c.what;
        // Compares the bytes on disk, so a save that reported failure after truncating the file
        // would be caught.
        EXPECT_EQ(readText(path), c.text) << c.what;
    }
    // A missing file is no reason to refuse: saving creates it.
    QTemporaryDir dir;
    ChannelList list;
    channelfile::Unread unread;
    EXPECT_FALSE(channelfile::load(dir.filePath("OscillRec.dll"), &list, &unread));
    EXPECT_FALSE(unread.saveBlocked);
    // The problem text is filled for a missing file as well, so callers must look at saveBlocked,
    // not at the text, to decide whether saving is allowed.
    EXPECT_FALSE(unread.problem.isEmpty());
    list.push_back({"new", "A", 0, 1, 1, 2});
    EXPECT_TRUE(channelfile::save(dir.filePath("OscillRec.dll"), list, unread));
}

// The name "a" appears twice, and the lookup returns the first index, 0.
TEST(ChannelFile, LookUpsByNameAndByStoredIndex) {
    const ChannelList list{{"a", "", 0, 1, 0, 2}, {"b", "", 0, 2, 1, 2}, {"a", "", 0, 3, 1, 2}};
    EXPECT_EQ(findChannel(list, "a"), 0);
    EXPECT_EQ(findChannel(list, "c"), -1);
    EXPECT_EQ(channelAt(list, 3), nullptr); // a stored index outside the list: an empty channel
    EXPECT_EQ(channelAt(list, -1), nullptr);
    EXPECT_DOUBLE_EQ(list[0].curveScale(), 1.0); // scale 0 is taken as 1
}

// Only dot and scale vary between the measurement tests. The casts are needed because brace
// initialisation does not allow narrowing from int.
ChannelRecord channel(int dot, int scale) {
    return {"ch", "A", uint8_t(dot), 0, uint16_t(scale), 2};
}

// Shows a cell the measurement did not set as "<kept>", which keeps it apart from a cell
// deliberately set to an empty text.
QStringList texts(const measure::Row& row) {
    QStringList out;
    for (const auto& cell : row)
        out << (cell ? *cell : QStringLiteral("<kept>"));
    return out;
}

// The number is a raw register value and the second argument its count of decimals: 1250 with 2
// gives 12.50. With 5 decimals there is no text at all.
TEST(Measurement, ValueFormatsCarryTheirDecimalsAndATrailingSpace) {
    EXPECT_EQ(measure::valueText(1250, 2), QStringLiteral("12.50 "));
    EXPECT_EQ(measure::valueText(1250, 0), QStringLiteral("1250 "));
    EXPECT_EQ(measure::valueText(1250, 4), QStringLiteral("0.1250 "));
    EXPECT_FALSE(measure::valueText(1250, 5));
}

TEST(Measurement, VerticalCursors) {
    const std::vector<double> ys = {10.0, 12.5, 14.0, 11.0, 9.0};
    struct Case {
        const char* what;
        int first, second;
        QStringList expected;
    };
    // The cells are the value at the first cursor, the value at the second, second minus first,
    // maximum, minimum, mean and root mean square. With cursors 1 and 3 the range includes both
    // ends: (12.5 + 14 + 11) / 3 = 12.50. With the second cursor beyond the curve the statistics
    // cover all five samples, 56.5 / 5 = 11.30. Swapped cursors select no samples, so the
    // statistics keep their starting values, 0 for the maximum and 99.00 for the minimum. A first
    // cursor beyond the curve leaves the whole row unset.
    const Case cases[] = {
        {"both inside", 1, 3, {"12.50 ", "11.00 ", "-1.50 ", "14.00 ", "11.00 ", "12.50 ", "12.56 "}},
        // The first cursor dragged past the second: the range is empty.
        {"swapped", 3, 1, {"11.00 ", "12.50 ", "1.50 ", "0.00 ", "99.00 ", "0.00 ", "0.00 "}},
        {"second beyond the curve", 1, 9, {"12.50 ", "", "", "14.00 ", "9.00 ", "11.30 ", "11.44 "}},
        {"neither inside", 7, 9, {"<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "<kept>"}},
        {"first beyond, second inside",
         9,
         2,
         {"<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "<kept>"}},
    };
    // A curve value times the scale is the register value, which dot then divides: 12.5 * 100 =
    // 1250, shown as 12.50.
    const ChannelRecord rec = channel(2, 100);
    for (const Case& c : cases) {
        // A fresh row for each case, so cells set by the case before cannot pass for results of
        // this one.
        measure::Row row;
        measure::vertical(ys, rec, c.first, c.second, &row);
        EXPECT_EQ(texts(row), c.expected) << c.what;
    }
}

TEST(Measurement, HorizontalCursors) {
    const std::vector<double> ys = {2.0, 4.0, 6.0};
    struct Case {
        const char* what;
        double y1, y2;
        QStringList expected;
    };
    // The statistics cover the whole curve wherever the cursors stand: 2, 4 and 6 times scale 10
    // give maximum 60, minimum 20, mean 40 and root mean square 43. The two cursors are not
    // treated alike. A first cursor below the minimum leaves the whole row unset, while one above
    // the maximum only blanks its own cell and the difference, provided the second lies on the
    // curve.
    const Case cases[] = {
        {"both inside", 3.0, 5.0, {"30 ", "50 ", "20 ", "60 ", "20 ", "40 ", "43 "}},
        {"first below the minimum",
         1.0,
         5.0,
         {"<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "<kept>"}},
        {"first above the maximum", 7.0, 3.0, {"", "30 ", "", "60 ", "20 ", "40 ", "43 "}},
        {"second below the minimum", 3.0, 1.0, {"30 ", "", "", "60 ", "20 ", "40 ", "43 "}},
        {"neither", 7.0, 1.0, {"<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "<kept>", "<kept>"}},
    };
    const ChannelRecord rec = channel(0, 10);
    for (const Case& c : cases) {
        measure::Row row;
        measure::horizontal(ys, rec, c.y1, c.y2, &row);
        EXPECT_EQ(texts(row), c.expected) << c.what;
    }
    measure::Row row;
    // A curve without samples has no minimum or mean, so the call reports false.
    EXPECT_FALSE(measure::horizontal({}, rec, 1.0, 2.0, &row));
}

// The root mean square of a sine over whole periods is its amplitude / √2; the mean is 0.
TEST(Measurement, RmsOfAKnownSine) {
    std::vector<double> ys;
    ys.reserve(1000);
    for (int k = 0; k < 1000; ++k)
        ys.push_back(10.0 * std::sin(2.0 * M_PI * k / 100.0)); // ten periods
    const ChannelRecord rec = channel(2, 100);
    measure::Row whole;
    ASSERT_TRUE(measure::vertical(ys, rec, 0, 5000, &whole)); // second cursor beyond: the whole curve
    EXPECT_EQ(*whole[6], QStringLiteral("7.07 "));
    EXPECT_EQ(*whole[5], QStringLiteral("0.00 "));
    measure::Row between;
    // Both ends count, so 100 to 299 is exactly 200 samples. Ending at 300 would add one more zero
    // sample and lower the result to 7.05.
    ASSERT_TRUE(measure::vertical(ys, rec, 100, 299, &between)); // two whole periods between the cursors
    EXPECT_EQ(*between[6], QStringLiteral("7.07 "));
    // A cell's index in the row is not its grid column: the mean, cell 5, goes to column 7 and the
    // root mean square, cell 6, to column 9.
    EXPECT_EQ(measure::gridColumn(5), 7);
    EXPECT_EQ(measure::gridColumn(6), 9);
}

// The legend says how to read each curve on the shared axis, whose labels are value × 100.
TEST(Measurement, LegendAndHoverTextsCarryTheChannelsUnit) {
    struct Case {
        ChannelRecord rec;
        double curveValue;
        const char* legend;
        const char* value;
    };
    // The legend factor is 100 * 10^dot / scale, and a value times this factor gives the axis
    // label. For the first channel that is 100 * 100 / 1000 = 10: curve value 5.0 stands at label
    // 500, and 500 / 10 is 50.00 Hz. The hover text takes the other way, 5.0 * 1000 = 5000 with
    // two decimals.
    const Case cases[] = {
        {{"运行频率", "Hz", 2, 0x7000, 1000, 2}, 5.0, "运行频率 Hz ×10", "50.00 Hz"},
        {{"输出电流", "A", 2, 0x7004, 200, 2}, 2.0, "输出电流 A ×50", "4.00 A"},
        {{"输出电压", "V", 0, 0x7003, 100, 2}, 3.8, "输出电压 V ×1", "380 V"},
        {{"count", "", 1, 1, 0, 2}, 12.0, "count ×1000", "1.2"}, // scale 0 is taken as 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(measure::legendText(c.rec), QString::fromUtf8(c.legend));
        EXPECT_EQ(measure::valueWithUnit(c.curveValue, c.rec), QString::fromUtf8(c.value));
    }
}

TEST(Measurement, ScaleZeroMeasuresAsOne) {
    measure::Row row;
    ASSERT_TRUE(measure::vertical(std::vector<double>{7.0, 8.0}, channel(0, 0), 0, 1, &row));
    // Multiplying by the stored 0 would have shown 0 for every sample.
    EXPECT_EQ(*row[0], QStringLiteral("7 "));
}

TEST(ScopeCsv, HeaderWithUnitsAndRegisterValuesWithDecimals) {
    ScopeRecording rec;
    std::array<std::vector<uint16_t>, 4> blocks;
    // Blocks 1 and 3 stay empty and match the null channels passed below; the CSV has no columns
    // for them.
    blocks[0] = {5000, 5012};
    blocks[2] = {380, 381};
    rec.loadSamples(blocks, 2, 31.6);
    const ChannelRecord f{"运行频率", "Hz", 2, 0x7000, 1000, 2};
    const ChannelRecord v{"输出电压", "V", 0, 0x7003, 100, 2};
    // The three bytes ahead of the header are cut off before comparing. The channel's scale plays
    // no part here: 5012 with two decimals is written as 50.12, and the second row's time is one
    // step of 31.6 ms.
    const QString text = QString::fromUtf8(scopeCsv(rec, {&f, nullptr, &v, nullptr}).mid(3));
    EXPECT_EQ(text,
              QStringLiteral("Time(ms),运行频率(Hz),输出电压(V)\r\n0.0,50.00,380\r\n31.6,50.12,381\r\n"));
}

} // namespace
