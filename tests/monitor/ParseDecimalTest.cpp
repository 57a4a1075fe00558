/*
 * Checks parseDecimal, which accepts a single point, comma, slash or dash as the separator, reads
 * a leading dash as the sign, and returns false for text it refuses.
 */
#include "ParseDecimal.h"

#include <gtest/gtest.h>

namespace {

struct Accepted {
    const char* text;
    double value;
};

TEST(parseDecimal, AcceptsEverySeparatorAndSign) {
    // In "--1" the second dash is the separator, which gives -0.1; digits past the eighteenth are
    // dropped.
    const Accepted cases[] = {
        {"12.5", 12.5},
        {"12,5", 12.5},
        {"12/5", 12.5},
        {"12-5", 12.5},
        {"-3.25", -3.25},
        {"12.", 12.0},
        {".5", 0.5},
        {"50", 50.0},
        {"0", 0.0},
        {"1 2.5", 12.5},
        {"-", 0.0},
        {"1+2", 12.0},
        {",25", 0.25},
        {"-.5", -0.5},
        {"--1", -0.1},
        {"035.50", 35.5},
        {"99999999999999999999999", 999999999999999999.0},
    };
    for (const auto& c : cases) {
        double v = -1;
        ASSERT_TRUE(parseDecimal(QString::fromUtf8(c.text), &v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(parseDecimal, RefusesBadText) {
    for (const char* text : {"", "a", " 12", "+5", "12.5.1", "12a", "1:2", "1.2,3", "Hz50", "-1-2-3"}) {
        double v = 7;
        EXPECT_FALSE(parseDecimal(QString::fromUtf8(text), &v)) << text;
    }
}

} // namespace
