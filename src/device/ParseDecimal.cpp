#include "ParseDecimal.h"

#include <cmath>
#include <cstdint>

namespace {
bool isSeparator(QChar c) {
    return c == u',' || c == u'-' || c == u'.' || c == u'/';
}

// Digits are collected as one integer; the separator only fixes the scale. Long inputs are
// capped so the integer cannot overflow: digits beyond 18 cannot change a frequency anyway.
struct Digits {
    int64_t value = 0;
    int count = 0;
    int decimals = 0;
    bool separatorSeen = false;

    void add(QChar digit) {
        if (count >= 18) return;
        value = value * 10 + (digit.unicode() - u'0');
        ++count;
        if (separatorSeen) ++decimals;
    }
    double scaled() const { return static_cast<double>(value) / std::pow(10.0, decimals); }
};
} // namespace

bool parseDecimal(const QString& text, double* value) {
    if (text.isEmpty()) return false;
    const QChar first = text.at(0);
    if (!isSeparator(first) && !first.isDigit()) return false;
    const bool negative = first == u'-';

    Digits digits;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            digits.add(c);
        } else if (isSeparator(c)) {
            // A leading "-" is the sign, not the separator.
            if (i == 0 && negative) continue;
            if (digits.separatorSeen) return false;
            digits.separatorSeen = true;
        } else if (c.unicode() >= u':') {
            return false;
        }
        // Spaces, "+" and control characters are skipped.
    }
    const double result = digits.scaled();
    if (value) *value = negative ? -result : result;
    return true;
}
