/*
 * Finds a spot for a new panel in two passes: whole panel-sized slots first, then a finer grid
 * scored by covered area, whose best place goes through clampToDesktop.
 */
#include "PanelPlacement.h"

#include <algorithm>

QPoint clampToDesktop(QPoint pos, QSize item, QSize desktop) {
    // The lower bound of 0 keeps std::clamp's limits in order when the item is larger than the
    // desktop.
    const int maxX = std::max(0, desktop.width() - item.width());
    const int maxY = std::max(0, desktop.height() - item.height());
    return {std::clamp(pos.x(), 0, maxX), std::clamp(pos.y(), 0, maxY)};
}

namespace {
bool coversAny(const QRect& r, const std::vector<QRect>& others) {
    return std::any_of(others.begin(), others.end(), [&](const QRect& o) { return r.intersects(o); });
}
} // namespace

QPoint placeNewPanel(QSize desktop, QSize panel, const std::vector<QRect>& others) {
    // A size of 0 would divide by zero below.
    const int w = std::max(1, panel.width());
    const int h = std::max(1, panel.height());
    const int cols = std::max(1, desktop.width() / w);
    const int rows = std::max(1, desktop.height() / h);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QRect slot(c * w, r * h, w, h);
            if (!coversAny(slot, others)) return slot.topLeft();
        }
    // No free slot: the place on a finer grid that covers the least of the other panels (a
    // free one when there is any).
    QPoint best(0, 0);
    long long bestCover = -1;
    // std::max(h, ...) lets y = 0 run even for a panel taller than the desktop, so at least one
    // place is scored.
    for (int y = 0; y + h <= std::max(h, desktop.height()); y += kCascadeStep)
        for (int x = 0; x + w <= std::max(w, desktop.width()); x += kCascadeStep) {
            const QRect r(x, y, w, h);
            long long cover = 0;
            for (const QRect& o : others) {
                const QRect i = r.intersected(o);
                if (!i.isEmpty()) cover += static_cast<long long>(i.width()) * i.height();
            }
            // Strictly less keeps the first of equal places: the topmost, then the leftmost.
            if (bestCover < 0 || cover < bestCover) {
                bestCover = cover;
                best = r.topLeft();
            }
        }
    const QPoint p = best;
    return clampToDesktop(p, panel, desktop);
}
