/*
 * Keeps the settings ini in memory between open() and close() and writes it back only when it was
 * modified. close() flushes before it clears the values. idleTick() closes the file once its
 * countdown runs out, so a caller has to open() again before it uses the values.
 */
#include "SettingsFile.h"

#include "LinkWorld.h"

QString SettingsFile::pathFor(const QString& programDir) {
    return programDir + QStringLiteral("Lst/SysSet.dll");
}

void SettingsFile::setFileName(const QString& fileName) {
    if (m_open) close();
    m_ini.setFileName(fileName);
}

void SettingsFile::open() {
    if (m_open) return;
    m_ini.load(); // a missing file reads as empty; the first write creates it
    m_open = true;
}

void SettingsFile::openFromBytes(const QByteArray& bytes) {
    m_ini.loadFromBytes(bytes);
    m_open = true;
}

bool SettingsFile::flush() {
    if (!m_open || !m_ini.isModified()) return true;
    if (m_ini.save()) return true;
    ++failedWrites;
    logMessage(QStringLiteral("cannot write ") + m_ini.fileName(), QStringLiteral("SysSet"), 0, 100);
    return false;
}

bool SettingsFile::close() {
    if (!m_open) return true;
    const bool ok = flush();
    m_ini.clear();
    m_open = false;
    return ok;
}

// With idleTicksLeft at 2, two calls count down and the third closes the file; while the file is
// closed the countdown stands still.
QString SettingsFile::idleTick(const QTime& now) {
    if (!m_open) return QString();
    if (idleTicksLeft > 0) {
        --idleTicksLeft;
        return QString();
    }
    close();
    idleTicksLeft = kIdleTicks;
    return QStringLiteral("SysSet file Close ") + now.toString(QStringLiteral("HH:mm:ss"));
}
