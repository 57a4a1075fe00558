// The one save path and the one reader rule, against a really full disk (a small tmpfs, when
// the test may mount one), FIFOs, folders, sparse giants and temporary files of killed saves.

#include "SafeFile.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writePlain(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
        target = disk.filePath(QStringLiteral("SysSet.dll"));
        writePlain(target, QByteArray("[SYS]\nEnglish=1\n"));
        disk.fill();
    }
    QStringList leftovers() const { return disk.leftovers({QStringLiteral("SysSet.dll")}); }
    SmallDisk disk;
    QString target;
};

TEST_F(FullDisk, ASaveThatDoesNotFitKeepsTheOldFileAndSaysWhy) {
    // Small enough to sit in the write buffer: the disk is found full only at the final flush.
    for (const int size : {200, 20000}) {
        QString error;
        EXPECT_FALSE(saveFileAtomically(target, QByteArray(size, 'n'), &error)) << size;
        EXPECT_FALSE(error.isEmpty()) << size;
        EXPECT_EQ(fileBytes(target), QByteArray("[SYS]\nEnglish=1\n")) << size;
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
    // The same through a device, as the zip and PDF writers use it.
    AtomicFile f(target);
    ASSERT_TRUE(f.open());
    f.device()->write(QByteArray(300, 'z'));
    EXPECT_FALSE(f.commit());
    EXPECT_FALSE(f.error().isEmpty());
    EXPECT_EQ(fileBytes(target), QByteArray("[SYS]\nEnglish=1\n"));

    // An appended journal line that does not reach the disk is said.
    QFile journal(disk.filePath(QStringLiteral("filler")));
    ASSERT_TRUE(journal.open(QIODevice::Append));
    journal.write("one more line\n");
    QString why;
    EXPECT_FALSE(syncToDisk(journal, &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(FullDisk, ASaveThatFitsReplacesTheFileWhole) {
    disk.free();
    QString error;
    ASSERT_TRUE(saveFileAtomically(target, QByteArray("[SYS]\nEnglish=0\n"), &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(target), QByteArray("[SYS]\nEnglish=0\n"));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST(ReadBounded, OnlyRegularFilesWithinTheLimitAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("small"));
    writePlain(small, QByteArray("abc"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = dir.filePath(QStringLiteral("sparse"));
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(40) * 1024 * 1024 * 1024)); // 40 GB, no blocks
    }
    const struct {
        QString path;
        qint64 limit;
        std::optional<ReadFailure::Kind> failure;
    } cases[] = {
        {small, 3, std::nullopt},
        {small, 2, ReadFailure::Kind::TooLarge},
        {sparse, readlimit::kSettings, ReadFailure::Kind::TooLarge},
        {fifo, readlimit::kSettings, ReadFailure::Kind::NotRegular}, // never blocks
        {dir.path(), readlimit::kSettings, ReadFailure::Kind::NotRegular},
        {QStringLiteral("/dev/zero"), readlimit::kSettings, ReadFailure::Kind::NotRegular},
        {dir.filePath(QStringLiteral("none")), readlimit::kSettings, ReadFailure::Kind::Missing},
    };
    for (const auto& c : cases) {
        ReadFailure failure;
        const auto bytes = readBounded(c.path, c.limit, &failure);
        EXPECT_EQ(checkReadable(c.path, c.limit), !c.failure) << c.path.toStdString();
        if (!c.failure) {
            ASSERT_TRUE(bytes) << c.path.toStdString();
            EXPECT_EQ(*bytes, QByteArray("abc"));
            continue;
        }
        EXPECT_FALSE(bytes) << c.path.toStdString();
        EXPECT_EQ(failure.kind, *c.failure) << c.path.toStdString();
        EXPECT_FALSE(failure.text.isEmpty());
    }
}

TEST(StaleTemporaries, OnlyOldTemporariesOfOurFilesGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const struct {
        const char* name;
        bool aged;
        bool removed;
    } cases[] = {
        {"SysSet.dll.aB3dE9", true, true},   // a killed save of the settings
        {"SysSet.dll.aB3dE9", false, false}, // a save running now (written again below)
        {"SysSet.dll", true, false},         // the file itself
        {"notes.doc.aB3dE9", true, false},   // not one of ours
        {"SysSet.dll.aB3dE", true, false},   // not QSaveFile's pattern
    };
    for (const auto& c : cases) {
        if (!c.aged) continue;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writePlain(path, "x");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QStringList removed = removeStaleTemporaries(dir.path(), {QStringLiteral("*.dll")});
    EXPECT_EQ(removed, QStringList{QStringLiteral("SysSet.dll.aB3dE9")});
    writePlain(dir.filePath(QStringLiteral("SysSet.dll.aB3dE9")), "fresh");
    EXPECT_TRUE(removeStaleTemporaries(dir.path(), {QStringLiteral("*.dll")}).isEmpty());
}

TEST(ShownFileName, ControlCharactersAreEscaped) {
    EXPECT_EQ(shownFileName(QStringLiteral("a\x1b[31mb\nc.txt")), QStringLiteral("a\\x1b[31mb\\x0ac.txt"));
    EXPECT_EQ(shownFileName(QStringLiteral("参数.txt")), QStringLiteral("参数.txt"));
}

} // namespace
