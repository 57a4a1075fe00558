// The sample ring, the drawing tick, widths and axis labels, scrolling, the measured sample
// period and the cyclic-list trimming at the start of a recording.

#include "ScopeRecording.h"
#include "Bus.h"
#include "Device.h"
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

// The time labels and the cursor times describe the samples drawn: after scrolling, and after
// the ring dropped its oldest samples, they count from the start of the recording.
TEST_F(Recording, TimesFollowTheWindowWhereverItIs) {
    rec.start(0);
    rec.setPeriodMs(20.0);
    take(300);
    rec.drawTick(curves, kLate); // the curves fill the width
    rec.drawTick(curves, kLate); // and show the newest samples
    rec.setPeriodMs(20.0);
    struct Step {
        const char* what;
        bool (ScopeRecording::*move)();
        int times;
        int64_t first; // number of the first visible sample
    };
    const Step steps[] = {
        {"newest", nullptr, 0, 200},
        {"one step back", &ScopeRecording::scrollBack, 1, 190},
        {"back to the start", &ScopeRecording::scrollBack, 30, 0},
        {"two steps forward", &ScopeRecording::scrollForward, 2, 20},
    };
    for (const Step& s : steps) {
        for (int i = 0; i < s.times; ++i)
            (rec.*s.move)();
        EXPECT_EQ(rec.firstVisibleSample(), s.first) << s.what;
        EXPECT_DOUBLE_EQ(rec.timeAtMs(10), double(s.first + 10) * 20.0) << s.what;
        const auto labels = scope::bottomLabels(rec.width(), rec.periodMs(), rec.firstVisibleSample());
        EXPECT_EQ(labels.front().text, QString::asprintf("%0.1fs", double(s.first + 10) * 0.02)) << s.what;
    }
    take(kRingSize); // 170300 taken; the oldest 300 are gone
    rec.drawTick(curves, kLate);
    rec.setPeriodMs(20.0);
    EXPECT_EQ(rec.totalSamples(), kRingSize + 300);
    EXPECT_EQ(rec.firstVisibleSample(), kRingSize + 200); // the newest width
    rec.scrollBack();
    EXPECT_EQ(rec.firstVisibleSample(), kRingSize + 190);
}

TEST(ScopeAxes, BottomLabelsCountFromTheFirstVisibleSample) {
    struct Case {
        int span;
        double periodMs;
        int64_t first;
        const char* firstLabel;
        const char* lastLabel;
    };
    const Case cases[] = {
        {100, 32.0, 0, "0.3s", "3.2s"},   // as at start-up
        {100, 32.0, 190, "6.4s", "9.3s"}, // scrolled
        {299, 20.0, 0, "0.6s", "5.8s"},   // a stopped recording of 300 samples filling the chart
        {5, 20.0, 0, "0.0s", "0.2s"},     // a span under ten still gets labels a sample apart
    };
    for (const Case& c : cases) {
        const auto labels = scope::bottomLabels(c.span, c.periodMs, c.first);
        ASSERT_EQ(labels.size(), 10u);
        EXPECT_EQ(labels.front().text, c.firstLabel) << c.span << " " << c.first;
        EXPECT_EQ(labels.back().text, c.lastLabel) << c.span << " " << c.first;
    }
}

// Zooming after the recording stopped shows exactly the samples that fit: more of the
// recording when zooming out, never an empty half, never points off the chart.
TEST_F(Recording, ZoomAfterStopShowsTheRecordedSpan) {
    rec.start(0);
    for (int i = 0; i < 300; ++i) {
        dev.storeValue(0x7000, uint16_t(i), 0);
        rec.sample(dev);
    }
    rec.drawTick(curves, kLate);
    rec.stop();
    struct Step {
        bool zoomIn;
        int width;
        size_t points;
        int64_t first;
    };
    const Step steps[] = {
        {false, 150, 150, 150},                       // the window keeps its right end inside the recording
        {false, 220, 220, 80},  {false, 330, 300, 0}, // wider than the recording: all of it
        {true, 200, 200, 100},                        // zooming in goes to the newest samples
        {true, 120, 120, 180},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(s.zoomIn ? rec.zoomIn() : rec.zoomOut(int(curves.ys[0].size())), WidthChange::Changed);
        rec.showWindow(curves);
        EXPECT_EQ(rec.width(), s.width);
        EXPECT_EQ(curves.ys[0].size(), s.points) << s.width;
        EXPECT_EQ(rec.firstVisibleSample(), s.first) << s.width;
        EXPECT_DOUBLE_EQ(curves.ys[0].front(), double(s.first) / 100.0) << s.width;
        EXPECT_DOUBLE_EQ(curves.ys[0].back(), double(s.first + int64_t(s.points) - 1) / 100.0) << s.width;
    }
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
        Bus bus;
        for (const auto& r : c.cyclic)
            bus.queues.queueRequest(uint8_t(r[0]), uint8_t(r[1]), uint16_t(r[2]), 10, 0x59);
        trimCyclicForRecording(bus.queues, 1, c.type);
        EXPECT_EQ(bus.queues.cyclic.size(), c.left) << c.type.toStdString() << " " << c.cyclic.size();
    }
    resetMessageLog();
}

} // namespace
