#pragma once

// Reading worksheet 1 of a legacy binary workbook (.xls, BIFF in an OLE2 container) with FreeXL.

#include "Workbook.h"

namespace workbook {

std::optional<Sheet> readXls(const QString& path, QString* error);

} // namespace workbook
