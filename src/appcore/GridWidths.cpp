/*
 * Stores grid column widths as fixed-length hex words and restores them over the designed widths,
 * so a short or unreadable text cannot change the number of columns.
 */
#include "GridWidths.h"

#include "Frames.h"

#include <algorithm>
#include <cstddef>

QString gridWidthsToText(const QList<int>& widths) {
    QString out;
    out.reserve(widths.size() * 4);
    for (int w : widths) {
        const int v = std::clamp(w, 0, 0xFFFF);
        out += QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QList<int> gridWidthsFromText(const QString& text, const QList<int>& designed) {
    uint8_t buf[2 * kGridMaxColumns] = {};
    int n = 0;
    if (!parseHexBytes(text, buf, int(sizeof buf), &n)) return designed;
    QList<int> widths = designed;
    // An odd last byte is dropped, since a width needs two.
    const int words = n / 2;
    for (int i = 0; i < widths.size() && i < words; ++i) {
        const uint8_t* word = buf + 2 * static_cast<std::ptrdiff_t>(i);
        const int w = word[0] * 256 + word[1];
        // The word 0384 is 900, just too wide, so it becomes 80.
        widths[i] = (w >= 2 && w <= 899) ? w : kGridDefaultWidth;
    }
    return widths;
}
