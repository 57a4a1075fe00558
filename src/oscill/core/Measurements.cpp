/*
 * Turns curve points and cursor positions into the text cells of one channel's grid row. Points
 * are in chart units, sample divided by curveScale(), so both cursor functions multiply by that
 * scale before valueText() divides by 10^dot. vertical() takes sample positions and can limit the
 * statistics to the range between them; horizontal() takes chart heights and uses the whole curve.
 */
#include "Measurements.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace measure {
namespace {
constexpr double kMinimumStart = 99.0; // the range's minimum starts here, in chart units

bool inside(std::span<const double> ys, int i) {
    return i >= 0 && i < int(ys.size());
}

struct Stats {
    double max = 0.0;
    double min = kMinimumStart;
    double mean = 0.0;
    double rms = 0.0;
};

Stats wholeCurve(std::span<const double> ys) {
    const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
    const double n = double(ys.size());
    const double squares = std::inner_product(ys.begin(), ys.end(), ys.begin(), 0.0);
    return {*hi, *lo, std::accumulate(ys.begin(), ys.end(), 0.0) / n, std::sqrt(squares / n)};
}

void putStats(const Stats& st, double s, int dot, Row* row) {
    (*row)[3] = valueText(st.max * s, dot);
    (*row)[4] = valueText(st.min * s, dot);
    (*row)[5] = valueText(st.mean * s, dot);
    (*row)[6] = valueText(st.rms * s, dot);
}
} // namespace

std::optional<QString> valueText(double v, int dot) {
    if (dot < 0 || dot > 4) return std::nullopt;
    double shown = v / std::pow(10.0, dot);
    // A value that rounds to zero is shown as zero, not as "-0.00" (a mean of a sine, say).
    if (std::fabs(shown) < 0.5 / std::pow(10.0, dot)) shown = 0.0;
    return QString::asprintf("%.*f ", dot, shown);
}

// With dot 2 and scale 1000 the factor is 100 × 100 / 1000 = 10: sample 5000 is labelled 500 and
// means 50.00.
QString legendText(const ChannelRecord& rec) {
    // Axis label = sample / scale × 100; the channel's value = sample / 10^dot.
    const double factor = 100.0 * std::pow(10.0, rec.dot) / rec.curveScale();
    QString text = rec.name1;
    if (!rec.unit1.isEmpty()) text += u' ' + rec.unit1;
    return text + QStringLiteral(" ×") + QString::number(factor, 'g', 4);
}

QString valueWithUnit(double curveValue, const ChannelRecord& rec) {
    const std::optional<QString> v = valueText(curveValue * rec.curveScale(), rec.dot);
    // A dot outside 0 to 4 gives the register value undivided.
    if (!v) return QString::number(curveValue * rec.curveScale());
    // The trailing space from valueText() separates number and unit, so it is trimmed only without
    // a unit.
    return rec.unit1.isEmpty() ? v->trimmed() : *v + rec.unit1;
}

bool vertical(std::span<const double> ys, const ChannelRecord& rec, int first, int second, Row* row) {
    if (!inside(ys, first)) return false;
    const double s = rec.curveScale();
    const int dot = rec.dot;
    (*row)[0] = valueText(ys[size_t(first)] * s, dot);
    // Empty texts, unlike nullopt, clear what an earlier second cursor left in these cells.
    if (!inside(ys, second)) {
        (*row)[1] = QString();
        (*row)[2] = QString();
        putStats(wholeCurve(ys), s, dot, row);
        return true;
    }
    (*row)[1] = valueText(ys[size_t(second)] * s, dot);
    (*row)[2] = valueText((ys[size_t(second)] - ys[size_t(first)]) * s, dot);
    Stats st;
    if (second > first) {
        double sum = 0.0;
        double squares = 0.0;
        // Both ends count: positions 2 to 5 are four points, hence the + 1 in the divisors.
        for (int p = first; p <= second; ++p) {
            const double y = ys[size_t(p)];
            st.max = std::max(st.max, y);
            st.min = std::min(st.min, y);
            sum += y;
            squares += y * y;
        }
        st.mean = sum / double(second - first + 1);
        st.rms = std::sqrt(squares / double(second - first + 1));
    }
    putStats(st, s, dot, row);
    return true;
}

bool horizontal(std::span<const double> ys, const ChannelRecord& rec, double y1, double y2, Row* row) {
    if (ys.empty()) return false;
    const Stats st = wholeCurve(ys);
    if (y1 < st.min) return false;
    const bool a = y1 <= st.max;
    const bool b = st.min <= y2;
    if (!a && !b) return false;
    const double s = rec.curveScale();
    const int dot = rec.dot;
    (*row)[0] = a ? valueText(y1 * s, dot) : QString();
    (*row)[1] = b ? valueText(y2 * s, dot) : QString();
    (*row)[2] = a && b ? valueText((y2 - y1) * s, dot) : QString();
    putStats(st, s, dot, row);
    return true;
}

} // namespace measure
