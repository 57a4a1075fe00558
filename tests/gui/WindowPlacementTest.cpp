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

// A laptop screen (1366x768 less a panel): the 1100x800 default window is made to fit and
// centred with its title bar on the screen; a window that fits keeps its size.
TEST(WindowPlacement, DefaultWindowFitsALaptopScreen) {
    const QRect laptop(0, 0, 1366, 740);
    const QSize frame(16, 40);
    const QSize fitted = fitToScreen(QSize(1100, 800), laptop, frame);
    EXPECT_EQ(fitted, QSize(1100, 700));
    const QPoint at = centredOnScreen(fitted, laptop, frame);
    EXPECT_GE(at.y(), 0);
    EXPECT_LE(at.y() + fitted.height() + frame.height(), laptop.bottom() + 1);
    EXPECT_EQ(at.x(), (1366 - 1116) / 2);
    EXPECT_EQ(fitToScreen(QSize(800, 600), laptop, frame), QSize(800, 600));
    EXPECT_EQ(centredOnScreen(QSize(1400, 900), QRect(0, 30, 1366, 738), frame), QPoint(0, 30));
}

} // namespace
