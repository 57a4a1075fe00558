// The rules behind an honest monitoring panel: off-line after silence, panel placement and
// clamping, and the messages for refused commands and out-of-range frequencies.
#include "CommandNotices.h"
#include "FrequencyRules.h"
#include "Language.h"
#include "Liveness.h"
#include "PanelPlacement.h"

#include <gtest/gtest.h>

TEST(Liveness, TimeoutIsThreeCyclesRoundedUpPlusOneSecondAtLeastThree) {
    EXPECT_EQ(offlineTimeoutSeconds(10, 80), 4);      // 3 x 800 ms = 2.4 s -> 3 + 1
    EXPECT_EQ(offlineTimeoutSeconds(1, 80), 3);       // 0.24 s -> the minimum
    EXPECT_EQ(offlineTimeoutSeconds(0, 80), 3);       // nothing polled: still a bound
    EXPECT_EQ(offlineTimeoutSeconds(20, 200), 13);    // 12 s + 1
    EXPECT_EQ(offlineTimeoutSeconds(10, 100, 5), 16); // every 5th cycle: 15 s + 1
    EXPECT_EQ(offlineTimeoutSeconds(4, 0), 3);        // interval below one tick counts as 10 ms
}

TEST(Liveness, SilenceLongerThanTheTimeoutIsOffline) {
    EXPECT_FALSE(stationOffline(100, 100, 4));
    EXPECT_FALSE(stationOffline(100, 104, 4));
    EXPECT_TRUE(stationOffline(100, 105, 4));
    // Never answered (tick 0): live for the first time-out after start, then off-line.
    EXPECT_FALSE(stationOffline(0, 2, 4));
    EXPECT_TRUE(stationOffline(0, 5, 4));
    // Across the wrap of the 16-bit tick.
    EXPECT_FALSE(stationOffline(65534, 2, 4));
    EXPECT_TRUE(stationOffline(65530, 2, 4));
}

TEST(PanelPlacement, NewPanelsTakeTheNextFreeSlot) {
    const QSize desk(1200, 700), panel(485, 310);
    std::vector<QRect> shown;
    EXPECT_EQ(placeNewPanel(desk, panel, shown), QPoint(0, 0));
    shown.emplace_back(QPoint(0, 0), panel);
    EXPECT_EQ(placeNewPanel(desk, panel, shown), QPoint(485, 0));
    shown.emplace_back(QPoint(485, 0), panel);
    EXPECT_EQ(placeNewPanel(desk, panel, shown), QPoint(0, 310));
    // A panel dragged into the middle of a slot blocks that slot.
    shown.emplace_back(QPoint(100, 400), panel);
    const QPoint p = placeNewPanel(desk, panel, shown);
    const QRect r(p, panel);
    for (const QRect& o : shown)
        EXPECT_FALSE(r.intersects(o)) << p.x() << "," << p.y();
    EXPECT_TRUE(QRect(QPoint(0, 0), desk).contains(r));
}

TEST(PanelPlacement, AFullDesktopGivesTheLeastCoveredPlaceInside) {
    const QSize desk(926, 699), panel(485, 310);
    std::vector<QRect> shown{QRect(QPoint(0, 0), panel), QRect(QPoint(0, 310), panel)};
    const QPoint p = placeNewPanel(desk, panel, shown);
    EXPECT_EQ(p, clampToDesktop(p, panel, desk));
    EXPECT_GE(p.x(), 400); // as far right as the desktop allows
    const QRect r(p, panel);
    long long cover = 0;
    for (const QRect& o : shown)
        cover += static_cast<long long>(r.intersected(o).width()) * r.intersected(o).height();
    EXPECT_LT(cover, 485LL * 310 / 4);
    // A desktop smaller than a panel: the top-left corner.
    EXPECT_EQ(placeNewPanel(QSize(300, 200), panel, shown), QPoint(0, 0));
}

TEST(PanelPlacement, PositionsAreClampedToTheDesktop) {
    const QSize desk(1000, 600), item(485, 310);
    EXPECT_EQ(clampToDesktop({-200, -50}, item, desk), QPoint(0, 0));
    EXPECT_EQ(clampToDesktop({900, 500}, item, desk), QPoint(515, 290));
    EXPECT_EQ(clampToDesktop({100, 100}, item, desk), QPoint(100, 100));
    // Larger than the desktop: the top-left corner (title bar) stays visible.
    EXPECT_EQ(clampToDesktop({50, 50}, QSize(1200, 800), desk), QPoint(0, 0));
}

TEST(CommandNotices, RefusalsSayWhyInBothLanguages) {
    applyLanguage(true);
    EXPECT_EQ(commandNotSentText(QueueRefusal::PortClosed), "Command not sent: the port is closed");
    applyLanguage(false);
    EXPECT_EQ(commandNotSentText(QueueRefusal::PortClosed), "命令未发送：串口已关闭");
    applyLanguage(true);
    EXPECT_TRUE(commandNotSentText(QueueRefusal::PollingPaused).contains("polling is paused"));
    EXPECT_TRUE(commandNotSentText(QueueRefusal::QueueFull).contains("queue is full"));
    applyLanguage(false);
    EXPECT_TRUE(commandNotSentText(QueueRefusal::Duplicate).startsWith("命令未发送"));
}

TEST(CommandNotices, FrequencyRangeNamesTheLimit) {
    applyLanguage(true);
    EXPECT_FALSE(frequencyRangeMessage(50.0, 5000));
    EXPECT_FALSE(frequencyRangeMessage(0.0, 5000));
    EXPECT_FALSE(frequencyRangeMessage(50.004, 5000));
    const auto high = frequencyRangeMessage(80.0, 5000);
    ASSERT_TRUE(high);
    EXPECT_TRUE(high->contains("80.00")) << high->toStdString();
    EXPECT_TRUE(high->contains("50.00 Hz")) << high->toStdString();
    EXPECT_TRUE(high->contains("Nothing was sent"));
    applyLanguage(false);
    const auto low = frequencyRangeMessage(-1.0, 500);
    ASSERT_TRUE(low);
    EXPECT_TRUE(low->contains("50.0 Hz")) << low->toStdString();
    EXPECT_TRUE(low->contains("未发送"));
}
