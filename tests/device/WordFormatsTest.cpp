// Register words shown and typed as a generic Modbus master does: every format and the four
// 32-bit orders, and values refused before anything is sent.

#include "WordFormats.h"

#include <gtest/gtest.h>

namespace {

TEST(WordFormats, ShowsWordsInEveryFormatAndOrder) {
    struct Case {
        std::vector<uint16_t> words;
        WordFormat format;
        WordOrder order;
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
    EXPECT_EQ(wordFormatNamed("FLOAT"), WordFormat::Float32);
    EXPECT_EQ(wordFormatNamed("int32"), WordFormat::Int32);
    EXPECT_FALSE(wordFormatNamed("double"));
    EXPECT_EQ(wordOrderNamed("cdab"), WordOrder::CDAB);
    EXPECT_FALSE(wordOrderNamed("ACBD"));
}

} // namespace
