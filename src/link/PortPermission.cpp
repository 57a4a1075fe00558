#include "PortPermission.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString portPermissionAdvice(const QString& portName) {
#ifdef Q_OS_UNIX
    QString path = portName;
    if (!path.startsWith(u'/')) path.prepend(QStringLiteral("/dev/"));
    const QString target = QFileInfo(path).canonicalFilePath(); // the group of the device, not of a link
    struct stat st {};
    if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &st) != 0) return {};
    // Qt reports a port locked by another program as a permission error too: when this user may
    // open the device, that is what it is, and group advice would mislead.
    if (::access(QFile::encodeName(target).constData(), R_OK | W_OK) == 0)
        return QStringLiteral(
                   "%1 is in use by another program (it holds the port's lock): close that program "
                   "first")
            .arg(path);
    QString group = QString::number(st.st_gid);
    if (const struct group* g = ::getgrgid(st.st_gid); g && g->gr_name)
        group = QString::fromLocal8Bit(g->gr_name);
    return QStringLiteral("%1 belongs to group \"%2\": add your user to it (sudo usermod -aG %2 $USER), "
                          "then log out and in again")
        .arg(path, group);
#else
    Q_UNUSED(portName);
    return {};
#endif
}
