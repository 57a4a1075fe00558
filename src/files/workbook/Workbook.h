#pragma once

// The parameter workbook: fills worksheet 1 of an Office Open XML template with text cells and
// reads worksheet 1 of a workbook back, either OOXML or a legacy binary .xls. No widgets.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace workbook {

// Cells are text; rows/cols 1-based. Fills worksheet 1 of the OOXML template at templatePath
// with cells[i][j] at (firstRow + i, 1 + j), saves atomically to outPath.
// progress(sheetRow) is called after each row. Returns an empty string on success, else the error
// text.
QString exportRows(const QString& templatePath, const QString& outPath, int firstRow,
                   const std::vector<QStringList>& cells, const std::function<void(int)>& progress = {});

struct Sheet {
    // Rows in the used range (last row with any cell), counted from firstUsedRow as a spreadsheet
    // program's used range counts them: usedRows = last row - firstUsedRow + 1. For a sheet whose
    // first row holds something (every parameter workbook) that is the last row's number.
    int usedRows = 0;
    int firstUsedRow = 1;
    QString cell(int row, int col) const; // "" when empty; numbers as text as shown
    std::map<std::pair<int, int>, QString> cells;

    // Cells a spreadsheet program stored as numbers (not as text), with their value; their text
    // in `cells` is the number as the cell's format shows it.
    std::map<std::pair<int, int>, double> numbers;
    std::optional<double> number(int row, int col) const;
};

// Reads worksheet 1 of an OOXML workbook or a legacy binary .xls (decided by the first bytes).
// On failure *error (when given) says why and names the file; a file of neither kind gives a
// text beginning "Illegal file!".
std::optional<Sheet> readFirstSheet(const QString& path, QString* error);

// Limits that keep a hostile or damaged file from exhausting memory.
inline constexpr qint64 kMaxXmlBytes = 64LL * 1024 * 1024; // one uncompressed XML part
inline constexpr qint64 kMaxCells = 1'000'000;             // cells of worksheet 1

// The column letters of a 1-based column number: 1 → "A", 27 → "AA".
QString columnName(int col);
// "C4" for row 4, column 3.
QString cellReference(int row, int col);

// readFirstSheet for an OOXML workbook held in memory (fuzzing, tests).
std::optional<Sheet> readFirstSheetFromBytes(const QByteArray& bytes, QString* error);

} // namespace workbook
