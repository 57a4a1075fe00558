#pragma once
// What the monitoring grid shows, without the widget: the twelve (register, display code)
// pairs, where each database row goes, which register fills the frequency box, and the
// one-time read a frame queues when it is shown.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct MonitorRow {
    QString name;     // row title (trimmed)
    uint16_t ind = 0; // register address
    uint8_t dot = 0;  // display-format code
};

// A cell of the 4 x 7 grid (row 0 is the header).
struct GridCell {
    int row = 0;
    int col = 0;
};

class MonitorPairs {
public:
    static constexpr int kPairs = 12;

    // addressAndCode: address, code, address, code ... in the order row 1 left, row 1 right, row 2 left ...
    std::array<uint16_t, 2 * static_cast<size_t>(kPairs)> addressAndCode{};

    // The address and the display code of pair i (0 to kPairs - 1).
    uint16_t address(int i) const { return addressAndCode[2 * static_cast<size_t>(i)]; }
    uint16_t code(int i) const { return addressAndCode[2 * static_cast<size_t>(i) + 1]; }

    // Puts the k-th row (0-based here) into its pair; returns where its title goes.
    GridCell placeRow(int k, const MonitorRow& row);
    // findFormat: the pair holding this address, in pair order; wantCode gives its display code,
    // otherwise its position 0, 2, 4 ... 22.
    bool findFormat(uint16_t address, bool wantCode, uint16_t* out) const;
    // Value cell of a pair position (0, 2, ... 22).
    static GridCell valueCell(int position);
    // Pair position whose value fills an empty frequency box: 0x7001, else 0x1000, else 1.
    std::optional<int> frequencyPosition() const;
};

// gridCellText's rule: a value text whose third character is "-" (the "-.-" of a missing value)
// counts as empty.
QString cellValueOrEmpty(const QString& text);

// Outcome of loadGridRows for a row count: nullopt when the rows fit, else the message shown.
std::optional<QString> tooManyRowsMessage(int count);

struct OneTimeRead {
    uint16_t addr = 0;
    uint16_t count = 0;
};
// The read queued when a frame is shown, or none for the types that have no monitoring block.
std::optional<OneTimeRead> oneTimeReadFor(const QString& type);

// Default type whose monitoring rows are used when a type has none.
QString defaultGridType(bool english);
