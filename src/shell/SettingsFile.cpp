#include "SettingsFile.h"

#include "LinkWorld.h"

QString TSettingsFile::pathFor(const QString& programDir) {
    return programDir + QStringLiteral("Lst/SysSet.dll");
}

void TSettingsFile::setFileName(const QString& fileName) {
    if (FOpen) close();
    FIni.setFileName(fileName);
}

void TSettingsFile::open() {
    if (FOpen) return;
    FIni.load(); // a missing file reads as empty; the first write creates it
    FOpen = true;
}

void TSettingsFile::openFromBytes(const QByteArray& bytes) {
    FIni.loadFromBytes(bytes);
    FOpen = true;
}

bool TSettingsFile::flush() {
    if (!FOpen || !FIni.isModified()) return true;
    if (FIni.save()) return true;
    ++failedWrites;
    AddMess(QStringLiteral("cannot write ") + FIni.fileName(), QStringLiteral("SysSet"), 0, 100);
    return false;
}

bool TSettingsFile::close() {
    if (!FOpen) return true;
    const bool ok = flush();
    FIni.clear();
    FOpen = false;
    return ok;
}

QString TSettingsFile::idleTick(const QTime& now) {
    if (!FOpen) return QString();
    if (FCloseInitCount > 0) {
        --FCloseInitCount;
        return QString();
    }
    close();
    FCloseInitCount = kIdleTicks;
    return QStringLiteral("SysSet file Close ") + now.toString(QStringLiteral("HH:mm:ss"));
}
