// Batch rows from real workbooks read by the workbook library: the committed legacy .xls
// fixture (numbers stored as numbers, made by xlwt) imports with the parameters' decimals.

#include "BatchRows.h"
#include "Bus.h"
#include "Device.h"
#include "Workbook.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkbookRows, LegacyXlsImportsEveryRowWithTheParametersDecimals) {
    resetMessageLog();
    Device dev;
    for (const auto& [address, code] : {std::pair{1, 2}, {2, 0}, {3, 1}}) {
        RegisterValue r;
        r.address = uint16_t(address);
        r.formatCode = uint8_t(code);
        dev.values.push_back(r);
    }
    QString error;
    const auto sheet = workbook::readFirstSheet(QStringLiteral(DD_WORKBOOK_DATA "/params.xls"), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    SheetText text;
    text.usedRows = sheet->usedRows;
    text.firstUsedRow = sheet->firstUsedRow;
    text.cells = sheet->cells;
    const std::vector<BatchRow> rows = batchRowsFromSheet(text, &dev);
    // Rows 4 to 6: the last used row is a parameter too.
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].cells[bcol::Name], QStringLiteral("Max frequency"));
    EXPECT_EQ(rows[0].fileValue, 5000);
    EXPECT_EQ(rows[0].cells[bcol::State], kStateSkip); // the value is the default
    EXPECT_EQ(rows[1].cells[bcol::Address], QStringLiteral("2"));
    EXPECT_EQ(rows[1].fileValue, 1);
    EXPECT_EQ(rows[2].fileValue, 125); // 12.5 s with one decimal
    EXPECT_TRUE(rows[2].cells[bcol::State].isEmpty());
}

} // namespace
