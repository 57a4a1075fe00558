/*
 * Writes column widths as one run of hex words and reads them back over the designed widths, so
 * the reader returns the requested number of columns however short the text is.
 */
#include "GridWidths.h"

#include <QByteArray>

QString gridWidthsToText(const std::vector<int>& widths) {
    QString out;
    for (int w : widths)
        out += QString::asprintf("%04X", static_cast<unsigned>(w) & 0xFFFF);
    return out;
}

std::vector<int> gridWidthsFromText(const QString& text, int columns, const std::vector<int>& designed) {
    std::vector<int> out = designed;
    out.resize(static_cast<size_t>(columns), 80);
    const QByteArray bytes = QByteArray::fromHex(text.left(200).toLatin1());
    if (bytes.isEmpty()) return out;
    for (int i = 0; i < columns; ++i) {
        // 200 hex digits make 50 words, so column 50 and later get 80 here.
        if (2 * i + 1 >= bytes.size()) {
            out[static_cast<size_t>(i)] = 80;
            continue;
        }
        const int w = (static_cast<uint8_t>(bytes[2 * i]) << 8) | static_cast<uint8_t>(bytes[2 * i + 1]);
        out[static_cast<size_t>(i)] = (w >= 2 && w <= 899) ? w : 80;
    }
    return out;
}
