#pragma once
// The measurement columns of the oscilloscope's grid for one channel: the values at the two
// cursors, their difference, and the curve's maximum, minimum, mean and root mean square, in
// register units with the channel's decimals ("12.50 " — the trailing space is part of the
// format). Also the texts that name a channel's units on the chart.

#include "ChannelList.h"

#include <QString>
#include <array>
#include <optional>
#include <span>

namespace measure {
// Grid columns 2 … 7: Line1, Line2, L2-L1, Max, Min, mean; then the root mean square, which
// has its column after the unit (column 9) so that the stored widths of the first nine stay.
constexpr int kFirstColumn = 2;
constexpr int kColumns = 7;
constexpr int kRmsColumn = 9;
// Grid column of a Row entry.
constexpr int gridColumn(int entry) {
    return entry < kColumns - 1 ? kFirstColumn + entry : kRmsColumn;
}
// Channels whose record index is this or more get no vertical measurement.
constexpr int kVerticalRecordLimit = 19;

// nullopt: the cell stays as it is; an empty text empties it.
using Row = std::array<std::optional<QString>, kColumns>;

// v / 10^dot as "%.<dot>f "; nothing for more than 4 decimals.
std::optional<QString> valueText(double v, int dot);

// How a channel is read on the chart's one value axis, whose labels show curve value × 100:
// "运行频率 Hz ×10" says that the axis shows the channel's value in Hz times 10.
QString legendText(const ChannelRecord& rec);
// A curve value (chart units) as the channel's value with its decimals and unit: "50.00 Hz".
QString valueWithUnit(double curveValue, const ChannelRecord& rec);

// Vertical cursors at sample positions first and second of curve ys (chart units). False when
// the row stays unchanged (the first position lies outside the curve).
bool vertical(std::span<const double> ys, const ChannelRecord& rec, int first, int second, Row* row);
// Horizontal cursors at chart values y1 and y2. False when the row stays unchanged.
bool horizontal(std::span<const double> ys, const ChannelRecord& rec, double y1, double y2, Row* row);
} // namespace measure
