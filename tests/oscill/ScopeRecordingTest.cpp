// The sample ring, the drawing tick, widths and axis labels, scrolling, the measured sample
// period and the cyclic-list trimming at the start of a recording.

#include "ScopeRecording.h"
#include "Device.h"
#include "LinkWorld.h"
#include "ScopeLink.h"
#include "ScopeTestUtil.h"

#include <gtest/gtest.h>

namespace {

using scope::Fill;
using scope::kRingSize;
using WidthChange = ScopeRecording::WidthChange;

struct ZoomCase {
    int width;
    bool zoomIn;
    WidthChange result;
    int newWidth;
};

class ZoomTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomTest, WidthsRoundToTensAndHundredsWithHalvesToEven) {
    const ZoomCase& z = GetParam();
    ScopeRecording rec;
    rec.requestWidth(z.width);
    ASSERT_EQ(rec.width(), z.width);
    EXPECT_EQ(z.zoomIn ? rec.zoomIn() : rec.zoomOut(0), z.result);
    EXPECT_EQ(rec.width(), z.newWidth);
    EXPECT_EQ(rec.cursorIndex[0], z.newWidth / 3);
    EXPECT_EQ(rec.cursorIndex[1], z.newWidth - z.newWidth / 3);
}

INSTANTIATE_TEST_SUITE_P(Examples, ZoomTest,
                         ::testing::Values(ZoomCase{150, false, WidthChange::Changed,
                                                    220}, // 225, halves to even
                                           ZoomCase{150, true, WidthChange::Changed, 90},
                                           ZoomCase{100, true, WidthChange::Refused, 100},
                                           ZoomCase{600, false, WidthChange::Changed, 900},
                                           ZoomCase{5000, false, WidthChange::Refused, 5000},
                                           ZoomCase{4900, false, WidthChange::Changed, 7400}));

TEST(ScopeWidth, RequestRoundsAndASameRequestChangesNothing) {
    EXPECT_EQ(scope::roundWidth(225), 220);
    EXPECT_EQ(scope::roundWidth(235), 240);
    EXPECT_EQ(scope::roundWidth(750), 800);
    EXPECT_EQ(scope::roundWidth(650), 600);
    EXPECT_EQ(scope::roundWidth(0), scope::kMinWidth); // a broken MaxX never gives an empty chart
    ScopeRecording rec;
    EXPECT_FALSE(rec.requestWidth(100));
    EXPECT_TRUE(rec.requestWidth(104));
    EXPECT_EQ(rec.width(), 100);
}

TEST(ScopeAxes, BottomLabelsAtTheStartPeriod) {
    const auto labels = scope::bottomLabels(100, scope::kStartPeriodMs);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[0].position, 10.0);
    EXPECT_EQ(labels[0].text, "0.3s");
    EXPECT_EQ(labels[1].text, "0.6s");
    EXPECT_EQ(labels[9].position, 100.0);
    EXPECT_EQ(labels[9].text, "3.2s");
}

TEST(ScopeAxes, LeftLabelsShowTheValueTimesHundredFromZero) {
    const auto labels = scope::leftLabels(1.0, 9.99);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[0].text, "0.0");
    EXPECT_EQ(labels[1].text, "89.9");
    EXPECT_EQ(labels[2].text, "179.8");
    EXPECT_DOUBLE_EQ(labels[1].position, 0.899);
}

TEST(ScopeAxes, LimitsKeepZerosAndGrowByATenth) {
    scope::LeftAxis a;
    EXPECT_FALSE(a.set(5.0, 5.0));
    EXPECT_TRUE(a.set(0.0, 20.0)); // 0 leaves the minimum alone
    EXPECT_DOUBLE_EQ(a.minimum, 1.0);
    EXPECT_DOUBLE_EQ(a.maximum, 20.0);
    EXPECT_TRUE(a.raiseTop());
    EXPECT_DOUBLE_EQ(a.maximum, 21.9);
    EXPECT_TRUE(a.lowerBottom());
    EXPECT_DOUBLE_EQ(a.minimum, 1.0 - 2.09);
    a.maximum = 65.0;
    EXPECT_FALSE(a.raiseTop());
    a.minimum = -2.0;
    EXPECT_FALSE(a.lowerBottom());
}

// Late enough for a plausible measured period whatever was sampled.
constexpr int64_t kLate = 100LL * 170200 * 32;

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        dev.storeValue(0x7000, 1000, 0);
        dev.storeValue(0x7004, 250, 0);
        rec.setChannel(0, true, 0x7000, 100.0);
        rec.setChannel(1, true, 0x7004, 0.0); // a scale of 0 divides by 1
        rec.setChannel(2, true, 0x1234, 1.0); // a register the device does not hold
        rec.setChannel(3, false, 0, 1.0);
        curves.showAll();
    }
    void take(int n) {
        for (int i = 0; i < n; ++i)
            rec.sample(dev);
    }
    Device dev;
    ScopeRecording rec;
    VectorCurves curves;
};

TEST_F(Recording, SamplesOnlyWhileRecordingAndStoresTheNotReadMarker) {
    take(3);
    EXPECT_EQ(rec.writeIndex(), 0);
    rec.start(0);
    take(3);
    EXPECT_EQ(rec.writeIndex(), 3);
    EXPECT_EQ(rec.ring(0)[2], 1000);
    EXPECT_EQ(rec.ring(1)[2], 250);
    EXPECT_EQ(rec.ring(2)[2], kNoValue);
    ASSERT_TRUE(rec.drawTick(curves, 100));
    EXPECT_EQ(curves.ys[0], (std::vector<double>{10.0, 10.0, 10.0}));
    EXPECT_EQ(curves.ys[1].back(), 250.0);
    EXPECT_FALSE(curves.on[0]); // appending switches a curve off; the window switches shown ones on
}

TEST_F(Recording, CurvesGrowToTheWidthThenRewriteTheNewestInPlace) {
    rec.start(0);
    for (int i = 0; i < 150; ++i) {
        dev.storeValue(0x7000, uint16_t(i), 0);
        rec.sample(dev);
        if (i == 59) rec.drawTick(curves, kLate);
    }
    EXPECT_EQ(curves.ys[0].size(), 60u);
    rec.drawTick(curves, kLate);
    EXPECT_EQ(rec.fill(), Fill::Full);
    EXPECT_EQ(curves.ys[0].size(), 100u);
    curves.showAll();
    rec.drawTick(curves, kLate);
    EXPECT_EQ(rec.windowStart(), 50);
    EXPECT_EQ(curves.ys[0].size(), 100u);
    EXPECT_DOUBLE_EQ(curves.ys[0].front(), 0.5);
    EXPECT_DOUBLE_EQ(curves.ys[0].back(), 1.49);
}

TEST_F(Recording, TheRingWrapsAndTheDisplayKeepsTheNewest) {
    rec.start(0);
    for (int i = 0; i < kRingSize + 5; ++i) {
        dev.storeValue(0x7000, uint16_t(i % 60000), 0);
        rec.sample(dev);
        if (i == 200) rec.drawTick(curves, kLate);
    }
    EXPECT_EQ(rec.writeIndex(), 5);
    EXPECT_EQ(rec.fill(), Fill::Wrapped);
    curves.showAll();
    rec.drawTick(curves, kLate);
    EXPECT_EQ(rec.windowStart(), 5 + kRingSize - 100);
    EXPECT_DOUBLE_EQ(curves.ys[0].back() * 100, double((kRingSize + 4) % 60000));
    EXPECT_EQ(rec.storedCount(), kRingSize);
    // Oldest first: the sample after the newest.
    EXPECT_EQ(rec.storedSample(0, 0), rec.ring(0)[5]);
    EXPECT_EQ(rec.storedSample(0, kRingSize - 1), rec.ring(0)[4]);
}

TEST_F(Recording, ThePeriodIsMeasuredAfterHundredSamplesAndRestartsBelowSixMs) {
    rec.start(1000);
    take(101);
    rec.drawTick(curves, 1000 + 3200);
    EXPECT_NEAR(rec.periodMs(), 3200.0 / 101, 1e-9);
    EXPECT_EQ(rec.elapsedMs(), 3200);

    rec.start(0);
    take(200);
    rec.drawTick(curves, 1000); // 5 ms per sample
    EXPECT_DOUBLE_EQ(rec.periodMs(), scope::kFallbackPeriodMs);
    EXPECT_EQ(rec.sampleCounter(), 0);
    EXPECT_FALSE(rec.drawTick(curves, 1100)); // nothing new since the restart
}

TEST_F(Recording, ScrollingStopsAtTheEndsBeforeAndAfterTheWrap) {
    EXPECT_FALSE(rec.scrollBack()); // nothing recorded or opened yet
    rec.start(0);
    take(300);
    rec.drawTick(curves, kLate);
    curves.showAll();
    rec.drawTick(curves, kLate);
    EXPECT_EQ(rec.windowStart(), 200);
    ASSERT_TRUE(rec.scrollForward());
    EXPECT_EQ(rec.windowStart(), 200); // already at the newest
    rec.scrollBack();
    EXPECT_EQ(rec.windowStart(), 190);
    for (int i = 0; i < 30; ++i)
        rec.scrollBack();
    EXPECT_EQ(rec.windowStart(), 0);

    take(kRingSize); // wraps: the oldest sample is at the write index 300
    rec.drawTick(curves, kLate);
    EXPECT_EQ(rec.windowStart(), 200);
    rec.scrollForward();
    EXPECT_EQ(rec.windowStart(), 200); // the newest window
    for (int i = 0; i < 21; ++i)
        rec.scrollBack();
    EXPECT_EQ(rec.windowStart(), 169990); // moved back past ring index 0
    EXPECT_EQ(rec.windowOffset(), kRingSize - 100 - 210);
    for (int i = 0; i < kRingSize / 10; ++i)
        rec.scrollBack();
    EXPECT_EQ(rec.windowStart(), 300); // stops at the oldest sample
    EXPECT_EQ(rec.windowOffset(), 0);
}

TEST(ScopeCyclicList, TrimmedOnlyWhenFewerThanTwoRequests) {
    struct Case {
        std::vector<std::array<int, 3>> cyclic; // station, function, address
        QString type;
        size_t left;
    };
    const Case cases[] = {
        {{{2, 3, 0x7000}}, "TB20", 0},  // a single request of another station goes
        {{{1, 3, 0x7000}}, "TB20", 1},  // the recorded drive's own read stays
        {{{1, 3, 0x0001}}, "KR31E", 1}, // the water-supply family records register 1
        {{{1, 3, 0x0001}}, "AC60E", 1}, // and so does the compressor
        {{{1, 3, 0x0001}}, "TB20", 0},
        {{{2, 3, 0x7000}, {1, 3, 0x3000}}, "TB20", 2}, // two or more: left alone
    };
    for (const Case& c : cases) {
        resetLinkWorld();
        for (const auto& r : c.cyclic)
            linkWorld().queues.queueRequest(uint8_t(r[0]), uint8_t(r[1]), uint16_t(r[2]), 10, 0x59);
        trimCyclicForRecording(1, c.type);
        EXPECT_EQ(linkWorld().queues.cyclic.size(), c.left) << c.type.toStdString() << " " << c.cyclic.size();
    }
    resetLinkWorld();
}

} // namespace
