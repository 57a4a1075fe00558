// Which folder the program runs in, and the per-user folder an installed program prepares.

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        writeFile(shipped() + "/Lst/SysSet.dll", "[SYS]\r\nLanguage=0\r\n");
        writeFile(shipped() + "/Lst/InverterD.jpg", "db");
        QDir().mkpath(exe());
    }
    QString shipped() const { return root.filePath("prefix/share/drivedesk"); }
    QString exe() const { return root.filePath("prefix/bin"); }
    QString user() const { return root.filePath("home/.local/share/DriveDesk"); }
    QTemporaryDir root;
};

TEST_F(ProgramFolderTest, ChoiceOrder) {
    EXPECT_EQ(shippedDataDir(exe()), QDir::cleanPath(shipped()));

    // --dir wins and prepares nothing.
    const auto explicitDir = chooseProgramFolder(root.filePath("mine"), exe(), shipped(), user());
    EXPECT_EQ(explicitDir.path, root.filePath("mine"));
    EXPECT_FALSE(QFileInfo::exists(user()));

    // An installed program (no Lst/ beside it) runs in the user's folder.
    const auto installed = chooseProgramFolder({}, exe(), shipped(), user());
    EXPECT_EQ(installed.path, user());
    EXPECT_TRUE(installed.problem.isEmpty()) << installed.problem.toStdString();

    // A build tree or a copied folder keeps running beside its executable.
    QDir().mkpath(exe() + "/Lst");
    EXPECT_EQ(chooseProgramFolder({}, exe(), shipped(), user()).path, exe());
}

TEST_F(ProgramFolderTest, SeedsOnceAndNeverOverwritesTheUsersFiles) {
    const auto first = chooseProgramFolder({}, exe(), shipped(), user());
    EXPECT_EQ(first.copied.size(), 2);
    EXPECT_EQ(readFile(user() + "/Lst/SysSet.dll"), "[SYS]\r\nLanguage=0\r\n");
    EXPECT_TRUE(QFileInfo(user() + "/Lst/SysSet.dll").isWritable());

    // The user changes the settings and loses the database; a newer package ships a new file.
    writeFile(user() + "/Lst/SysSet.dll", "[SYS]\r\nLanguage=1\r\n");
    QFile::remove(user() + "/Lst/InverterD.jpg");
    writeFile(shipped() + "/Lst/OscillRec.dll", "channels");
    // A copy interrupted on an earlier start left a part file behind.
    writeFile(user() + "/Lst/OscillRec.dll.part", "chan");

    const auto second = chooseProgramFolder({}, exe(), shipped(), user());
    EXPECT_TRUE(second.problem.isEmpty()) << second.problem.toStdString();
    EXPECT_EQ(second.copied.size(), 2); // the lost database and the new file, nothing else
    EXPECT_EQ(readFile(user() + "/Lst/SysSet.dll"), "[SYS]\r\nLanguage=1\r\n");
    EXPECT_EQ(readFile(user() + "/Lst/InverterD.jpg"), "db");
    EXPECT_EQ(readFile(user() + "/Lst/OscillRec.dll"), "channels");
    EXPECT_FALSE(QFileInfo::exists(user() + "/Lst/OscillRec.dll.part"));
}

TEST_F(ProgramFolderTest, MissingShippedFilesAreSaid) {
    const auto choice = chooseProgramFolder({}, exe(), root.filePath("nowhere"), user());
    EXPECT_EQ(choice.path, user());
    EXPECT_TRUE(choice.problem.contains("not found")) << choice.problem.toStdString();
    EXPECT_TRUE(choice.copied.isEmpty());
}

TEST_F(ProgramFolderTest, AFolderThatCannotBeMadeSaysWhatStopsIt) {
    writeFile(root.filePath("home/.local/share"), "a file where a folder belongs");
    const auto choice = chooseProgramFolder({}, exe(), shipped(), user());
    EXPECT_TRUE(choice.problem.contains(root.filePath("home/.local/share") + " is a file"))
        << choice.problem.toStdString();
}

} // namespace
