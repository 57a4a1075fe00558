#include "LinkWorld.h"

#include <gtest/gtest.h>

namespace {

class MessageLogTest : public ::testing::Test {
protected:
    void SetUp() override { resetLinkWorld(); }
    MessageLog& log() { return linkWorld().mess; }
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            log().AddMess(QString::number(i), "src", 0, 5);
    }
};

TEST_F(MessageLogTest, FullLogIsClearedAndTheMessageDropped) {
    // A repeated message is dropped as well as a new one.
    for (const QString& text : {QStringLiteral("new"), QStringLiteral("3")}) {
        log().ClearMess();
        fill(998);
        log().AddMess("last", "src", 0, 5);
        ASSERT_EQ(log().count(), 999);
        log().AddMess(text, "src", 0, 5);
        EXPECT_EQ(log().count(), 0) << text.toStdString();
        log().AddMess("after", "src", 0, 5);
        EXPECT_EQ(log().count(), 1);
    }
}

TEST_F(MessageLogTest, AddRecordOnFullLogClearsAndReturnsNull) {
    fill(999);
    TMess rec;
    rec.sInfo = "fault";
    rec.bFault = 7;
    rec.bType = 101;
    EXPECT_EQ(log().AddRecord(rec), nullptr);
    EXPECT_EQ(log().count(), 0);
    TMess* stored = log().AddRecord(rec);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->bFault, 7);
    EXPECT_TRUE(stored->dTime.isValid());
}

TEST_F(MessageLogTest, EntryIdentityIsTextSourceAndFaultFlag) {
    log().AddMess("t", "s", 0, 5);
    log().AddMess("t", "s", 1, 5); // other fault flag
    log().AddMess("t", "S", 0, 5); // case-sensitive source
    log().AddMess("T", "s", 0, 5); // case-sensitive text
    log().AddMess("t", "s", 0, 9); // repeat
    log().AddMess("", "s", 0, 5);  // ignored
    ASSERT_EQ(log().count(), 4);
    EXPECT_EQ(log().at(0)->bType, 9);
}

TEST_F(MessageLogTest, RepeatMakesHiddenEntryVisibleAndResetsItsCount) {
    log().AddMess("t", "s", 0, 5);
    TMess* m = log().GetMess(0);
    ASSERT_NE(m, nullptr);
    const QDateTime first = m->dTime;
    m->ISShow = false;
    m->bType = 0;
    log().AddMess("t", "s", 0, 15);
    EXPECT_TRUE(m->ISShow);
    EXPECT_EQ(m->bType, 15);
    EXPECT_EQ(m->dTime, first);
    EXPECT_GE(m->eTime, first);
}

TEST_F(MessageLogTest, GetMessOutOfRange) {
    log().AddMess("t", "s", 0, 5);
    EXPECT_EQ(log().GetMess(1), nullptr);
    EXPECT_EQ(log().GetMess(-1), nullptr);
}

TEST_F(MessageLogTest, RotationCountsDownAndRemovesAtTheVisitAfterZero) {
    log().AddMess("once", "s", 0, 1);
    EXPECT_TRUE(log().NextShowMess());
    EXPECT_EQ(log().at(0)->bType, 0);
    EXPECT_FALSE(log().NextShowMess()); // removed, log empty
    EXPECT_EQ(log().count(), 0);
}

TEST_F(MessageLogTest, RotationVisitsEntriesInTurnAndKeepsPermanentOnes) {
    log().AddMess("a", "s", 0, 100);
    log().AddMess("b", "s", 0, 2);
    std::vector<int> shown; // index shown, or -1 for a step that hid the banner
    for (int i = 0; i < 6; ++i)
        shown.push_back(log().NextShowMess() ? log().MessShowInd : -1);
    // Start after index 0, so "b" comes first; "b" is shown twice, and the step that removes it
    // on its third visit has used up its passes (one per entry left) and hides the banner.
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0, -1, 0}));
    ASSERT_EQ(log().count(), 1);
    EXPECT_EQ(log().at(0)->sInfo, "a");
    EXPECT_EQ(log().at(0)->bType, 100);
}

TEST_F(MessageLogTest, HiddenEntriesAreNeitherShownNorCountedDown) {
    log().AddMess("a", "s", 0, 0);
    log().AddMess("b", "s", 0, 0);
    log().at(0)->ISShow = false;
    log().at(1)->ISShow = false;
    EXPECT_FALSE(log().NextShowMess());
    EXPECT_EQ(log().count(), 2);
}

TEST_F(MessageLogTest, IndexBeyondTheEndRestartsAtTheFirstEntry) {
    fill(3);
    log().MessShowInd = 40;
    ASSERT_TRUE(log().NextShowMess());
    EXPECT_EQ(log().MessShowInd, 0);
}

TEST_F(MessageLogTest, ClearMessReportsWhetherAnythingWasDeleted) {
    EXPECT_FALSE(log().ClearMess());
    fill(2);
    EXPECT_TRUE(log().ClearMess());
    EXPECT_EQ(log().count(), 0);
    EXPECT_FALSE(log().NextShowMess());
}

} // namespace
