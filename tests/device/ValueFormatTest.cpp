// Display formats, function numbers, group keys and write-property texts.

#include "DeviceTestUtil.h"
#include "Language.h"

#include <optional>

namespace {

// Checks the texts that Device makes from raw words, addresses and write properties, using tables
// of input and exact output. valueText() works on the value list and may need the following entry,
// while formatValue() gets a lone word. groupBaseAddress() can also change the function prefix in
// the shared preferences, which later functionNumber() and runForward() calls read, so call order
// matters. The property texts depend likewise on the language last set with applyLanguage().
struct FormatCase {
    uint8_t dot;
    uint16_t v;
    std::optional<uint16_t> next; // value of the entry after it (the high word for 50-54)
    const char* text;
};

class ValueTextTable : public DeviceWorld, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ValueTextTable, FormatsByDisplayCode) {
    const FormatCase& c = GetParam();
    Device d;
    d.values.push_back(entry(0xF000, c.v, c.dot));
    // Without a next value the list ends at the low word; with kNoValue the entry is there but
    // unread, and the texts differ.
    if (c.next) d.values.push_back(entry(0xF001, *c.next));
    EXPECT_EQ(d.valueText(0, QStringLiteral("null"), false), QString::fromUtf8(c.text))
        << "dot " << int(c.dot) << " v " << c.v;
}

// Code 51 with 0x86A0 and 1 gives 34464 + 65536 = 100000, shown as 10000.0. Code 91 with 65526
// gives 65526 - 65536 = -10, shown as -1.0. Code 19 asks for three bits more than a word has, and
// they print as 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, ValueTextTable,
    ::testing::Values(FormatCase{0, 65535, {}, "65535"}, FormatCase{0, 0, {}, "0"},
                      FormatCase{1, 123, {}, "12.3"}, FormatCase{2, 5, {}, "0.05"},
                      FormatCase{3, 1234, {}, "1.234"}, FormatCase{4, 12345, {}, "1.2345"},
                      // binary: lowest `dot` bits, a space after every bit number divisible by 4
                      FormatCase{8, 165, {}, "1010 0101 "}, FormatCase{5, 0x1F, {}, "1 1111 "},
                      FormatCase{16, 0x8001, {}, "1000 0000 0000 0001 "},
                      FormatCase{19, 0xFFFF, {}, "000 1111 1111 1111 1111 "},
                      FormatCase{20, 40000, {}, "40000"}, FormatCase{49, 7, {}, "7"},
                      // 32-bit: the next entry holds the high word
                      FormatCase{50, 0xFFFE, 0xFFFF, "-2"}, FormatCase{50, 0x86A0, 1, "100000"},
                      FormatCase{51, 0x86A0, 1, "10000.0"}, FormatCase{52, 0xFFFE, 0xFFFF, "-0.02"},
                      FormatCase{54, 0xE240, 1, "12.3456"},
                      // a missing next entry reads as high word 0; an unread one makes the value unknown
                      FormatCase{50, 1234, {}, "1234"}, FormatCase{53, 1234, kNoValue, "null"},
                      FormatCase{55, 1, {}, "0.0"}, FormatCase{69, 1, {}, "0.0"},
                      FormatCase{70, 0xAB, {}, "H.00AB"}, FormatCase{89, 0xFFFF, {}, "H.FFFF"},
                      FormatCase{90, 65535, {}, "-1"}, FormatCase{90, 32767, {}, "32767"},
                      FormatCase{90, 32768, {}, "-32768"}, FormatCase{91, 65526, {}, "-1.0"},
                      FormatCase{92, 150, {}, "1.50"}, FormatCase{93, 65531, {}, "-0.005"},
                      FormatCase{94, 65535, {}, "-0.0001"}, FormatCase{95, 1, {}, "0.0"},
                      FormatCase{255, 1, {}, "0.0"},
                      // the no-value marker gives the null text whatever the code
                      FormatCase{0, kNoValue, {}, "null"}, FormatCase{91, kNoValue, {}, "null"}));

// The default uses the display code too: 500 at code 1 is 50.0. The monitor copy, with write
// property 32, gets the null text in spite of its default. An index outside the list gives an
// empty string instead.
TEST_F(DeviceWorld, GetValStrOfDefaultAndOutOfRange) {
    Device d;
    RegisterValue writable = entry(1, 0, 1);
    writable.defaultRaw = 500;
    writable.writeProperty = 15;
    RegisterValue monitor = writable;
    monitor.address = 2;
    monitor.writeProperty = 32;
    d.values = {writable, monitor};
    EXPECT_EQ(d.valueText(0, QStringLiteral("-"), true), QStringLiteral("50.0"));
    EXPECT_EQ(d.valueText(1, QStringLiteral("-"), true), QStringLiteral("-"));
    EXPECT_EQ(d.valueText(0, QStringLiteral("-"), false), QStringLiteral("0.0"));
    EXPECT_EQ(d.valueText(2, QStringLiteral("-"), false), QString());
    EXPECT_EQ(d.valueText(-1, QStringLiteral("-"), false), QString());
}

TEST_F(DeviceWorld, DefaultOfA32BitParameterTakesBothWordsFromTheDatabase) {
    // PB.05 (code 50, default 1000) and its high-word register: the drive holds 5 + 15 x 65536,
    // or its high word was never read. The default stays 1000 either way.
    Device d;
    RegisterValue low = entry(0xFB05, 5, 50);
    low.defaultRaw = 1000;
    RegisterValue high = entry(0xFB06, 15, 0);
    high.defaultRaw = 0;
    d.values = {low, high};
    // The raw words give 5 + 15 x 65536 = 983045, the default words 1000 + 0 x 65536. Mixing the
    // live high word into the default would show 984040.
    EXPECT_EQ(d.valueText(0, QStringLiteral("-"), true), QStringLiteral("1000"));
    EXPECT_EQ(d.valueText(0, QStringLiteral("-"), false), QStringLiteral("983045"));
    // An unread high word leaves the live value unknown although the low word is there.
    d.values[1].raw = kNoValue;
    EXPECT_EQ(d.valueText(0, QStringLiteral("-"), true), QStringLiteral("1000"));
    EXPECT_EQ(d.valueText(0, QStringLiteral("-"), false), QStringLiteral("-"));
}

struct ValToStrCase {
    uint16_t value;
    uint8_t code;
    const char* text;
};

// With no neighbour to read, the 32-bit codes take the word as the whole value: 65535 at code 50
// stays 65535, not -1. The unread marker gives -.- here.
TEST(FormatValue, SameRulesWithoutAValueList) {
    const ValToStrCase cases[] = {
        {kNoValue, 0, "-.-"},   {kNoValue, 91, "-.-"},  {42, 0, "42"},        {123, 1, "12.3"},
        {165, 8, "1010 0101 "}, {40000, 30, "40000"},   {65535, 50, "65535"}, {1234, 52, "12.34"},
        {60, 60, "0.0"},        {0xBEEF, 70, "H.BEEF"}, {65526, 91, "-1.0"},  {65535, 90, "-1"},
        {3, 200, "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Device::formatValue(c.value, c.code), QString::fromUtf8(c.text))
            << "value " << c.value << " code " << int(c.code);
}

struct FunNoCase {
    const char* type;
    uint16_t addr;
    const char* fno;
};

TEST_F(DeviceWorld, GetFunNoAcrossFamilies) {
    // For TB20 the high byte picks the group and the low byte is printed in decimal, so 0xF00C is
    // P0.12. Group CA runs on into the next block: 0xAB05 is 0xAA00 + 261. Blocks 0x1F and 0xFE
    // both give PP, so a number does not lead back to one address. KR31E uses the address itself,
    // in three digits up to 899.
    const FunNoCase cases[] = {
        {"TB20", 0xF00C, "P0.12"},  {"TB20", 0xFA10, "PA.16"},  {"TB20", 0xFC00, "PC.00"},
        {"TB20", 0xFD03, "PD.03"},  {"TB20", 0xFE07, "PP.07"},  {"TB20", 0x1F05, "PP.05"},
        {"TB20", 0x7003, "D0.03"},  {"TB20", 0x7105, "D1.05"},  {"TB20", 0x8000, ""},
        {"TB20", 0xA105, "C1.05"},  {"TB20", 0xA9FF, "C9.255"}, {"TB20", 0xAB05, "CA.261"},
        {"TB20", 0xAC01, "CC.01"},  {"TB20", 0xACFF, ""},       {"TB20", 0xEFFF, ""},
        {"WQ20E", 0xF00C, "P0.12"}, {"KR31E", 102, "P102"},     {"KR31E", 5, "P005"},
        {"KR31E", 899, "P899"},     {"KR31E", 900, ""},         {"MV3", 102, "P102"},
        {"AC60E", 250, "P250"},     {"KR32E", 0xF001, "P0.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Device::functionNumber(QString::fromLatin1(c.type), c.addr), QString::fromLatin1(c.fno))
            << c.type << " " << std::hex << c.addr;
}

struct KeyCase {
    const char* type;
    const char* key;
    uint16_t base;
    const char* prefixAfter; // functionPrefix afterwards (it starts as "P")
};

TEST_F(DeviceWorld, GetKeyIndexAcrossFamilies) {
    // KR31E takes the digit times 100, so F8 is 800. WQ20E wants plain hex digits: a space or plus
    // sign, which an ordinary number conversion would accept, is refused. For TB20, B0 starts 14
    // registers into the D0 block, CB is unknown because 0xAB continues CA, and an F key sets the
    // prefix even when it names no group, as FF shows.
    const KeyCase cases[] = {
        // decimal groups
        {"KR31E", "P1", 100, "P"},
        {"KR31E", "F8", 800, "P"},
        {"KR31E", "P9", kUnknownKey, "P"},
        {"WQ80E", "P3", 300, "P"},
        // a hex byte
        {"WQ20E", "0D", 0x0D00, "P"},
        {"WQ20E", "F0", 0xF000, "P"},
        {"WQ20E", "ZZ", kUnknownKey, "P"},
        {"WQ20E", " 1", kUnknownKey, "P"},
        {"WQ20E", "+1", kUnknownKey, "P"},
        {"WQ20E", "a0", 0xA000, "P"},
        // every other type
        {"TB20", "C0", 0xA000, "P"},
        {"TB20", "C3", 0xA300, "P"},
        {"TB20", "C4", 0xA400, "P"},
        {"TB20", "C9", 0xA900, "P"},
        {"TB20", "CA", 0xAA00, "P"},
        {"TB20", "CC", 0xAC00, "P"},
        {"TB20", "CB", kUnknownKey, "P"},
        {"TB20", "F3", 0xF300, "F"},
        {"TB20", "PE", 0xFE00, "P"},
        {"TB20", "FF", kUnknownKey, "F"},
        {"TB20", "PP", 0x1F00, "P"},
        {"TB20", "B0", 0x700E, "P"},
        {"TB20", "D0", 0x7000, "P"},
        {"TB20", "D1", 0x7100, "P"},
        {"TB20", "L0", 0xA000, "P"},
        {"TB20", "L6", 0xA600, "P"},
        {"TB20", "L7", kUnknownKey, "P"},
        {"TB20", "X1", kUnknownKey, "P"},
        {"TB20", "P", kUnknownKey, "P"},
        {"TB20", "", kUnknownKey, "P"},
    };
    for (const auto& c : cases) {
        // An F key leaves F in the shared preferences; without the reset the rows after it would
        // not start from P.
        resetPreferences();
        EXPECT_EQ(Device::groupBaseAddress(QString::fromLatin1(c.type), QString::fromLatin1(c.key)), c.base)
            << c.type << " " << c.key;
        EXPECT_EQ(preferences().functionPrefix, QString::fromLatin1(c.prefixAfter)) << c.type << " " << c.key;
    }
}

TEST_F(DeviceWorld, KeyChangesPrefixOfLaterFunctionNumbersAndRunText) {
    auto d = device(QStringLiteral("TB20"));
    // F3 at the start is enough to find the base, and it sets the prefix to F; the checks below
    // depend on this call.
    EXPECT_EQ(d->groupBaseAddress(QStringLiteral("F3.00")), 0xF300);
    EXPECT_EQ(d->functionNumber(0xF300), QStringLiteral("F3.00"));
    EXPECT_EQ(d->functionNumber(0x1F02), QStringLiteral("FP.02"));
    EXPECT_TRUE(d->runForward().contains(QStringLiteral("F0.02"))); // not read yet
    // Storing 0 counts as a read, so the text moves on from the unread case to the setting that
    // has to change.
    d->storeValue(0xF002, 0, 0);
    EXPECT_EQ(d->runForward(), QStringLiteral("Please set F0.02 = 2"));
}

TEST(WritePropertyTexts, AccessKindAndSymbol) {
    struct Case {
        uint16_t pro;
        const char* access;
        const char* accessZh;
        const char* kind;
        const char* symbol;
    };
    // Below 15 the rows give even numbers write access and odd ones access while stopped; 15 to 31
    // are write-only, 32 and 200 read-only. The filled star marks both stop-write and write-only,
    // so the symbol alone does not identify the access.
    const Case cases[] = {
        {0, "write", "可读写", "", "☆"},
        {1, "stopWrite", "停止写", "", "★"},
        {2, "write", "可读写", "factory corrected", "☆"},
        {3, "stopWrite", "停止写", "factory corrected", "★"},
        {9, "stopWrite", "停止写", "model dependent", "★"},
        {5, "stopWrite", "停止写", "study param", "★"},
        {8, "write", "可读写", "model dependent", "☆"},
        {14, "write", "可读写", "factory corrected", "☆"},
        {15, "writeOnly", "只写", "factory corrected", "★"},
        {17, "writeOnly", "只写", "", "★"},
        {31, "writeOnly", "只写", "factory corrected", "★"},
        {32, "readOnly", "只读", "monitor paramet", "●"},
        {200, "readOnly", "只读", "monitor paramet", "●"},
    };
    for (const auto& c : cases) {
        applyLanguage(true);
        EXPECT_EQ(accessText(c.pro), QString::fromUtf8(c.access)) << c.pro;
        applyLanguage(false);
        EXPECT_EQ(accessText(c.pro), QString::fromUtf8(c.accessZh)) << c.pro;
        // The kind column is in English, so the language is switched back before the comparison.
        applyLanguage(true);
        EXPECT_EQ(propertyKindText(c.pro), QString::fromUtf8(c.kind)) << c.pro;
        EXPECT_EQ(accessMarker(c.pro), QString::fromUtf8(c.symbol)) << c.pro;
    }
    applyLanguage(false);
    EXPECT_EQ(propertyKindText(4), QStringLiteral("学习参数"));
}

TEST_F(DeviceWorld, IsUpdateParamDependsOnRunning) {
    Device d;
    // The three arrays run in parallel. The language of the access text passed in decides the
    // language of the answer, and an empty answer means that the write is not blocked.
    const char* access[] = {"停止写", "stopWrite", "只读", "readOnly", "write"};
    const char* stopped[] = {"", "", "监视参数，不能修改", "cannot be modified", ""};
    const char* running[] = {"设备停止时才可以修改", "modify only when stopped", "监视参数，不能修改",
                             "cannot be modified", ""};
    for (int i = 0; i < 5; ++i) {
        // 0 stands for a stopped drive and 500 for a running one; read-only texts are blocked in
        // both states, stop-write texts just while running.
        d.runningValue = 0;
        EXPECT_EQ(d.writeBlockedReason(QString::fromUtf8(access[i])), QString::fromUtf8(stopped[i]))
            << access[i];
        d.runningValue = 500;
        EXPECT_EQ(d.writeBlockedReason(QString::fromUtf8(access[i])), QString::fromUtf8(running[i]))
            << access[i];
    }
}

} // namespace
