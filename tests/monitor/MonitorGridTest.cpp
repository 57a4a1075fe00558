/*
 * Checks how monitor rows are laid out in a grid of two halves and looked up again. placeRow
 * stores the address and code of row k at indexes 2k and 2k + 1 and returns its grid cell;
 * findFormat and frequencyPosition then search those pairs, and valueCell turns a pair's position
 * into the cell for its value.
 */
#include "MonitorGrid.h"

#include <gtest/gtest.h>

namespace {

TEST(MonitorGrid, RowsFillLeftThenRightHalves) {
    MonitorPairs p;
    const struct {
        int k;
        int row, col;
    } cases[] = {{0, 1, 0}, {1, 1, 2}, {2, 2, 0}, {3, 2, 2}, {10, 6, 0}, {11, 6, 2}};
    for (const auto& c : cases) {
        // The grid row is 1 + k / 2 and the column is 0 for even k, 2 for odd k: k = 11 lands in
        // row 6, column 2.
        GridCell cell = p.placeRow(c.k, MonitorRow{"x", static_cast<uint16_t>(0x1000 + c.k), uint8_t(c.k)});
        EXPECT_EQ(cell.row, c.row) << c.k;
        EXPECT_EQ(cell.col, c.col) << c.k;
        const size_t at = 2 * static_cast<size_t>(c.k);
        EXPECT_EQ(p.addressAndCode[at], 0x1000 + c.k);
        EXPECT_EQ(p.addressAndCode[at + 1], c.k);
    }
}

TEST(MonitorGrid, FindDotAndValueCells) {
    MonitorPairs p;
    p.placeRow(0, {"a", 0x7000, 2});
    p.placeRow(5, {"b", 0x7001, 1});
    p.placeRow(7, {"c", 0x7001, 3}); // a duplicate: the first pair wins
    uint16_t v = 0;
    ASSERT_TRUE(p.findFormat(0x7001, true, &v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(p.findFormat(0x7001, false, &v));
    EXPECT_EQ(v, 10);
    EXPECT_FALSE(p.findFormat(0x1234, true, &v));

    // A position is 2k, and the value sits one column right of the cell placeRow gave: 22 is k =
    // 11, so row 6, column 3.
    const struct { int pos, row, col; } cells[] = {{0, 1, 1}, {2, 1, 3}, {4, 2, 1}, {10, 3, 3}, {22, 6, 3}};
    for (const auto& c : cells) {
        GridCell g = MonitorPairs::valueCell(c.pos);
        EXPECT_EQ(g.row, c.row) << c.pos;
        EXPECT_EQ(g.col, c.col) << c.pos;
    }
}

TEST(MonitorGrid, FrequencyBoxSourcePreference) {
    MonitorPairs p; // all pairs at address 0: none of 0x7001, 0x1000, 1
    EXPECT_FALSE(p.frequencyPosition());
    p.placeRow(3, {"", 1, 0});
    EXPECT_EQ(p.frequencyPosition(), 6);
    p.placeRow(4, {"", 0x1000, 0});
    EXPECT_EQ(p.frequencyPosition(), 8);
    // Address 0x7001 wins over 0x1000, and that over 1, although both stand earlier in the pairs.
    p.placeRow(9, {"", 0x7001, 0});
    EXPECT_EQ(p.frequencyPosition(), 18);
}

TEST(MonitorGrid, MissingValueCountsAsEmpty) {
    EXPECT_EQ(cellValueOrEmpty("-.-"), "");
    EXPECT_EQ(cellValueOrEmpty("50.00"), "50.00");
    EXPECT_EQ(cellValueOrEmpty("-5"), "-5");
    // A closing dash marks a missing value, while a leading minus stays a sign.
    EXPECT_EQ(cellValueOrEmpty("10-"), "");
}

TEST(MonitorGrid, RowLimitAndOneTimeRead) {
    EXPECT_FALSE(tooManyRowsMessage(12));
    EXPECT_EQ(tooManyRowsMessage(13).value_or(""), "inf_Grid table record length =13");

    const struct {
        const char* type;
        int addr, count; // count 0: no read
    } reads[] = {{"KR31E", 101, 5},     {"MV5E", 101, 5}, {"MV3", 101, 5}, {"TB20", 0xF002, 12},
                 {"AC60E", 0xF002, 12}, {"WQ20E", 0, 0},  {"WQ80", 0, 0},  {"", 0xF002, 12}};
    for (const auto& r : reads) {
        auto read = oneTimeReadFor(QString::fromLatin1(r.type));
        if (r.count == 0) {
            EXPECT_FALSE(read) << r.type;
        } else {
            ASSERT_TRUE(read) << r.type;
            EXPECT_EQ(read->addr, r.addr) << r.type;
            EXPECT_EQ(read->count, r.count) << r.type;
        }
    }
}

} // namespace
