// Built when the workbook library is not part of the build: every workbook operation reports
// that it is missing, the text file path works as ever.
#include "WorkbookIo.h"

namespace {

const QString kMissing = QStringLiteral("workbook support is not built into this program");

class MissingWorkbookIo : public WorkbookIo {
public:
    QString exportRows(const QString&, const QString&, int, const std::vector<QStringList>&,
                       const std::function<void(int)>&) override {
        return kMissing;
    }
    std::optional<SheetText> readFirstSheet(const QString&, QString* error) override {
        if (error) *error = kMissing;
        return std::nullopt;
    }
};

} // namespace

std::unique_ptr<WorkbookIo> makeDefaultWorkbookIo() {
    return std::make_unique<MissingWorkbookIo>();
}
