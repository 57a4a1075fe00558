#pragma once
// The parameter workbook as the windows use it: export rows into the template, read worksheet
// 1 back. The default works on the workbook library; tests put a fake in its place.

#include "BatchRows.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WorkbookIo {
public:
    virtual ~WorkbookIo() = default;
    // Fills worksheet 1 of the template from firstRow and saves it as outPath; progress gets
    // each sheet row written. Empty on success, else the error text.
    virtual QString exportRows(const QString& templatePath, const QString& outPath, int firstRow,
                               const std::vector<QStringList>& cells,
                               const std::function<void(int)>& progress) = 0;
    // Worksheet 1 of an OOXML workbook or a legacy .xls, or none with *error.
    virtual std::optional<SheetText> readFirstSheet(const QString& path, QString* error) = 0;
};

std::unique_ptr<WorkbookIo> makeDefaultWorkbookIo();
