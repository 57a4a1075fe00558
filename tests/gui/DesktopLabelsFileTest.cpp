/*
 * Feeds JSON text through parseLabels and checks what comes out: the labels read, the elements set
 * aside as unread, and whether the whole text is blocked. Results go back through serializeLabels
 * and a second parse, which shows that a save keeps broken and surplus elements too. The last
 * tests cover unitPart and the labels file of the demo, which must pass the same parser without
 * errors.
 */
#include "DesktopLabelsFile.h"
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(DesktopLabelsFile, ReadsStaticAndDynamicLabelsWithStringsOrNumbers) {
    const QByteArray file =
        "\xEF\xBB\xBF{\"Devs\":[{\"name1\":\"Pump room\",\"Addr\":\"65535\",\"Left\":\"10\",\"Top\":\"20\","
        "\"Color\":\"255\",\"Size\":\"12\",\"Styl\":\"1\"},"
        "{\"name1\":\"Hz output frequency\",\"Addr\":4097,\"dot\":2,\"AddNo\":\"1\",\"Left\":5,"
        "\"Top\":6,\"Color\":0,\"Size\":10,\"Styl\":\"0\"}]}";
    const LabelsLoadResult load = parseLabels(file);
    ASSERT_TRUE(load.ok) << load.error.toStdString();
    ASSERT_EQ(load.labels.size(), 2u);
    const DesktopLabel& s = load.labels[0];
    EXPECT_TRUE(s.isStatic());
    EXPECT_EQ(s.text, "Pump room");
    EXPECT_EQ(s.left, 10);
    EXPECT_EQ(s.top, 20);
    EXPECT_EQ(s.color, 255);
    EXPECT_TRUE(s.bold);
    const DesktopLabel& d = load.labels[1];
    // The tag packs three fields: AddNo 1 in the top byte, dot 2 in the next, and Addr 4097
    // (0x1001) in the low 16 bits. station(), code() and address() return these parts.
    EXPECT_EQ(d.tag, 0x01021001u);
    EXPECT_EQ(d.station(), 1);
    EXPECT_EQ(d.code(), 2);
    EXPECT_EQ(d.address(), 0x1001);
    EXPECT_FALSE(d.bold);

    // Written back and read again, nothing changes.
    const LabelsLoadResult again = parseLabels(serializeLabels(load.labels));
    ASSERT_TRUE(again.ok);
    ASSERT_EQ(again.labels.size(), 2u);
    EXPECT_EQ(again.labels[1].tag, d.tag);
    EXPECT_EQ(again.labels[0].text, s.text);
    EXPECT_TRUE(serializeLabels(load.labels).startsWith("\xEF\xBB\xBF{\"Devs\":["));
}

TEST(DesktopLabelsFile, SkipsBadElementsAndKeepsThemForSaving) {
    const QByteArray file =
        "{\"Devs\":[{\"name1\":\"a\",\"Addr\":\"65535\",\"Left\":\"1\",\"Top\":\"2\",\"Color\":\"0\","
        "\"Size\":\"9\",\"Styl\":\"0\"},{\"name1\":\"b\",\"Addr\":\"12\"},"
        "{\"name1\":\"c\",\"Addr\":\"65535\",\"Left\":\"1\",\"Top\":\"2\",\"Color\":\"0\","
        "\"Size\":\"9\",\"Styl\":\"0\"}]}";
    const LabelsLoadResult load = parseLabels(file);
    EXPECT_FALSE(load.ok);
    // One bad element does not block the file: ok turns false, but the good labels around it stay
    // usable. failedIndex counts from zero within Devs.
    EXPECT_FALSE(load.blocked);
    EXPECT_EQ(load.failedIndex, 1);
    ASSERT_EQ(load.labels.size(), 2u);
    EXPECT_EQ(load.labels[0].text, "a");
    EXPECT_EQ(load.labels[1].text, "c");
    ASSERT_EQ(load.unread.size(), 1);
    // Saved again, the unread element is there unchanged, after the labels.
    const QByteArray saved = serializeLabels(load.labels, load.unread, load.otherKeys);
    // Qt sorts object keys, so Addr now precedes name1. The closing brackets in the pattern prove
    // that the element comes last.
    EXPECT_TRUE(saved.contains("{\"Addr\":\"12\",\"name1\":\"b\"}]}")) << saved.constData();
    const LabelsLoadResult again = parseLabels(saved);
    EXPECT_EQ(again.labels.size(), 2u);
    EXPECT_EQ(again.unread.size(), 1);
    // Without a readable Devs array no label can be separated from the rest, so each of these
    // texts blocks the load.
    for (const char* bad : {"", "[]", "{\"Devs\":3}", "{\"Devs\":[", "not json"}) {
        EXPECT_FALSE(parseLabels(bad).ok) << bad;
        EXPECT_TRUE(parseLabels(bad).blocked) << bad;
    }
}

TEST(DesktopLabelsFile, LabelsBeyondTheCapAreKeptUnread) {
    QByteArray file = "{\"Devs\":[";
    const int n = kMaxDesktopLabels + 7;
    for (int i = 0; i < n; ++i) {
        if (i) file += ',';
        file += "{\"name1\":\"L" + QByteArray::number(i) +
                "\",\"Addr\":\"65535\",\"Left\":\"1\",\"Top\":\"2\",\"Color\":\"0\",\"Size\":\"9\",\"Styl\":"
                "\"0\"}";
    }
    file += "]}";
    const LabelsLoadResult load = parseLabels(file);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.labels.size(), size_t(kMaxDesktopLabels));
    EXPECT_EQ(load.beyondCap, 7);
    EXPECT_EQ(load.unread.size(), 7);
    const LabelsLoadResult again = parseLabels(serializeLabels(load.labels, load.unread));
    EXPECT_EQ(again.labels.size() + size_t(again.unread.size()), size_t(n));
    // The surplus keeps its order: the last unread element is still the last one generated,
    // L(n-1).
    EXPECT_EQ(again.unread.last().toObject().value("name1").toString(), QStringLiteral("L%1").arg(n - 1));
}

TEST(DesktopLabelsFile, UnitPartOfAHint) {
    // The unit is the first word with a space put before it. A hint without a space has no unit,
    // and neither has "kW.h energy"; a leading space leaves an empty word, so just the space
    // returns.
    const struct {
        const char* hint;
        const char* unit;
    } cases[] = {{"V bus voltage", " V"}, {"rpm speed", " rpm"}, {"kW.h energy", ""},
                 {"frequency", ""},       {"Hz output", " Hz"},  {" x", " "}};
    for (const auto& c : cases)
        EXPECT_EQ(unitPart(QString::fromUtf8(c.hint)), QString::fromUtf8(c.unit)) << c.hint;
}

} // namespace

// The demo's labels file must load whole: a broken element would put a permanent message in
// the fault banner of every new user's first start.
TEST(ShippedLabels, LoadWholeAndPointAtDemoStations) {
    QFile f(QStringLiteral(DD_TEST_LST "/DisplayLab.dll"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const LabelsLoadResult load = parseLabels(f.readAll());
    ASSERT_TRUE(load.ok) << load.error.toStdString();
    int dynamic = 0;
    for (const DesktopLabel& l : load.labels) {
        if (l.isStatic()) continue;
        ++dynamic;
        EXPECT_GE(l.station(), 1);
        EXPECT_LE(l.station(), 3);
        EXPECT_FALSE(unitPart(l.text).isEmpty()) << l.text.toStdString();
    }
    // If the file held just static labels, the loop would skip them all and check nothing.
    EXPECT_GT(dynamic, 0);
}
