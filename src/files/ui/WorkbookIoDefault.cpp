/*
 * Forwards workbook exports and reads to the workbook library and converts its sheet type into the
 * SheetText the windows use.
 */
#include "Workbook.h"
#include "WorkbookIo.h"

namespace {

class LibraryWorkbookIo : public WorkbookIo {
public:
    QString exportRows(const QString& templatePath, const QString& outPath, int firstRow,
                       const std::vector<QStringList>& cells,
                       const std::function<void(int)>& progress) override {
        return workbook::exportRows(templatePath, outPath, firstRow, cells, progress);
    }
    std::optional<SheetText> readFirstSheet(const QString& path, QString* error) override {
        const std::optional<workbook::Sheet> sheet = workbook::readFirstSheet(path, error);
        // The library has been given the error pointer, so there is nothing to add here.
        if (!sheet) return std::nullopt;
        // Copied member by member because the two types are unrelated; a member added to both
        // needs a line here.
        SheetText out;
        out.usedRows = sheet->usedRows;
        out.firstUsedRow = sheet->firstUsedRow;
        out.cells = sheet->cells;
        return out;
    }
};

} // namespace

std::unique_ptr<WorkbookIo> makeDefaultWorkbookIo() {
    return std::make_unique<LibraryWorkbookIo>();
}
