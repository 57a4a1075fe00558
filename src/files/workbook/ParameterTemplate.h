#pragma once

// The parameter workbook template shipped as Lst/parametersStyle.bin: an Office Open XML workbook
// whose worksheet 1 has a title row, the column titles in Chinese (row 2) and English (row 3),
// text-formatted data columns from row 4 and frozen header rows.

#include <QString>
#include <QStringList>

namespace workbook {

inline constexpr int kTemplateFirstDataRow = 4;

// Column titles of the default layout (columns A to J).
QStringList templateTitlesChinese();
QStringList templateTitlesEnglish();

// Writes the template to `path` (atomically). Returns an empty string on success, else the error.
QString writeParameterTemplate(const QString& path);

} // namespace workbook
