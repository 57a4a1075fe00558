#include "FrequencyRules.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

bool hundredthUnits(uint16_t max) {
    return max > 2000;
}

namespace {
// Round half to even, as the drive tools have always done.
int64_t roundEven(double x) {
    return static_cast<int64_t>(std::nearbyint(x));
}
// A maximum of 0 would divide by zero; treat it as the smallest meaningful maximum.
double safeMax(uint16_t max) {
    return max == 0 ? 1.0 : static_cast<double>(max);
}
} // namespace

int trackPositionFor(double value, uint16_t max) {
    const double scale = hundredthUnits(max) ? 10000.0 : 1000.0;
    const int64_t pos = roundEven(value * scale / safeMax(max));
    return static_cast<int>(std::clamp<int64_t>(pos, 0, 100));
}

QString trackBarText(uint16_t max, int pos) {
    if (hundredthUnits(max)) return QString::asprintf("%.2f", max * static_cast<double>(pos) / 10000.0);
    return QString::asprintf("%.1f", max * static_cast<double>(pos) / 1000.0);
}

QString formatHz(double value, uint16_t max) {
    return QString::asprintf(hundredthUnits(max) ? "%.2f" : "%.1f", value);
}

namespace {
// Family K: the source at 101 decides the register, 0x2001 for the link (5) or 100 for the
// digital set-point (0); another source ends the setting with a log line alone.
void setFamilyK(const FreqRequest& req, int64_t target, bool inRange, FreqOutcome& out) {
    if (!inRange || target == req.last) return;
    out.hzSource = req.reg101;
    if (req.reg101 == 5) {
        out.write = FreqWrite{0x2001, static_cast<uint16_t>(target)};
    } else if (req.reg101 == 0) {
        out.write = FreqWrite{100, static_cast<uint16_t>(target)};
    } else {
        out.logText = QStringLiteral("3000 change the frequency parameter to communication given");
        out.showResult = false;
        return;
    }
    out.last = static_cast<int>(target);
}

// The other drives: source 9 (0xF004, or 0xF003 when 0xF004 is below 9) takes a percentage of
// the maximum at 0x1000, sources 0 to 2 the value itself at 10 (8 for GX90E).
void setOtherFamily(const FreqRequest& req, int64_t target, bool inRange, FreqOutcome& out) {
    int source = req.regF004;
    if (source < 9 && req.regF003 == 9) source = 9;
    out.hzSource = source;
    if (source == 9) {
        const int64_t p = roundEven(static_cast<double>(target) * 10000.0 / safeMax(req.max));
        if (p >= 0 && p <= 10000 && p != req.last) {
            out.write = FreqWrite{0x1000, static_cast<uint16_t>(p)};
            out.last = static_cast<int>(p);
        }
    } else if (source >= 3) {
        out.logText = QStringLiteral("change the frequency parameter to communication given");
    } else if (inRange && target != req.last) {
        const uint16_t reg = isInFamily(req.type, "GX90E") ? 8 : 10;
        out.write = FreqWrite{reg, static_cast<uint16_t>(target)};
        out.last = static_cast<int>(target);
    }
}
} // namespace

FreqOutcome computeFrequencySetting(const FreqRequest& req) {
    FreqOutcome out;
    out.last = req.last;
    const int64_t target = roundEven(req.value * (hundredthUnits(req.max) ? 100.0 : 10.0));
    // A register holds 0..65535: a negative entry is never sent (it would wrap to a huge value).
    const bool inRange = target >= 0 && target <= req.max;

    if (isInFamily(req.type, family::kK))
        setFamilyK(req, target, inRange, out);
    else
        setOtherFamily(req, target, inRange, out);
    if (!out.showResult) return out;
    out.boxText = formatHz(req.value, req.max);
    out.trackPos = trackPositionFor(req.value, req.max);
    return out;
}

bool FreqDebounce::tick() {
    if (!m_active) return false;
    ++m_ticks;
    const bool due = m_ticks == 3;
    if (m_ticks > 9) m_active = false;
    return due;
}

std::optional<QString> frequencyRangeMessage(double valueHz, uint16_t max) {
    const double maxHz = hundredthUnits(max) ? max / 100.0 : max / 10.0;
    const double unit = hundredthUnits(max) ? 0.005 : 0.05; // what rounds to the maximum word
    if (valueHz >= 0 && valueHz < maxHz + unit) return std::nullopt;
    const QString limit = formatHz(maxHz, max);
    const QString entry = formatHz(valueHz, max);
    return QCoreApplication::translate("CommandNotices",
                                       "Frequency %1 Hz is out of range: it must lie between 0 and %2 Hz "
                                       "(the maximum frequency). Nothing was sent.")
        .arg(entry, limit);
}
