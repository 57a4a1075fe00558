/*
 * Checks how a requested frequency becomes a register write, a box text, a log line and a track
 * bar position, and when nothing is written. computeFrequencySetting takes one request and returns
 * one outcome; the caller has to copy the outcome's last into the next request, because a repeated
 * value is recognised by it. The closing tests cover the track bar text and the tick counter that
 * delays sending.
 */
#include "FrequencyRules.h"

#include <gtest/gtest.h>

namespace {

// Fields not set here keep FreqRequest's defaults; the table's first 0 Hz row depends on last
// starting at 0.
FreqRequest request(double value, uint16_t max, const char* type, uint16_t f004 = 0) {
    FreqRequest r;
    r.value = value;
    r.max = max;
    r.type = QString::fromLatin1(type);
    r.regF004 = f004;
    return r;
}

struct WriteCase {
    const char* name;
    FreqRequest req;
    int reg; // -1: nothing written
    // Compared only when reg is not -1, so the 0 in the skipped rows carries no meaning.
    int value;
    int last;
    const char* box;
    int track;
};

TEST(FrequencySetting, TableOfSettings) {
    // For the K family the source comes from reg101: 5 leads to register 0x2001 and 0 to register
    // 100.
    auto kSource = [](double v, uint16_t max, uint16_t r101) {
        FreqRequest r = request(v, max, "KR31E");
        r.reg101 = r101;
        return r;
    };
    auto f003Nine = [] {
        FreqRequest r = request(25.0, 5000, "TB20", 2);
        r.regF003 = 9;
        return r;
    };
    auto lastWas = [](FreqRequest r, int last) {
        r.last = last;
        return r;
    };
    // A maximum of 5000 means 50.00 Hz in hundredths and 500 means 50.0 Hz in tenths, so 35.5 Hz
    // becomes 3550 or 355. The track position is the percentage of the maximum, held within 0 to
    // 100: 35.5 of 50 gives 71. A percent write counts hundredths of a percent, so 25 of 50 Hz is
    // 5000. For 0.125 Hz the register gets 12 while the box shows 0.13, as the two round
    // differently.
    const WriteCase cases[] = {
        {"hundredths to register 10", request(35.5, 5000, "TB20"), 10, 3550, 3550, "35.50", 71},
        {"GX90E writes register 8", request(35.5, 5000, "GX90E"), 8, 3550, 3550, "35.50", 71},
        {"GX90 is in the GX90E family", request(35.5, 5000, "GX90"), 8, 3550, 3550, "35.50", 71},
        {"tenths below max 2000", request(35.5, 500, "TB20"), 10, 355, 355, "35.5", 71},
        {"source 1 also allows setting", request(10, 5000, "TB20", 1), 10, 1000, 1000, "10.00", 20},
        {"same value twice is not sent", lastWas(request(35.5, 5000, "TB20"), 3550), -1, 0, 3550, "35.50",
         71},
        {"first 0 Hz equals initial last", request(0, 5000, "TB20"), -1, 0, 0, "0.00", 0},
        {"above max is silently skipped", request(60, 5000, "TB20"), -1, 0, 0, "60.00", 100},
        {"negative never wraps into a register", request(-5, 5000, "TB20"), -1, 0, 0, "-5.00", 0},
        {"ties round to even", request(0.125, 5000, "TB20"), 10, 12, 12, "0.13", 0},
        {"source 9 writes percent", request(25.0, 5000, "TB20", 9), 0x1000, 5000, 5000, "25.00", 50},
        {"F003 = 9 forces percent", f003Nine(), 0x1000, 5000, 5000, "25.00", 50},
        {"percent above 100 skipped", request(60, 5000, "TB20", 9), -1, 0, 0, "60.00", 100},
        {"source 3 only logs", request(20, 5000, "TB20", 3), -1, 0, 0, "20.00", 40},
        {"unread source only logs", request(20, 5000, "TB20", kNoValue), -1, 0, 0, "20.00", 40},
        {"K family source 5 -> 0x2001", kSource(35.5, 5000, 5), 0x2001, 3550, 3550, "35.50", 71},
        {"K family source 0 -> 100", kSource(35.5, 500, 0), 100, 355, 355, "35.5", 71},
        {"MV3 is K family",
         [] {
             FreqRequest r = request(20, 500, "MV3");
             r.reg101 = 0;
             return r;
         }(),
         100, 200, 200, "20.0", 40},
        {"K family above max: nothing, box shown", kSource(60, 500, 0), -1, 0, 0, "60.0", 100},
    };
    for (const auto& c : cases) {
        const FreqOutcome out = computeFrequencySetting(c.req);
        SCOPED_TRACE(c.name);
        if (c.reg < 0) {
            EXPECT_FALSE(out.write.has_value());
        } else {
            // ASSERT leaves the test here, before an empty optional could be dereferenced below.
            ASSERT_TRUE(out.write.has_value());
            EXPECT_EQ(out.write->reg, c.reg);
            EXPECT_EQ(out.write->value, c.value);
        }
        EXPECT_EQ(out.last, c.last);
        // Holds for the skipped rows too: the box shows the requested value even if nothing was
        // sent.
        EXPECT_TRUE(out.showResult);
        EXPECT_EQ(out.boxText, QString::fromLatin1(c.box));
        EXPECT_EQ(out.trackPos, c.track);
    }
}

TEST(FrequencySetting, SourceMessages) {
    FreqRequest k = request(20, 500, "KR31PE");
    k.reg101 = 2;
    FreqOutcome out = computeFrequencySetting(k);
    EXPECT_EQ(out.logText, "3000 change the frequency parameter to communication given");
    EXPECT_FALSE(out.showResult); // box and track bar stay as they are
    EXPECT_FALSE(out.write);
    EXPECT_EQ(out.hzSource, 2);

    out = computeFrequencySetting(request(20, 5000, "TB20", 4));
    EXPECT_EQ(out.logText, "change the frequency parameter to communication given");
    EXPECT_TRUE(out.showResult);
    EXPECT_EQ(out.hzSource, 4);
}

TEST(FrequencySetting, SendAgainAfterAnotherValue) {
    FreqRequest r = request(30, 5000, "TB20");
    FreqOutcome a = computeFrequencySetting(r);
    ASSERT_TRUE(a.write);
    // Without this copy the next call would still compare with 0 and send 30 Hz again.
    r.last = a.last;
    EXPECT_FALSE(computeFrequencySetting(r).write);
    r.value = 40;
    FreqOutcome b = computeFrequencySetting(r);
    ASSERT_TRUE(b.write);
    r.last = b.last;
    // Only the latest sent value counts: last is 4000 by now, so 3000 goes out again.
    r.value = 30;
    FreqOutcome c = computeFrequencySetting(r);
    ASSERT_TRUE(c.write);
    EXPECT_EQ(c.write->value, 3000);
}

TEST(FrequencySetting, ZeroMaximumDoesNotDivideByZero) {
    FreqOutcome out = computeFrequencySetting(request(0, 0, "TB20", 9));
    EXPECT_EQ(out.trackPos, 0);
    EXPECT_EQ(trackPositionFor(10, 0), 100);
}

TEST(TrackBar, TextFollowsUnits) {
    EXPECT_EQ(trackBarText(5000, 71), "35.50");
    EXPECT_EQ(trackBarText(500, 71), "35.5");
    EXPECT_EQ(trackBarText(6000, 100), "60.00");
    EXPECT_EQ(trackBarText(500, 0), "0.0");
}

TEST(TrackBar, DebounceSendsOnceAtThirdTickAndStopsAfterNinth) {
    FreqDebounce d;
    EXPECT_FALSE(d.tick()); // idle timer does nothing
    d.restart();
    std::vector<int> due;
    for (int i = 1; i <= 12; ++i)
        if (d.tick()) due.push_back(i);
    EXPECT_EQ(due, std::vector<int>{3});
    EXPECT_FALSE(d.active());

    // A further movement restarts the count.
    d.restart();
    d.tick();
    d.tick();
    // Two ticks are already counted; had they survived the restart, the very next tick would be
    // due.
    d.restart();
    EXPECT_FALSE(d.tick());
    EXPECT_FALSE(d.tick());
    EXPECT_TRUE(d.tick());
}

} // namespace
