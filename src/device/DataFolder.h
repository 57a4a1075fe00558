#pragma once
// Where the parameter files go: the folder Data/ beside the program, and the proposed names
// carrying the time ("paramet_250122_143005").

#include <QDateTime>
#include <QString>

// programDir + "Data/", created when missing.
QString dataFolder(const QString& programDir);
// prefix + "_yymmdd_hhmmss".
QString proposedFileName(const QString& prefix, const QDateTime& when);
