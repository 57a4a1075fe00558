#include "ParseDecimal.h"

#include <cmath>
#include <cstdint>

namespace {
bool isSeparator(QChar c) {
    return c == u',' || c == u'-' || c == u'.' || c == u'/';
}
} // namespace

bool parseDecimal(const QString& text, double* value) {
    if (text.isEmpty()) return false;
    const QChar first = text.at(0);
    if (!isSeparator(first) && !first.isDigit()) return false;
    const bool negative = first == u'-';

    // Digits are collected as one integer; the separator only fixes the scale. Long inputs are
    // capped so the integer cannot overflow: digits beyond 18 cannot change a frequency anyway.
    int64_t digits = 0;
    int digitCount = 0;
    int decimals = 0;
    bool separatorSeen = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            if (digitCount < 18) {
                digits = digits * 10 + (c.unicode() - u'0');
                ++digitCount;
                if (separatorSeen) ++decimals;
            }
            continue;
        }
        if (isSeparator(c)) {
            // A leading "-" is the sign, not the separator.
            if (i == 0 && negative) continue;
            if (separatorSeen) return false;
            separatorSeen = true;
            continue;
        }
        if (c.unicode() >= u':') return false;
        // Spaces, "+" and control characters are skipped.
    }
    double result = static_cast<double>(digits) / std::pow(10.0, decimals);
    if (negative) result = -result;
    if (value) *value = result;
    return true;
}
