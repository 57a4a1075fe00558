#pragma once
// Where the main window comes back at start, without widgets: at its stored place, but always
// on a screen the user can see (a screen may be gone or smaller since the place was stored).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// The top-left corner for a window that was stored at window's place, given the available areas
// of the screens, primary first. The window goes onto the screen it overlaps most (the primary
// one when it overlaps none) and is moved inside that screen's area; a window larger than the
// area keeps its top-left corner (its title bar) on it. No screens: the stored place.
QPoint placeOnScreens(const QRect& window, const std::vector<QRect>& screens);

// The size a window of wanted size gets on a screen whose available area is available, when
// its title bar and borders add frame: never larger than the area can show whole (a 1100x800
// window on a 1366x768 laptop keeps its title bar and status bar on screen).
QSize fitToScreen(QSize wanted, const QRect& available, QSize frame);
// Where the frame of a window of that size goes when it has no stored place: centred on the
// area, never above or left of it.
QPoint centredOnScreen(QSize size, const QRect& available, QSize frame);
