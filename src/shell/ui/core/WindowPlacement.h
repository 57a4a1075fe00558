#pragma once
// Where the main window comes back at start, without widgets: at its stored place, but always
// on a screen the user can see (a screen may be gone or smaller since the place was stored).

#include <QPoint>
#include <QRect>
#include <vector>

// The top-left corner for a window that was stored at window's place, given the available areas
// of the screens, primary first. The window goes onto the screen it overlaps most (the primary
// one when it overlaps none) and is moved inside that screen's area; a window larger than the
// area keeps its top-left corner (its title bar) on it. No screens: the stored place.
QPoint placeOnScreens(const QRect& window, const std::vector<QRect>& screens);
