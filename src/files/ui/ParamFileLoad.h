#pragma once
// A parameter file loaded for a drive, as the batch write and compare windows load it: a text
// file by the text loader, a workbook's first sheet by the workbook's row rules (the kind from
// the name).

#include "BatchRows.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Device;
class WorkbookIo;

struct ParamFileLoad {
    std::vector<BatchRow> rows;
    QStringList problems; // entries not loaded, one message each
    QString model;        // SYS/ModeType of a text file; empty for a workbook
    bool workbook = false;
};

inline const QString kIllegalFileText = QStringLiteral("Illegal file!");

// The file's rows for dev (may be null), or none with *error: kIllegalFileText for a name of no
// parameter file kind, else the path and the reason.
std::optional<ParamFileLoad> loadParamFile(WorkbookIo& workbook, const QString& path, Device* dev,
                                           QString* error);
