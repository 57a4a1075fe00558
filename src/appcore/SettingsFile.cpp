/*
 * Holds one INI file in memory between open() and close(); changes reach the disk through flush(),
 * which close() and, by way of it, idleTick() use. A failed write is counted and logged, and
 * close() drops the content all the same.
 */
#include "SettingsFile.h"

#include "Bus.h"

#include <QFile>

QString SettingsFile::pathFor(const QString& programDir) {
    return programDir + QStringLiteral("Lst/SysSet.dll");
}

void SettingsFile::setFileName(const QString& fileName) {
    // Closing comes before the new name is set, so that pending changes go to the file they were
    // made for.
    if (m_open) close();
    m_ini.setFileName(fileName);
    m_unreadable = false;
}

void SettingsFile::open() {
    if (m_open) return;
    // A missing file reads as empty; the first write creates it. A file that is there but
    // cannot be read must not be replaced by the few keys written during the run.
    if (!m_ini.load() && !m_ini.loadError().isEmpty()) {
        // The flag outlives close(), so reopening the same unreadable file does not log the
        // failure again.
        if (!m_unreadable)
            logMessage(QStringLiteral("Lst/SysSet.dll: cannot be read (") + m_ini.loadError() +
                           QStringLiteral("); defaults used, the file is not written over"),
                       QStringLiteral("SysSet"), 0, 100);
        m_unreadable = true;
        m_unreadableWhy = m_ini.loadError();
    }
    m_open = true;
}

void SettingsFile::openFromBytes(const QByteArray& bytes) {
    m_ini.loadFromBytes(bytes);
    m_open = true;
}

bool SettingsFile::flush() {
    // Nothing to write counts as success, so an unreadable file makes flush() fail only once a
    // value was changed.
    if (!m_open || !m_ini.isModified()) return true;
    if (!m_unreadable && m_ini.save()) return true;
    ++failedWrites;
    logMessage(
        m_unreadable
            ? QStringLiteral("Lst/SysSet.dll: not saved, the old file is kept: it could not be read (") +
                  m_unreadableWhy + u')'
            : QStringLiteral("Lst/SysSet.dll: not saved, the old file is kept: ") + m_ini.saveError(),
        QStringLiteral("SysSet"), 0, 100);
    return false;
}

bool SettingsFile::close() {
    if (!m_open) return true;
    const bool ok = flush();
    m_ini.clear();
    m_open = false;
    return ok;
}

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
