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
};

Stats wholeCurve(std::span<const double> ys) {
    const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
    return {*hi, *lo, std::accumulate(ys.begin(), ys.end(), 0.0) / double(ys.size())};
}

void putStats(const Stats& st, double s, int dot, Row* row) {
    (*row)[3] = valueText(st.max * s, dot);
    (*row)[4] = valueText(st.min * s, dot);
    (*row)[5] = valueText(st.mean * s, dot);
}
} // namespace

std::optional<QString> valueText(double v, int dot) {
    if (dot < 0 || dot > 4) return std::nullopt;
    return QString::asprintf("%.*f ", dot, v / std::pow(10.0, dot));
}

bool vertical(std::span<const double> ys, const ChannelRecord& rec, int first, int second, Row* row) {
    if (!inside(ys, first)) return false;
    const double s = rec.curveScale();
    const int dot = rec.dot;
    (*row)[0] = valueText(ys[size_t(first)] * s, dot);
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
        for (int p = first; p <= second; ++p) {
            const double y = ys[size_t(p)];
            st.max = std::max(st.max, y);
            st.min = std::min(st.min, y);
            sum += y;
        }
        st.mean = sum / double(second - first + 1);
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
