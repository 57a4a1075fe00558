#pragma once

// Reading worksheet 1 of an Office Open XML workbook into a Sheet: shared strings (rich text
// included), inline strings, numbers shown through their cell's number format, booleans, cells
// and rows without a position.

#include "NumberFormat.h"
#include "Workbook.h"

#include <QByteArray>
#include <QIODevice>

namespace workbook {

// A worksheet's size limits (rows, columns), as spreadsheet programs have them.
inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxCol = 16384;

bool parseSharedStrings(const QByteArray& xml, QStringList* strings, QString* error);
// The number format of every cell format (index = the cells' s attribute).
bool parseCellFormats(const QByteArray& xml, std::vector<NumberFormat>* formats, QString* error);
bool parseSheet(const QByteArray& xml, const QStringList& sharedStrings,
                const std::vector<NumberFormat>& cellFormats, Sheet* sheet, QString* error);

// "C4" → row 4, column 3; false when the text is no cell reference within the sheet's limits.
bool parseCellReference(QStringView ref, int* row, int* col);

std::optional<Sheet> readOoxml(QIODevice* device, QString* error);

} // namespace workbook
