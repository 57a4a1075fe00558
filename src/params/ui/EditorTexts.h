#pragma once
// The message of a failed database statement of an editor; a database that could not be opened
// gives no error text of its own, so the file is named instead.

#include "ParamDb.h"

#include <QString>

inline QString databaseProblem(const QString& error) {
    return error.isEmpty()
               ? QStringLiteral("Database ") + paramDbPath() + QStringLiteral(": cannot be opened")
               : error;
}
