/*
 * Checks the byte-level helpers around a Modbus frame: the CRC, the record of a 32-bit write, and
 * the conversions between bytes and the text that is typed or logged. The tests share no state and
 * mostly run tables of literal input and expected result. Helpers that fill a buffer are told its
 * size, and several tests watch the bytes beyond that size.
 */
#include "Frames.h"
#include "Bus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> bytes(const uint8_t* p, int n) {
    return std::vector<uint8_t>(p, p + n);
}

TEST(Crc, ReadRequestGivesKnownCrcLowByteFirst) {
    // Six bytes of request leave exactly two for the CRC; appendCrc returns the new total length,
    // 8.
    uint8_t buf[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(modbusCrc(buf, 6), 0x0A84);
    EXPECT_EQ(appendCrc(buf, 6), 8);
    EXPECT_EQ(buf[6], 0x84);
    EXPECT_EQ(buf[7], 0x0A);
    EXPECT_TRUE(crcMatches(buf, 8));
    buf[7] ^= 1;
    EXPECT_FALSE(crcMatches(buf, 8));
}

TEST(Crc, AppendCrcNeverWritesPastTheFrame) {
    uint8_t buf[20] = {};
    buf[18] = 0x77;
    buf[19] = 0x66;
    // The span ends at byte 18 while the array goes on to 20, so a write past the span shows up in
    // the marker bytes. 17 + 2 exceeds 18 and gives 0; 16 + 2 just fits.
    EXPECT_EQ(appendCrc(std::span(buf, 18), 17), 0); // the CRC would need bytes 17 and 18
    EXPECT_EQ(appendCrc(buf, 0), 0);
    EXPECT_EQ(buf[18], 0x77);
    EXPECT_EQ(appendCrc(std::span(buf, 18), 16), 18);
    EXPECT_EQ(buf[18], 0x77);
    EXPECT_TRUE(crcMatches(buf, 18));
    EXPECT_EQ(appendCrc(buf, 18), 20);
    EXPECT_TRUE(crcMatches(buf, 20));
}

// The Modbus CRC starts at 0xFFFF, so over no data it is FF FF. Without a length check, the
// two-byte frame here would pass as valid.
TEST(Crc, CheckCrcRejectsTooShortFrames) {
    const uint8_t buf[4] = {0xFF, 0xFF, 0, 0};
    EXPECT_FALSE(crcMatches(buf, 0));
    EXPECT_FALSE(crcMatches(buf, 2));
}

TEST(Frames, AddCmdIntSplitsThirtyTwoBitsLowWordFirst) {
    Bus bus;
    ASSERT_TRUE(bus.queueWrite32(1, 0x1000, 65538, 0));
    const auto& rec = bus.queues.oneShot.at(0);
    // 65538 is 0x00010002, so word 0x0002 goes before 0x0001. Ahead of them stand the register
    // count 2 and the byte count 4; the last byte is the control value, which frameLen leaves out.
    const std::vector<uint8_t> expected{1, 16, 0x10, 0x00, 0x00, 0x02, 0x04, 0x00, 0x02, 0x00, 0x01, 0};
    EXPECT_EQ(rec.bytes, expected);
    EXPECT_EQ(rec.frameLen(), 11);
}

TEST(TextConversions, BufToHexForms) {
    const uint8_t b[] = {0x01, 0x03, 0xAB, 0x0F};
    EXPECT_EQ(toSpacedHex(b, 2), QStringLiteral("01 03 "));
    EXPECT_EQ(toSpacedHex(b, 4), QStringLiteral("01 03 AB 0F "));
    EXPECT_EQ(toHex(b, 4), QStringLiteral("0103AB0F"));
    EXPECT_EQ(toSpacedHex(b, 0), QString());
    EXPECT_EQ(toHex(b, -1), QString());
}

// Masking needs function 06 and the full address 0x1F00, and then covers everything from the fifth
// byte on. The CRC is covered because it depends on the value and could give it away.
TEST(TextConversions, LoggedFramesHideThePassword) {
    struct Case {
        std::vector<uint8_t> frame;
        const char* text;
    } cases[] = {
        // A write of 1234 to the password register, and its echo: value and CRC hidden.
        {{0x01, 0x06, 0x1F, 0x00, 0x04, 0xD2, 0x8A, 0x1B}, "01 06 1F 00 ** ** ** ** "},
        {{0x01, 0x06, 0x1F, 0x00, 0x04}, "01 06 1F 00 ** "},
        // The command register, other writes and reads show as they are.
        {{0x01, 0x06, 0x1F, 0x01, 0x00, 0x01}, "01 06 1F 01 00 01 "},
        {{0x01, 0x03, 0x1F, 0x00, 0x00, 0x01}, "01 03 1F 00 00 01 "},
        {{0x01, 0x06, 0x1F}, "01 06 1F "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toLoggedHex(c.frame.data(), int(c.frame.size())), QString::fromLatin1(c.text)) << c.text;
}

TEST(TextConversions, hexPairToByte) {
    EXPECT_EQ(hexPairToByte('a', 'F'), 0xAF);
    EXPECT_EQ(hexPairToByte('0', '9'), 0x09);
    EXPECT_EQ(hexPairToByte('F', '0'), 0xF0);
}

TEST(TextConversions, parseHexBytes) {
    struct Case {
        QString text;
        bool ok;
        std::vector<uint8_t> out;
    };
    // Digits are taken in pairs and a leftover one is dropped, so "f" succeeds with zero bytes,
    // whereas empty text fails.
    const Case cases[] = {
        {"", false, {}},
        {"0103", true, {0x01, 0x03}},
        {"0103000000010", true, {0x01, 0x03, 0x00, 0x00, 0x00, 0x01}}, // thirteenth digit ignored
        {"f", true, {}},
        {"abCD", true, {0xAB, 0xCD}},
    };
    for (const auto& c : cases) {
        uint8_t dest[8] = {};
        // Starting at -1 shows that the count is set to 0 even when the call returns false.
        int n = -1;
        EXPECT_EQ(parseHexBytes(c.text, dest, sizeof dest, &n), c.ok) << c.text.toStdString();
        EXPECT_EQ(bytes(dest, n), c.out) << c.text.toStdString();
    }
}

TEST(TextConversions, HexToBufNeverWritesPastTheDestination) {
    uint8_t dest[6] = {};
    uint8_t guard[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    int n = 0;
    // Forty digits make twenty bytes, but the stated size is 4: the surplus is cut off and the
    // call still succeeds.
    EXPECT_TRUE(parseHexBytes(QString(40, 'F'), dest, 4, &n));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(dest[4], 0);
    EXPECT_EQ(guard[0], 0x5A);
}

TEST(TextConversions, parseDecimalBytes) {
    struct Case {
        QString text;
        bool ok;
        std::vector<uint8_t> out;
    };
    // Four numbers become six bytes: station and function take one each, address and value two
    // each, high byte first, so 61442 gives F0 02. Runs of commas and blanks count as one
    // separator, and a fifth number is ignored.
    const Case cases[] = {
        {"1,3,0,10", true, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}},
        {"1 6 8192 1", true, {0x01, 0x06, 0x20, 0x00, 0x00, 0x01}},
        {" 2, ,3  61442 12 99", true, {0x02, 0x03, 0xF0, 0x02, 0x00, 0x0C}},
        {"257,3,0,1", true, {0x01, 0x03, 0x00, 0x00, 0x00, 0x01}}, // low byte of the station
        {"1,3,0", false, {}},
        {"1,3,x,1", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        uint8_t dest[6] = {};
        const bool ok = parseDecimalBytes(c.text, dest, sizeof dest);
        EXPECT_EQ(ok, c.ok) << c.text.toStdString();
        if (ok) {
            EXPECT_EQ(bytes(dest, 6), c.out) << c.text.toStdString();
        }
    }
    // The text is valid, but five bytes cannot hold the six-byte result, so the call refuses.
    uint8_t small[5];
    EXPECT_FALSE(parseDecimalBytes("1,3,0,10", small, sizeof small));
}

TEST(TextConversions, parseHexNumber) {
    // Invalid text gives 0, just like empty text, so a caller cannot tell either from a real zero.
    // Longer input keeps its last eight digits.
    const std::pair<QString, uint32_t> cases[] = {
        {"", 0},
        {"A", 0x0A},
        {"1234", 0x1234},
        {"abc", 0x0ABC},
        {"zz", 0},
        {"0102030405", 0x02030405},
        {"FFFFFFFF", 0xFFFFFFFF},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseHexNumber(text), value) << text.toStdString();
}

TEST(TextConversions, CharacterClassPredicates) {
    struct Case {
        QString text;
        bool num, digit, bad;
    };
    // isNumberText looks at the characters, not the syntax: "1/2" passes and "1e3" does not. A
    // name is unusable when empty, or when it begins or ends with a blank.
    const Case cases[] = {
        {"", false, false, true},      {"123", true, true, false},
        {"-1.5", true, false, false},  {"1/2", true, false, false},
        {"1e3", false, false, false},  {" ab", false, false, true},
        {"ab ", false, false, true},   {"a\nb", false, false, true},
        {"\nab", false, false, false}, // a line break only counts after the first character
        {"ab\r", false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNumberText(c.text), c.num) << c.text.toStdString();
        EXPECT_EQ(isDigitText(c.text), c.digit) << c.text.toStdString();
        EXPECT_EQ(isUnusableName(c.text), c.bad) << c.text.toStdString();
    }
}

TEST(TextConversions, LastUnderscoreAndDecimalCount) {
    // The underscore result is the index just after the last one: "a_b_c" has it at index 3 and
    // gives 4. A trailing underscore gives 0, as if there were none. Decimals are counted after
    // the last point, so "1.2.34" gives 2, but a leading point gives 0.
    const std::tuple<QString, int, int> cases[] = {
        // text, lastUnderscorePos, decimalCount
        {"", 0, 0},   {"_", 0, 0},  {"a_", 0, 0},     {"a_b", 2, 0},    {"a_b_c", 4, 0}, {"1.5", 0, 1},
        {".5", 0, 0}, {"5.", 0, 0}, {"12.345", 0, 3}, {"1.2.34", 0, 2}, {".12", 0, 0},   {"x_1.25", 2, 2},
    };
    for (const auto& [text, underscore, decimals] : cases) {
        EXPECT_EQ(lastUnderscorePos(text), underscore) << text.toStdString();
        EXPECT_EQ(decimalCount(text), decimals) << text.toStdString();
    }
}

} // namespace
