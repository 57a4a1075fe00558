#pragma once
// Where monitoring panels go on the desktop, without widgets: a new panel takes the first
// free slot (a grid of panel-sized cells, row by row) that covers no other panel, else any free
// place, else the place that covers the least of them; every position is kept inside the
// visible desktop.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// Step of the finer search when the desktop has no free slot left.
constexpr int kCascadeStep = 32;

// The top-left corner of a new panel of the given size on a desktop of the given size, avoiding
// the rectangles of the panels already shown.
QPoint placeNewPanel(QSize desktop, QSize panel, const std::vector<QRect>& others);

// A position moved so that the item lies inside the desktop; an item larger than the desktop
// keeps its top-left corner (its title bar) visible.
QPoint clampToDesktop(QPoint pos, QSize item, QSize desktop);
