// Where the main window comes back at start: its stored place, kept on a screen.
#include "WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, StoredPlaceIsKeptOnTheScreenItOverlapsMost) {
    // Primary screen, a smaller one to its right, one to its left (negative coordinates).
    const std::vector<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {-1280, 0, 1280, 1024}};
    const QSize window(800, 600);
    const struct {
        QPoint stored;
        QPoint placed;
        const char* why;
    } cases[] = {
        {{100, 100}, {100, 100}, "inside the primary screen"},
        {{2000, 50}, {2000, 50}, "inside the right screen"},
        {{-1200, 100}, {-1200, 100}, "inside the left screen"},
        {{3000, 100}, {2400, 100}, "hanging off the right screen's right edge"},
        {{1500, 100}, {1120, 100}, "across two screens, mostly on the primary one"},
        {{100, -500}, {100, 0}, "above the primary screen's top"},
        {{5000, 3000}, {1120, 480}, "on no screen: onto the primary one"},
        {{-9000, -9000}, {0, 0}, "far left and above: the primary one's corner"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeOnScreens(QRect(c.stored, window), screens), c.placed) << c.why;
}

TEST(WindowPlacement, LargerThanTheScreenKeepsItsTitleBarOnIt) {
    const std::vector<QRect> screens{{0, 0, 1366, 768}};
    EXPECT_EQ(placeOnScreens(QRect(300, 200, 1920, 1080), screens), QPoint(0, 0));
    EXPECT_EQ(placeOnScreens(QRect(-50, 100, 1000, 1080), screens), QPoint(0, 0));
    // No screen at all (nothing to go by): the stored place.
    EXPECT_EQ(placeOnScreens(QRect(-50, 100, 1000, 1080), {}), QPoint(-50, 100));
}

} // namespace
