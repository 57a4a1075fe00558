/*
 * Checks the text rules behind the serial panel without a widget or a port: typed text becomes a
 * Modbus frame, bytes become memo lines, and the texts of the settings boxes become numbers or
 * link parameters. The functions take plain values and return a result or fill the caller's
 * variables, so the tests need no fixture. The exception texts also depend on the program-wide
 * language, which their test sets before it compares them.
 */
#include "SerialPanelRules.h"
#include "Bus.h"
#include "Frames.h"
#include "Language.h"

#include <gtest/gtest.h>

namespace {

// One typed entry and its outcome. With decimal set the text is read as decimal numbers, and with
// crc set the checksum is appended; len is the full length with the CRC and is compared for
// accepted entries.
struct RawCase {
    const char* text;
    bool decimal;
    bool crc;
    bool ok;
    const char* memo; // expected memo line
    int len;
};

// In decimal form the address and the count are one number each and fill two bytes: "1 3 0 1"
// becomes 01 03 00 00 00 01, and the CRC 84 0A brings it to 8 bytes. The last row has 15 typed
// bytes and ends at 17.
TEST(RawFrame, TableOfEntries) {
    const RawCase cases[] = {
        {"01 03 00 00 00 01", false, true, true, "01 03 00 00 00 01 84 0A ", 8},
        {"010300000001", false, true, true, "01 03 00 00 00 01 84 0A ", 8},
        {"1 3 0 1", true, true, true, "01 03 00 00 00 01 84 0A ", 8},
        {"01 06 20 00 00 01", false, true, true, nullptr, 8},
        {"01 03 00 00 00 01 84 0A", false, false, true, "01 03 00 00 00 01 84 0A ", 8},
        {"01 05 00 00 FF 00", false, true, false, "input error 01 05 00 00 FF 00 ", 0},
        {"01 03 00 00 01 01", false, true, false, "input error 01 03 00 00 01 01 ", 0},
        {"zz 03 00 00 00 01", false, true, false, "input error char", 0},
        {"", false, true, false, "input error char", 0},
        {"1 3", true, true, false, "input error char", 0},
        // An odd number of hex digits is refused, never cut.
        {"01 03 7", false, true, false, "input error char", 0},
        // The scheduler's limit: 16 bytes before the CRC, 18 without the CRC box.
        {"01 10 00 00 00 04 08 00 01 00 02 00 03 00 04 00 05", false, true, false, nullptr, 0},
        {"01 10 00 00 00 05 0A 00 01 00 02 00 03 00 04 00 05 06", false, true, false,
         "input error 01 10 00 00 00 05 0A 00 01 00 02 00 03 00 04 00 05 06 ", 0},
        // 18 bytes before the CRC do not fit the send buffer.
        {"01 10 00 00 00 05 0A 00 01 00 02 00 03 00 04 00 05 06", false, true, false,
         "input error 01 10 00 00 00 05 0A 00 01 00 02 00 03 00 04 00 05 06 ", 0},
        {"01 10 00 00 00 04 08 00 01 00 02 00 03 00 04", false, true, true, nullptr, 17},
    };
    for (const auto& c : cases) {
        uint8_t buf[linkframe::kMaxRequest]{};
        const RawFrame f = buildRawFrame(QString::fromLatin1(c.text), c.decimal, c.crc, buf);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.ok, c.ok);
        if (c.memo) {
            EXPECT_EQ(f.memoLine, QString::fromLatin1(c.memo));
        }
        if (c.ok) {
            EXPECT_EQ(f.len, c.len);
            // Holds for a typed CRC as well: with the box off, 84 0A comes from the text itself.
            EXPECT_TRUE(crcMatches(buf, f.len));
        }
    }
}

TEST(ExceptionReplies, ShownWithTheirMeaning) {
    // 0x83 is function 3 with the top bit set, which marks a Modbus exception; 02 is its code and
    // C0 F1 the CRC.
    const uint8_t reply[] = {0x01, 0x83, 0x02, 0xC0, 0xF1};
    applyLanguage(true);
    EXPECT_EQ(exceptionReplyLine(reply, 5), "01 83 02 C0 F1  exception: illegal data address");
    applyLanguage(false);
    EXPECT_TRUE(exceptionReplyLine(reply, 5).contains("非法数据地址"));
    applyLanguage(true);
    EXPECT_TRUE(exceptionReplyLine(reply, 4).isEmpty()); // not whole yet
    const uint8_t normal[] = {0x01, 0x03, 0x02, 0x00, 0x01, 0x79, 0x84};
    EXPECT_TRUE(exceptionReplyLine(normal, 7).isEmpty());
    EXPECT_EQ(exceptionMeaning(1), "illegal function");
    EXPECT_EQ(exceptionMeaning(3), "illegal data value");
    EXPECT_EQ(exceptionMeaning(4), "slave device failure");
}

TEST(TrafficLines, Formats) {
    const uint8_t frame[] = {0x01, 0x03, 0x00, 0x00};
    // Only seconds and milliseconds are printed, padded to two and three digits: 10:11:07.045
    // gives 07.045.
    const QTime t(10, 11, 7, 45);
    EXPECT_EQ(timeStamp(t), "07.045 ");
    EXPECT_EQ(sentLine(true, t, frame, 4), "IS Empty 07.045 01 03 00 00 ");
    EXPECT_EQ(sentLine(false, t, frame, 2), "NotE 07.045 01 03 ");
    EXPECT_EQ(receivedLine(true, t, frame, 2), "Empty 07.045 01 03 ");
    EXPECT_EQ(outTimeLine(frame, 2), "OutTime  01 03 ");
}

TEST(LinkTexts, ParityAndStopBits) {
    EXPECT_EQ(parityFromText("NO check"), Parity::None);
    EXPECT_EQ(parityFromText("Odd parity"), Parity::Odd);
    EXPECT_EQ(parityFromText("Even parity"), Parity::Even);
    // One fallback for the panel and start-up: an unknown text is no parity, one stop bit.
    EXPECT_EQ(parityFromText("anything"), Parity::None);
    EXPECT_EQ(stopBitsFromText("anything"), StopBits::One);
    EXPECT_EQ(stopBitsFromText("1"), StopBits::One);
    EXPECT_EQ(stopBitsFromText("2"), StopBits::Two);
    EXPECT_EQ(stopBitsFromText("1.5"), StopBits::OnePointFive);
    // Each value's own text has to parse back to it, since otherwise the fallback would silently
    // turn it into no parity.
    for (Parity p : {Parity::None, Parity::Odd, Parity::Even})
        EXPECT_EQ(parityFromText(parityText(p)), p);
    for (StopBits s : {StopBits::One, StopBits::OnePointFive, StopBits::Two})
        EXPECT_EQ(stopBitsFromText(stopBitsText(s)), s);
}

// The first box needs at least 10 (9 is refused, 10 is taken), while the second may be 0.
TEST(IntervalBoxes, OnlyWholeNumbersChangeAnything) {
    const struct {
        const char* a;
        const char* b;
        bool ok;
    } cases[] = {{"80", "20", true},    {"0", "0", false},   {"9", "0", false},   {"10", "0", true},
                 {"8.5", "20", false},  {"-", "20", false},  {"80", "", false},   {"8a", "1", false},
                 {"70000", "1", false}, {"-5", "20", false}, {"80", "2/0", false}};
    for (const auto& c : cases) {
        // Both start at -1 so that a refused pair shows untouched outputs: with "80" and an empty
        // second box even the valid 80 must not be stored.
        int a = -1, b = -1;
        EXPECT_EQ(parseIntervalBoxes(c.a, c.b, &a, &b), c.ok) << c.a << " " << c.b;
        if (!c.ok) {
            EXPECT_EQ(a, -1);
            EXPECT_EQ(b, -1);
        }
    }
}

} // namespace
