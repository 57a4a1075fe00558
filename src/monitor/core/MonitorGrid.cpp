/*
 * Maps monitoring rows to grid cells and looks them up again by register address. placeRow fills
 * the pair array; findFormat, and through it frequencyPosition, searches that array, and valueCell
 * turns a position into the cell beside the title. The free functions settle small choices by
 * type, text or row count.
 */
#include "MonitorGrid.h"

#include "FrequencyRules.h"

GridCell MonitorPairs::placeRow(int k, const MonitorRow& row) {
    // Rows 1, 2 share grid row 1 (left, right), rows 3, 4 grid row 2, ...
    const int oneBased = k + 1;
    const bool left = oneBased % 2 == 1;
    // k = 3 gives oneBased 4, so row 2, column 2; a k outside the pairs still gets a title cell
    // but is not stored.
    GridCell title{(oneBased + 1) / 2, left ? 0 : 2};
    if (k >= 0 && k < kPairs) {
        const size_t at = 2 * static_cast<size_t>(k);
        addressAndCode[at] = row.ind;
        addressAndCode[at + 1] = row.dot;
    }
    return title;
}

bool MonitorPairs::findFormat(uint16_t address, bool wantCode, uint16_t* out) const {
    for (int i = 0; i < kPairs; ++i) {
        if (this->address(i) == address) {
            if (out) *out = wantCode ? code(i) : static_cast<uint16_t>(2 * i);
            return true;
        }
    }
    return false;
}

GridCell MonitorPairs::valueCell(int position) {
    // Position 6 (pair 3) gives row 2, column 3, right of the title placeRow put in column 2.
    return GridCell{position / 4 + 1, position % 4 == 0 ? 1 : 3};
}

std::optional<int> MonitorPairs::frequencyPosition() const {
    for (uint16_t addr : {uint16_t(0x7001), uint16_t(0x1000), uint16_t(1)}) {
        uint16_t pos = 0;
        if (findFormat(addr, false, &pos)) return pos;
    }
    return std::nullopt;
}

QString cellValueOrEmpty(const QString& text) {
    if (text.size() >= 3 && text.at(2) == u'-') return QString();
    return text;
}

std::optional<QString> tooManyRowsMessage(int count) {
    if (count > MonitorPairs::kPairs)
        return QStringLiteral("inf_Grid table record length =") + QString::number(count);
    return std::nullopt;
}

std::optional<OneTimeRead> oneTimeReadFor(const QString& type) {
    if (isInFamily(type, family::kK)) return OneTimeRead{101, 5};
    if (isInFamily(type, "WQ20EWQ80")) return std::nullopt;
    return OneTimeRead{0xF002, 12};
}

QString defaultGridType(bool english) {
    return english ? QStringLiteral("TB20E") : QStringLiteral("TB20");
}
