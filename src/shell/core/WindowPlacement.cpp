/*
 * Works out the main window's place and size by plain rectangle arithmetic, keeping no state.
 */
#include "WindowPlacement.h"

#include <algorithm>

#include "PanelPlacement.h"

namespace {
long long overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}
} // namespace

QPoint placeOnScreens(const QRect& window, const std::vector<QRect>& screens) {
    if (screens.empty()) return window.topLeft();
    const QRect* best = &screens.front();
    long long bestOverlap = 0;
    for (const QRect& s : screens) {
        const long long o = overlap(window, s);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = &s;
        }
    }
    // Clamping is done relative to the screen: on a screen starting at x 1920, a window at 2000 is
    // clamped as 80 and then moved back.
    return best->topLeft() + clampToDesktop(window.topLeft() - best->topLeft(), window.size(), best->size());
}

QSize fitToScreen(QSize wanted, const QRect& available, QSize frame) {
    if (available.isEmpty()) return wanted;
    // A 1366x768 area less a 16x40 frame leaves 1350x728, so 1100x800 becomes 1100x728; the lower
    // bound keeps the size positive.
    return wanted.boundedTo((available.size() - frame).expandedTo(QSize(1, 1)));
}

QPoint centredOnScreen(QSize size, const QRect& available, QSize frame) {
    const QSize outer = size + frame;
    return {available.x() + std::max(0, (available.width() - outer.width()) / 2),
            available.y() + std::max(0, (available.height() - outer.height()) / 2)};
}
