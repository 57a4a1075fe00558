#pragma once

// The text a spreadsheet program shows for a number stored in a cell, for the formats a parameter
// workbook uses: General, fixed decimals ("0", "0.00"), thousands separators ("#,##0.00"),
// percent and text ("@").

#include <QString>

namespace workbook {

struct NumberFormat {
    int decimals = -1;     // digits after the point; -1: as many as the number needs (General)
    bool grouping = false; // "#,##0": thousands separated by ","
    bool percent = false;  // value times 100 followed by "%"
};

// The format of a built-in number-format id (0-4, 9, 10, 49, others fall back to General).
NumberFormat builtinNumberFormat(int numFmtId);
// The format of a custom format code; codes other than the plain number kind read as General.
NumberFormat parseFormatCode(const QString& code);
// The number text `raw` (as stored in the cell, e.g. "50", "1.5E-3") as the format shows it.
// Text that is not a number comes back unchanged.
QString formatNumber(const QString& raw, const NumberFormat& format);

} // namespace workbook
