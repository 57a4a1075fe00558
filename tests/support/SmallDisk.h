#pragma once
// A really full disk for tests of the savers: a 64 KiB tmpfs mounted in a temporary folder (root
// only; elsewhere mounted() is false and the test skips), filled to its last block on request.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class SmallDisk {
public:
    SmallDisk() {
        if (!m_base.isValid()) return;
        m_path = m_base.path() + QStringLiteral("/disk");
        QDir().mkpath(m_path);
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {"-t", "tmpfs", "-o", "size=64k", "tmpfs", m_path}) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }
    // Takes every free block (the file "filler"); free() gives them back.
    void fill() const {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // The last partial block too.
        while (filler.write("x", 1) == 1) {
        }
    }
    void free() const { QFile::remove(filePath(QStringLiteral("filler"))); }
    // Files other than the filler and the given ones: temporaries a save left behind.
    QStringList leftovers(const QStringList& expected) const {
        QStringList names = QDir(m_path).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral("filler"));
        for (const QString& e : expected)
            names.removeAll(e);
        return names;
    }

private:
    QTemporaryDir m_base;
    QString m_path;
    bool m_mounted = false;
};
