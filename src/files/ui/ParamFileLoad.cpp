/*
 * Loads a parameter file into batch rows, choosing the loader by the kind its name gives. Failure
 * to load the file returns nothing and sets the error; single bad entries go into problems and the
 * rest is still returned.
 */
#include "ParamFileLoad.h"

#include "ParamTextFile.h"
#include "WorkbookIo.h"

#include <QFileInfo>

std::optional<ParamFileLoad> loadParamFile(WorkbookIo& workbook, const QString& path, Device* dev,
                                           QString* error) {
    // The kind goes by the name, with case; a workbook's own format by its first bytes.
    const ParamFileKind kind = paramFileKind(QFileInfo(path).fileName());
    if (kind == ParamFileKind::Illegal) {
        *error = kIllegalFileText;
        return std::nullopt;
    }
    ParamFileLoad out;
    // Receives the loader's reason, which is put under the path in the error.
    QString why;
    if (kind == ParamFileKind::Text) {
        TextLoad load;
        if (!loadParamTextFile(path, dev, &load, &why)) {
            *error = path + QLatin1Char('\n') + why;
            return std::nullopt;
        }
        out.rows = std::move(load.rows);
        out.problems = std::move(load.problems);
        // Set for text files only; the workbook branch leaves it empty.
        out.model = load.modelType;
        return out;
    }
    const std::optional<SheetText> sheet = workbook.readFirstSheet(path, &why);
    if (!sheet) {
        *error = path + QLatin1Char('\n') + why;
        return std::nullopt;
    }
    out.rows = batchRowsFromSheet(*sheet, dev, &out.problems);
    out.workbook = true;
    return out;
}
