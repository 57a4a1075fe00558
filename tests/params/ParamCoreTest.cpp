// Rules of the parameter list and the operation panel, headless.

#include "Bus.h"
#include "Device.h"
#include "Language.h"
#include "ParamDb.h"
#include "ParamListRows.h"
#include "ParamValues.h"
#include "Preferences.h"
#include "ReadPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Each test gets a new device with station 1 and an empty value list. The message log and the
// preferences are shared by the process and are reset first, as a look-up in one of these tests
// changes the function prefix.
class ParamCore : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        resetPreferences();
        dev = std::make_unique<Device>(QStringLiteral("dev"), QString());
        dev->setStation(1);
    }
    void TearDown() override { resetPreferences(); }

    // The entry is looked up again after sorting, because the sort may have moved it. The returned
    // reference holds only until the next add, which can reallocate or reorder the list, so
    // callers set further fields in the same statement.
    RegisterValue& add(uint16_t a, const QString& fno = QString(), uint8_t dot = 0, uint16_t pro = 0) {
        RegisterValue r;
        r.address = a;
        r.functionNumber = fno;
        r.formatCode = dot;
        r.writeProperty = pro;
        dev->values.push_back(r);
        dev->sortValues();
        return dev->values[dev->indexOfAddress(a)];
    }
    // Takes the function number from the device for each address, so the entries count as named
    // ones.
    void addRun(uint16_t from, int count) {
        for (int i = 0; i < count; ++i)
            add(uint16_t(from + i), dev->functionNumber(uint16_t(from + i)));
    }
    // A negative count is treated as zero; without the clamp, the cast to size_t would ask for a
    // huge vector.
    std::vector<int> addresses(uint16_t from, int count) {
        std::vector<int> out(static_cast<size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            out[static_cast<size_t>(i)] = from + i;
        return out;
    }

    std::unique_ptr<Device> dev;
};

// The first 30 registers are cut into 12, 12 and 6 by the length limit. The next address shown is
// 0xF040, and nothing between 0xF01E and 0xF03F is in the value list, so a new run starts there.
TEST_F(ParamCore, ReadPassSplitsRunsByMaxLenOnePerTick) {
    addRun(0xF000, 30);
    addRun(0xF040, 5);
    std::vector<int> rows = addresses(0xF000, 30);
    const std::vector<int> tail = addresses(0xF040, 5);
    rows.insert(rows.end(), tail.begin(), tail.end());

    const std::vector<ReadRun> expected = {{0xF000, 12}, {0xF00C, 12}, {0xF018, 6}, {0xF040, 5}};
    EXPECT_EQ(readPlan(*dev, rows, 12), expected);

    // Tick by tick the same runs, then the pass starts again from the first row.
    ReadPass pass;
    // Each call hands out one run and the pass remembers its place. The second round proves that
    // after the fourth run it begins again at 0xF000.
    for (int round = 0; round < 2; ++round)
        for (const ReadRun& want : expected) {
            const auto got = pass.next(*dev, rows, 12);
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, want);
        }
}

TEST_F(ParamCore, ReadPassSkipsRowsWithoutRegister) {
    struct Case {
        const char* what;
        std::vector<int> rows;
        int maxLen;
        std::vector<ReadRun> runs;
    };
    // All three registers are in the value list. In the case with an empty row between 0xF100 and
    // 0xF102, the register 0xF101 still exists, so one read of three covers both shown rows. A row
    // whose address is missing from the list, like 0xF200, requests nothing.
    addRun(0xF100, 3);
    const std::vector<Case> cases = {
        {"no rows", {}, 12, {}},
        {"rows without address", {kNoRowAddress, kNoRowAddress}, 12, {}},
        {"address not in the value list", {0xF200}, 12, {}},
        {"a hole splits the run", {0xF100, kNoRowAddress, 0xF102}, 12, {{0xF100, 3}}},
        {"MaxLen 1", {0xF100, 0xF101, 0xF102}, 1, {{0xF100, 1}, {0xF101, 1}, {0xF102, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readPlan(*dev, c.rows, c.maxLen), c.runs) << c.what;
}

// Kinds that search by text compare against the placeholder :p, so what the user types never
// becomes part of the SQL. The others are fixed ranges of WriteProperty and need no text; usesText
// tells the caller whether there is a value to bind.
TEST_F(ParamCore, SearchConditionsKeepTheTextBound) {
    struct Case {
        ParamSearchKind kind;
        const char* where;
        bool usesText;
    };
    const Case cases[] = {
        {ParamSearchKind::Name, "Name LIKE :p", true},
        {ParamSearchKind::Detail, "DetailDesc LIKE :p", true},
        {ParamSearchKind::Unit, "Unit LIKE :p", true},
        {ParamSearchKind::FactoryCorrected, "WriteProperty BETWEEN 2 AND 4", false},
        {ParamSearchKind::Study, "WriteProperty BETWEEN 4 AND 7", false},
        {ParamSearchKind::ModelDependent, "WriteProperty BETWEEN 8 AND 30", false},
        {ParamSearchKind::ReadOnly, "WriteProperty > 30", false},
    };
    for (const Case& c : cases) {
        const SearchCondition cond = searchCondition(c.kind);
        EXPECT_EQ(cond.where, QString::fromLatin1(c.where));
        EXPECT_EQ(cond.usesText, c.usesText);
    }
    // The text is only wrapped in percent signs. The quote needs no doubling because the pattern
    // is a bound value, while "_" and "%" typed by the user keep their LIKE meaning as wildcards.
    EXPECT_EQ(searchPattern(QStringLiteral("a_b%'")), QStringLiteral("%a_b%'%"));
    ParamSearchKind k{};
    // Valid positions run from 0 to 6, one for each kind in the table above. Anything outside
    // returns false, which covers a list with no selection at -1.
    EXPECT_TRUE(searchKindAt(6, &k));
    EXPECT_EQ(k, ParamSearchKind::ReadOnly);
    EXPECT_FALSE(searchKindAt(7, &k));
    EXPECT_FALSE(searchKindAt(-1, &k));
    EXPECT_EQ(searchKindText(ParamSearchKind::FactoryCorrected), QStringLiteral("校验参数"));
    applyLanguage(true);
    EXPECT_EQ(searchKindText(ParamSearchKind::ModelDependent), QStringLiteral("modelDependent"));
}

// The text is scaled by the decimals of the code, rounded with ties going to the even neighbour,
// then checked against the range of the code. "0.125" with code 2 is 12.5 and becomes 12; "0.135"
// is 13.5 and becomes 14. Signed codes store two's complement: "-1.5" with code 92 is -150, sent
// as 65386. A comma counts as a decimal point.
TEST(ParamWriteRules, ScalingFitAndRefusals) {
    struct Case {
        const char* text;
        int code;
        WriteRefusal why;
        bool wide;
        uint32_t value; // word, or the 32-bit value
    };
    const Case cases[] = {
        {"12.34", 2, WriteRefusal::None, false, 1234},
        {"-1.5", 92, WriteRefusal::None, false, 65386},
        {"700.00", 52, WriteRefusal::None, true, 70000},
        {"0.125", 2, WriteRefusal::None, false, 12}, // tie: to even
        {"0.135", 2, WriteRefusal::None, false, 14}, // tie: to even
        {"1.005", 2, WriteRefusal::None, false, 100},
        {"2.5", 0, WriteRefusal::None, false, 2},
        {"3.5", 0, WriteRefusal::None, false, 4},
        {"12,5", 1, WriteRefusal::None, false, 125},
        {"65535", 0, WriteRefusal::None, false, 65535},
        {"65536", 0, WriteRefusal::Illegal, false, 0},
        {"-1", 0, WriteRefusal::Illegal, false, 0},
        {"-1", 20, WriteRefusal::Illegal, false, 0},
        {"-3276.8", 91, WriteRefusal::None, false, 32768},
        {"3276.7", 91, WriteRefusal::None, false, 32767},
        {"3276.8", 91, WriteRefusal::Illegal, false, 0},
        {"4294967295", 50, WriteRefusal::None, true, 4294967295U},
        {"4294967296", 50, WriteRefusal::Illegal, true, 0},
        {"-1", 50, WriteRefusal::Illegal, true, 0},
        {"abc", 0, WriteRefusal::Illegal, false, 0},
        {"", 0, WriteRefusal::Illegal, false, 0},
        {"9999", 0, WriteRefusal::None, false, 9999}, // beyond the database maximum: the drive decides
        {"50.00", 2, WriteRefusal::SameValue, false, 0},
    };
    for (const Case& c : cases) {
        // The value currently shown is "50.00" for each case, so only the last one, which types
        // the same text, is refused as unchanged.
        WriteRefusal why = WriteRefusal::None;
        const auto w = planWrite(QString::fromLatin1(c.text), QStringLiteral("50.00"), c.code, &why);
        EXPECT_EQ(why, c.why) << c.text << " code " << c.code;
        EXPECT_EQ(w.has_value(), c.why == WriteRefusal::None) << c.text;
        // A refused input has no plan to inspect, so the wide and value columns of those cases are
        // not compared.
        if (!w) continue;
        EXPECT_EQ(w->wide, c.wide) << c.text;
        // Codes from the 50 range fill the 32-bit field and the others the 16-bit word, so the
        // comparison has to pick the matching one.
        EXPECT_EQ(c.wide ? w->wideValue : w->word, c.value) << c.text << " code " << c.code;
    }
    applyLanguage(false);
    EXPECT_EQ(writeRefusalText(WriteRefusal::Illegal), QStringLiteral("输入值非法,不能修改"));
    applyLanguage(true);
    EXPECT_EQ(writeRefusalText(WriteRefusal::Illegal), QStringLiteral("Illegal input value"));
    applyLanguage(false);
    EXPECT_EQ(writeRefusalText(WriteRefusal::SameValue), QStringLiteral("Same number, not modified"));
    EXPECT_EQ(writeSentText(), QStringLiteral("已发送到设备"));
}

// A 32-bit value arrives with its low word first: 0x1170 is 4464 and the next word is 1, so 4464 +
// 65536 = 70000, shown as "700.00" with code 52. With code 91, 0xFFF6 is -10 and shows as "-1.0".
// When the entry is not the selected one, no decimals are applied and 0x04D2 stays "1234".
TEST(ParamReadBack, LowWordFirstAndEmptyReply) {
    struct Case {
        std::vector<uint8_t> reply;
        int code;
        bool selected;
        const char* text;
    };
    const Case cases[] = {
        {{1, 3, 4, 0x11, 0x70, 0x00, 0x01, 0, 0}, 52, true, "700.00"}, // 4464 + 1 x 65536
        {{1, 3, 4, 0x11, 0x70, 0x00, 0x01, 0, 0}, 50, true, "70000"},
        {{1, 3, 2, 0x04, 0xD2, 0, 0}, 2, true, "12.34"},
        {{1, 3, 2, 0xFF, 0xF6, 0, 0}, 91, true, "-1.0"},
        {{1, 3, 2, 0x04, 0xD2, 0, 0}, 2, false, "1234"},
        {{1, 3, 128, 0, 0}, 0, true, ""},
    };
    for (const Case& c : cases) {
        const auto rb = decodeReadBack(c.reply, c.code);
        // Even the reply that announces 128 bytes and carries none counts as a read-back; it shows
        // as empty text. Only a reply with another function code, as below, gives no result.
        ASSERT_TRUE(rb.has_value());
        EXPECT_EQ(readBackText(*rb, c.code, c.selected), QString::fromLatin1(c.text));
    }
    const std::vector<uint8_t> notRead = {1, 6, 0xF0, 0, 0, 1, 0, 0};
    EXPECT_FALSE(decodeReadBack(notRead, 0).has_value());
}

// The layout depends on the type. For TB20 the group is a hex digit and the number is decimal, so
// P0.12 is 0xF00C and PA.05 is 0xFA05, while D and PP have bases of their own. KR31E counts in
// hundreds: P1.02 is 1 x 100 + 2 = 102. WQ20E uses both group digits as the high byte.
TEST_F(ParamCore, FunctionNumberToRegister) {
    struct Case {
        const char* type;
        const char* text;
        int address; // -1: nothing is read
    };
    const Case cases[] = {
        {"TB20", "P0.12", 0xF00C}, {"TB20", "PA.05", 0xFA05}, {"TB20", "D0.03", 0x7003},
        {"TB20", "PP.02", 0x1F02}, {"KR31E", "P1.02", 102},   {"WQ20E", "0D.01", 0x0D01},
        {"TB20", "P0.1x", -1},     {"TB20", "P0.1", -1},      {"TB20", "Z0.12", -1},
        {"TB20", "P0.１2", -1},
    };
    for (const Case& c : cases) {
        dev->typeCode = QString::fromLatin1(c.type);
        // The texts are read as UTF-8 because one case holds a full-width digit, which must be
        // refused although Unicode classes it as a digit. Reading it as Latin-1 would turn it into
        // several characters and miss the point.
        const auto reg = registerOfFunction(*dev, QString::fromUtf8(c.text));
        EXPECT_EQ(reg ? int(*reg) : -1, c.address) << c.type << " " << c.text;
    }
    dev->typeCode = QStringLiteral("TB20");
    // The look-up also has a side effect: a text starting with F is accepted and its letter
    // becomes the stored function prefix. The reset in the fixture keeps that from reaching later
    // tests.
    EXPECT_EQ(registerOfFunction(*dev, QStringLiteral("F3.00")), uint16_t(0xF300));
    EXPECT_EQ(preferences().functionPrefix, QStringLiteral("F"));
}

// Entries without a function number are passed over, and the search wraps at both ends. From index
// 2, a step forward skips index 3 and lands on 0; a step back from there skips 3 again and lands
// on 2. Each step stores its place in currentIndex, which the next one starts from.
TEST_F(ParamCore, SteppingWrapsAndSkipsUnnamedEntries) {
    add(0xF000, QStringLiteral("P0.00"));
    add(0xF001);
    add(0xF002, QStringLiteral("P0.02"));
    add(0xF003);
    dev->currentIndex = 2;
    EXPECT_EQ(stepFunction(*dev, +1), QStringLiteral("P0.00")); // last named -> first
    EXPECT_EQ(dev->currentIndex, 0);
    EXPECT_EQ(stepFunction(*dev, -1), QStringLiteral("P0.02")); // first -> last named
    EXPECT_EQ(stepFunction(*dev, -1), QStringLiteral("P0.00"));

    // With no entry at all, or only unnamed ones, the search has to stop after looking at the list
    // instead of circling forever, and returns empty text.
    Device unnamed;
    EXPECT_EQ(stepFunction(unnamed, +1), QString());
    unnamed.values.push_back(RegisterValue{});
    EXPECT_EQ(stepFunction(unnamed, +1), QString());
}

// A group is the hundred addresses from its base, here 0xF000 to 0xF063, limited to entries with a
// function number. Of the seven entries added, four become rows, so row indexes and addresses
// drift apart: row 2 is 0xF003.
TEST_F(ParamCore, GroupRowsRepliesAndChangedValues) {
    add(0xEFFF, QStringLiteral("x")); // below the group
    add(0xF000, QStringLiteral("P0.00"), 2, 0).defaultRaw = 5000;
    add(0xF001, QStringLiteral("P0.01"), 0, 32).defaultRaw = 7; // read-only: no default shown
    add(0xF002);                                                // no function number: not shown
    add(0xF003, QStringLiteral("P0.03"), 50, 0);                // 32-bit, high word in 0xF004
    add(0xF004, QStringLiteral("P0.04"), 20, 0);
    add(0xF064, QStringLiteral("P1.00")); // beyond base + 99
    applyLanguage(false);

    std::vector<ParamListRow> rows = groupRows(*dev, 0xF000);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][plcol::FunctionNumber], QStringLiteral("P0.00"));
    // Nothing has been read yet, so the value shows a placeholder. The default is already scaled:
    // 5000 with code 2 is "50.00".
    EXPECT_EQ(rows[0][plcol::Value], QStringLiteral("-.-"));
    EXPECT_EQ(rows[0][plcol::Default], QStringLiteral("50.00"));
    EXPECT_EQ(rows[1][plcol::Default], QString());
    EXPECT_EQ(rows[1][plcol::Access], QStringLiteral("只读"));
    EXPECT_EQ(rows[1][plcol::Kind], QStringLiteral("监视参数"));
    EXPECT_EQ(rows[3][plcol::Address], QString::number(0xF004));
    EXPECT_EQ(rowAddresses(rows), (std::vector<int>{0xF000, 0xF001, 0xF003, 0xF004}));

    // A reply of 0xF000..0xF004: the shown rows from 0xF000 on take their values; the 32-bit
    // value takes its high word from the next register.
    const uint8_t reply[] = {1, 3, 10, 0x13, 0x88, 0, 9, 0, 0, 0x11, 0x70, 0, 1, 0, 0};
    // The device has to decode the reply first, since the rows are then filled from the device and
    // not from the bytes. The ten data bytes are five registers: 5000, 9, 0, 4464 and 1. The last
    // two combine into 70000 for the row at 0xF003.
    dev->decodeReply(0xF000, reply, sizeof reply);
    EXPECT_EQ(applyReadReply(*dev, rows, 0xF000, 5), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(rows[0][plcol::Value], QStringLiteral("50.00"));
    EXPECT_EQ(rows[2][plcol::Value], QStringLiteral("70000"));
    // The 32-bit row is the one marked; its high word's row has no default of its own.
    EXPECT_EQ(rows[2][plcol::Default], QStringLiteral("0"));
    // 70000 differs from the default of 0, so this row is marked.
    EXPECT_TRUE(valueChanged(rows[2]));
    EXPECT_EQ(rows[3][plcol::Default], QString());
    EXPECT_FALSE(valueChanged(rows[3]));
    EXPECT_TRUE(applyReadReply(*dev, rows, 0xF002, 1).empty()); // no row at that address

    struct Case {
        const char* value;
        const char* def;
        const char* kind;
        bool red;
    };
    // A row is marked only if it has both a reading and a default, the two texts differ, and the
    // kind is not the study one, whose values are expected to differ from the default.
    const Case cases[] = {
        {"50.00", "50.00", "", false}, {"40.00", "50.00", "", true},          {"-.-", "50.00", "", false},
        {"40.00", "", "", false},      {"40.00", "50.00", "学习参数", false},
    };
    for (const Case& c : cases) {
        ParamListRow r;
        r[plcol::Value] = QString::fromUtf8(c.value);
        r[plcol::Default] = QString::fromUtf8(c.def);
        r[plcol::Kind] = QString::fromUtf8(c.kind);
        EXPECT_EQ(valueChanged(r), c.red) << c.value << " " << c.def << " " << c.kind;
    }
}

// Search rows are built from database records without a device, so the value column stays empty
// and blanks around the texts are trimmed. The default is shown even for a read-only record, which
// a group row leaves blank; 5 with one decimal becomes "0.5".
TEST(ParamListRowsSearch, SearchRowsShowDefaultsForEveryCode) {
    ParamRow p;
    p.FunctNo = QStringLiteral(" P7.14 ");
    p.ID = 0xF70E;
    p.Name = QStringLiteral("累计耗电量 ");
    p.Default1 = 5;
    p.DotPosition = 1;
    p.WriteProperty = 32;
    applyLanguage(true);
    const auto rows = searchRows({p});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][plcol::FunctionNumber], QStringLiteral("P7.14"));
    EXPECT_EQ(rows[0][plcol::Name], QStringLiteral("累计耗电量"));
    EXPECT_EQ(rows[0][plcol::Value], QString());
    EXPECT_EQ(rows[0][plcol::Default], QStringLiteral("0.5"));
    EXPECT_EQ(rows[0][plcol::Access], QStringLiteral("readOnly"));
    // A group title carries its key in front of the description, and only that leading "PA" is
    // kept.
    EXPECT_EQ(groupKeyOf(QStringLiteral("PA PID功能")), QStringLiteral("PA"));
}

} // namespace
