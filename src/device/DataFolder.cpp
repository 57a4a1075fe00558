/*
 * Prepares the folder and the time-stamped names for parameter files.
 */
#include "DataFolder.h"

#include <QDir>

QString dataFolder(const QString& programDir) {
    QString dir = programDir;
    // An empty programDir gets no slash, which would turn the path into /Data/ at the root.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    dir += QStringLiteral("Data/");
    QDir().mkpath(dir);
    return dir;
}

QString proposedFileName(const QString& prefix, const QDateTime& when) {
    return prefix + when.toString(QStringLiteral("_yyMMdd_hhmmss"));
}
