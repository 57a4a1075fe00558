#pragma once
// Grid width texts: the column widths of a grid as four upper-case hex digits per column
// (the width as a 16-bit number, high byte first), column 0 first. Windows bind these to
// their grids: gridWidthsToText(widthsOf(grid)) at shutdown, applyWidths(grid, gridWidthsFromText(...)) at
// start.

#include <QList>
#include <QString>

constexpr int kGridDefaultWidth = 80; // width for a stored word below 2 or above 899
constexpr int kGridMaxColumns = 50;   // a text holds at most 100 bytes

// "004B014A" for the widths 75 and 330. Widths outside 0..65535 are clamped.
QString gridWidthsToText(const QList<int>& widths);
// The widths to apply to a grid whose designed widths are given. An empty or undecodable text
// leaves the designed widths. Column i takes the stored word i when 2 <= word <= 899, else 80;
// columns beyond the stored words keep their designed width.
QList<int> gridWidthsFromText(const QString& text, const QList<int>& designed);
