// Register words shown and typed as a generic Modbus master does: every format and the four
// 32-bit orders, and values refused before anything is sent.

#include "WordFormats.h"
#include "Frames.h"
#include "RegisterPoll.h"

#include <gtest/gtest.h>

namespace {

// Covers the way between register words and text in both directions, and the polls and raw writes
// that use the same formats. formatWords() and parseWordValue() take a format and a word order;
// pollRows() turns a reply frame into addressed rows, and planRawWrite() turns typed texts into
// one request. Bad input gives an empty result instead of an adjusted one, and parseWordValue()
// and planRawWrite() also give a reason through a pointer.
TEST(WordFormats, ShowsWordsInEveryFormatAndOrder) {
    struct Case {
        std::vector<uint16_t> words;
        WordFormat format;
        WordOrder order;
        // One text for a value, not for a word: the 32-bit formats use two words for a text.
        QStringList shown;
    } cases[] = {
        {{65535, 1}, WordFormat::Unsigned, WordOrder::ABCD, {"65535", "1"}},
        {{65535, 32768}, WordFormat::Signed, WordOrder::ABCD, {"-1", "-32768"}},
        {{0x1a2b}, WordFormat::Hex, WordOrder::ABCD, {"0x1A2B"}},
        {{0x0105}, WordFormat::Binary, WordOrder::ABCD, {"00000001 00000101"}},
        {{0x4142, 0x0043}, WordFormat::Ascii, WordOrder::ABCD, {"AB", ".C"}},
        // 0x12345678 over two registers in each order.
        {{0x1234, 0x5678}, WordFormat::UInt32, WordOrder::ABCD, {"305419896"}},
        {{0x5678, 0x1234}, WordFormat::UInt32, WordOrder::CDAB, {"305419896"}},
        {{0x3412, 0x7856}, WordFormat::UInt32, WordOrder::BADC, {"305419896"}},
        {{0x7856, 0x3412}, WordFormat::UInt32, WordOrder::DCBA, {"305419896"}},
        {{0xFFFF, 0xFFFE}, WordFormat::Int32, WordOrder::ABCD, {"-2"}},
        {{0x4048, 0xF5C3}, WordFormat::Float32, WordOrder::ABCD, {"3.14"}},
        {{0xF5C3, 0x4048}, WordFormat::Float32, WordOrder::CDAB, {"3.14"}},
        {{1, 2, 3}, WordFormat::UInt32, WordOrder::ABCD, {"65538", "3"}}, // an odd last word alone
    };
    // CDAB swaps the words, BADC the bytes inside a word, and DCBA does both. The words 1 and 2
    // give 1 x 65536 + 2 = 65538. A zero byte in text shows as a dot.
    for (const Case& c : cases)
        EXPECT_EQ(formatWords(c.words, c.format, c.order), c.shown) << c.shown.join(' ').toStdString();
}

TEST(WordFormats, TypedValuesBecomeTheWordsToWriteOrAreRefused) {
    struct Case {
        const char* text;
        WordFormat format;
        WordOrder order;
        std::vector<uint16_t> words; // empty: refused
    } cases[] = {
        {"1234", WordFormat::Unsigned, WordOrder::ABCD, {1234}},
        {"0x1A2B", WordFormat::Unsigned, WordOrder::ABCD, {0x1a2b}},
        {"1a2b", WordFormat::Hex, WordOrder::ABCD, {0x1a2b}},
        {"-1", WordFormat::Signed, WordOrder::ABCD, {0xFFFF}},
        {"0000 0001 0000 0101", WordFormat::Binary, WordOrder::ABCD, {0x0105}},
        {"AB", WordFormat::Ascii, WordOrder::ABCD, {0x4142}},
        {"305419896", WordFormat::UInt32, WordOrder::CDAB, {0x5678, 0x1234}},
        {"-2", WordFormat::Int32, WordOrder::ABCD, {0xFFFF, 0xFFFE}},
        {"3.14", WordFormat::Float32, WordOrder::ABCD, {0x4048, 0xF5C3}},
        // Never cut to fit: out of range, not a number, too long.
        {"65536", WordFormat::Unsigned, WordOrder::ABCD, {}},
        {"-1", WordFormat::Unsigned, WordOrder::ABCD, {}},
        {"32768", WordFormat::Signed, WordOrder::ABCD, {}},
        {"4294967296", WordFormat::UInt32, WordOrder::ABCD, {}},
        {"12x", WordFormat::Unsigned, WordOrder::ABCD, {}},
        {"ABC", WordFormat::Ascii, WordOrder::ABCD, {}},
        {"nan", WordFormat::Float32, WordOrder::ABCD, {}},
        {"10201", WordFormat::Binary, WordOrder::ABCD, {}},
    };
    // 4294967296 is one above the largest 32-bit value. NaN has a float form, so a range check
    // would not catch it and it needs its own refusal. Spaces between binary digits are accepted.
    for (const Case& c : cases) {
        QString why;
        const auto got = parseWordValue(QString::fromLatin1(c.text), c.format, c.order, &why);
        if (c.words.empty()) {
            EXPECT_FALSE(got) << c.text;
            EXPECT_FALSE(why.isEmpty()) << c.text;
        } else {
            ASSERT_TRUE(got) << c.text << ": " << why.toStdString();
            EXPECT_EQ(*got, c.words) << c.text;
        }
    }
}

TEST(WordFormats, NamesOfFormatsAndOrders) {
    // Names are matched without regard to case but written back in one form: float in lower case,
    // DCBA in upper case.
    EXPECT_EQ(wordFormatNamed("FLOAT"), WordFormat::Float32);
    EXPECT_EQ(wordFormatNamed("int32"), WordFormat::Int32);
    EXPECT_FALSE(wordFormatNamed("double"));
    EXPECT_EQ(wordOrderNamed("cdab"), WordOrder::CDAB);
    EXPECT_FALSE(wordOrderNamed("ACBD"));
    EXPECT_EQ(wordFormatName(WordFormat::Float32), "float");
    EXPECT_EQ(wordOrderName(WordOrder::DCBA), "DCBA");
}

std::vector<uint8_t> framed(std::vector<uint8_t> f) {
    // The CRC covers the frame as passed in, so it is computed before its two bytes are added, low
    // byte first.
    const uint16_t crc = modbusCrc(f.data(), f.size());
    f.push_back(uint8_t(crc & 0xFF));
    f.push_back(uint8_t(crc >> 8));
    return f;
}

TEST(RegisterPoll, StoredLinesRoundTripAndBadOnesAreRefused) {
    RegisterPoll p;
    p.station = 7;
    p.function = kReadInputRegisters;
    p.address = 0x3000;
    p.quantity = 4;
    p.intervalMs = 250;
    p.format = WordFormat::Float32;
    p.order = WordOrder::CDAB;
    EXPECT_EQ(p.toText(), "7,4,0x3000,4,250,float,CDAB");
    EXPECT_EQ(RegisterPoll::fromText(p.toText()), p);
    // Among the broken rules are a missing field, station 0, a function that does not read, a
    // range past 0xFFFF and a 10 ms interval. 1968 coils make 246 data bytes; 1969 coils would
    // need 247 and 124 registers 248.
    for (const char* bad : {"", "7,4,0x3000,4,250,float", "0,3,0,1,100,hex,ABCD", "1,5,0,1,100,hex,ABCD",
                            "1,3,0,124,100,hex,ABCD", "1,1,0,1969,100,hex,ABCD", "1,3,0xFFFF,2,100,hex,ABCD",
                            "1,3,0,1,10,hex,ABCD", "1,3,0,1,100,double,ABCD", "x,3,0,1,100,hex,ABCD"})
        EXPECT_FALSE(RegisterPoll::fromText(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(RegisterPoll::fromText("1,1,0,1968,100,hex,ABCD")) << "1968 coils fill one reply";
}

TEST(RegisterPoll, AddressesAreTypedInDecimalOrHex) {
    // -1 stands for no address, as a 16-bit address cannot take that value. Hex needs 0x in front
    // or H behind; a leading zero does not mean octal, so 010 is 10. Outer spaces are dropped.
    const std::pair<const char*, int> cases[] = {{"12288", 12288},  {"0x3000", 0x3000}, {"3000H", 0x3000},
                                                 {"3000h", 0x3000}, {"010", 10},        {" 65535 ", 65535},
                                                 {"65536", -1},     {"-1", -1},         {"0x", -1},
                                                 {"H", -1},         {"12a", -1},        {"", -1}};
    for (const auto& [text, want] : cases)
        EXPECT_EQ(parseRegisterAddress(QString::fromLatin1(text)).value_or(-1), want) << text;
}

TEST(RegisterPoll, ReplyRowsCarryTheirAddressAndOnlyWhatWasAskedFor) {
    RegisterPoll bits;
    bits.function = kReadCoils;
    bits.address = 8;
    bits.quantity = 10;
    // Coils are packed lowest bit first: 0b101 sets coils 8 and 10, and bit 1 of the second byte
    // is coil 17. The six spare bits of that byte give no rows.
    const auto coilRows = pollRows(bits, framed({1, 1, 2, 0b0000'0101, 0b10}));
    ASSERT_EQ(coilRows.size(), 10u);
    EXPECT_EQ(coilRows[0].address, 8);
    EXPECT_EQ(coilRows[0].value, "1");
    EXPECT_EQ(coilRows[1].value, "0");
    EXPECT_EQ(coilRows[2].value, "1");
    EXPECT_EQ(coilRows[9].value, "1");

    RegisterPoll floats;
    floats.address = 100;
    floats.quantity = 4;
    floats.format = WordFormat::Float32;
    // A float takes two registers, so four registers make two rows, at 100 and 102. 0xBF80 0x0000
    // is -1.
    const auto rows = pollRows(floats, framed({1, 3, 8, 0x40, 0x48, 0xF5, 0xC3, 0xBF, 0x80, 0, 0}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].address, 100);
    EXPECT_EQ(rows[0].value, "3.14");
    EXPECT_EQ(rows[1].address, 102);
    EXPECT_EQ(rows[1].value, "-1");
    // Too short, another function, or an exception: nothing is shown as read.
    EXPECT_TRUE(pollRows(floats, framed({1, 3, 6, 0, 1, 0, 2, 0, 3})).empty());
    EXPECT_TRUE(pollRows(floats, framed({1, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0})).empty());
    // Function 0x83 is 3 with the top bit set, which marks a Modbus exception.
    EXPECT_TRUE(pollRows(floats, framed({1, 0x83, 2})).empty());

    // Station 1, function 3, address 0x0064 = 100, quantity 4. The coil poll asks with function 1
    // from address 8, so the request is not its own.
    const std::vector<uint8_t> request{1, 3, 0, 100, 0, 4, 0xAA, 0xBB};
    EXPECT_TRUE(floats.isItsRequest(request));
    EXPECT_FALSE(bits.isItsRequest(request));
}

TEST(RegisterPoll, WritesAreOneRequestOrRefusedWithTheirReason) {
    struct Case {
        int address;
        QStringList texts;
        bool coils;
        WordFormat format;
        uint8_t function; // 0: refused
        // Filled for multiple writes; a single write leaves it empty and carries its word in
        // value.
        std::vector<uint8_t> data;
        const char* why;
    } cases[] = {
        {10, {"1"}, true, WordFormat::Unsigned, kWriteSingleCoil, {}, ""},
        {10,
         {"1", "0", "1", "1", "0", "0", "0", "0", "1"},
         true,
         WordFormat::Unsigned,
         kWriteMultipleCoils,
         {0b0000'1101, 0b1},
         ""},
        {10, {"-2"}, false, WordFormat::Signed, kWriteSingleRegister, {}, ""},
        {10, {"3.14"}, false, WordFormat::Float32, kWriteMultipleRegisters, {0x40, 0x48, 0xF5, 0xC3}, ""},
        {10, {"1", "2", "3", "4", "5"}, false, WordFormat::Unsigned, 0, {}, "at most 4 registers"},
        {10, {"2"}, true, WordFormat::Unsigned, 0, {}, "not 0 or 1"},
        {10, {"70000"}, false, WordFormat::Unsigned, 0, {}, "does not fit"},
        {0xFFFF, {"1", "2"}, false, WordFormat::Unsigned, 0, {}, "past address 65535"},
        {10, {}, false, WordFormat::Unsigned, 0, {}, "at least one"},
    };
    // One word goes out as a single write, but a lone float already makes two words and needs the
    // multiple form. Nine coils fill two bytes lowest bit first: 1, 0, 1, 1 gives 0b1101, and the
    // ninth starts the second byte. Two values at 0xFFFF would reach 65536.
    for (const Case& c : cases) {
        QString why;
        const auto w = planRawWrite(c.address, c.texts, c.coils, c.format, WordOrder::ABCD, &why);
        if (c.function == 0) {
            EXPECT_FALSE(w) << c.texts.join(',').toStdString();
            // Compares a fragment, so the rest of the wording can change.
            EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
            continue;
        }
        ASSERT_TRUE(w) << why.toStdString();
        EXPECT_EQ(w->function, c.function);
        EXPECT_EQ(w->data, c.data);
    }
    // 0xFF00 is how Modbus switches a coil on. The reason pointer may be null, on success here and
    // on the refusal of 73 coils below.
    EXPECT_EQ(planRawWrite(1, {"1"}, true, WordFormat::Unsigned, WordOrder::ABCD, nullptr)->value, 0xFF00);
    EXPECT_EQ(planRawWrite(1, QStringList(73, "1"), true, WordFormat::Unsigned, WordOrder::ABCD, nullptr),
              std::nullopt);
}

} // namespace
