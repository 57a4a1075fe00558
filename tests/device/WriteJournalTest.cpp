// The write journal on a disk that fills: a line that did not reach the file is said, and a run
// whose journal cannot be written is stopped before its first write.

#include "WriteJournal.h"
#include "SmallDisk.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

JournalLine sampleLine() {
    JournalLine line;
    line.when = QDateTime(QDate(2026, 12, 18), QTime(8, 0));
    line.station = 3;
    line.deviceName = QStringLiteral("Pump, east");
    line.deviceType = QStringLiteral("TB20");
    line.function = 6;
    line.address = 0xF008;
    line.oldValue = QStringLiteral("50.00");
    line.newValue = QStringLiteral("45.00");
    line.source = QStringLiteral("apply");
    line.answer = QStringLiteral("OK");
    return line;
}

TEST(WriteJournal, AFullDiskIsSaidBeforeTheRunAndAtEachLine) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
    const QString folder = disk.path() + u'/';
    QString why;
    ASSERT_TRUE(writeJournalReady(folder, &why)) << why.toStdString();
    ASSERT_TRUE(appendWriteJournal(folder, sampleLine()));
    QFile written(folder + QStringLiteral("changes.csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    EXPECT_TRUE(content.startsWith("\xEF\xBB\xBFtime,station"));
    EXPECT_TRUE(content.endsWith("3,\"Pump, east\",TB20,6,61448,50.00,45.00,apply,OK\r\n"))
        << content.constData();

    disk.fill();
    EXPECT_FALSE(writeJournalReady(folder, &why));
    EXPECT_FALSE(why.isEmpty());
    // Lines go on into the block the file already has; every line said written is in the file,
    // and the first that finds no room is said.
    int said = 1;
    bool refused = false;
    for (int i = 0; i < 200 && !refused; ++i) {
        if (appendWriteJournal(folder, sampleLine()))
            ++said;
        else
            refused = true;
    }
    EXPECT_TRUE(refused);
    written.seek(0);
    EXPECT_GE(written.readAll().count("apply,OK\r\n"), said);
}

} // namespace
