#include "Bus.h"

#include <gtest/gtest.h>

namespace {

class MessageLogTest : public ::testing::Test {
protected:
    void SetUp() override { resetMessageLog(); }
    MessageLog& log() { return messageLog(); }
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            log().add(QString::number(i), "src", 0, 5);
    }
};

TEST_F(MessageLogTest, FullLogIsClearedAndTheMessageDropped) {
    // A repeated message is dropped as well as a new one.
    for (const QString& text : {QStringLiteral("new"), QStringLiteral("3")}) {
        log().clear();
        fill(998);
        log().add("last", "src", 0, 5);
        ASSERT_EQ(log().count(), 999);
        log().add(text, "src", 0, 5);
        EXPECT_EQ(log().count(), 0) << text.toStdString();
        log().add("after", "src", 0, 5);
        EXPECT_EQ(log().count(), 1);
    }
}

TEST_F(MessageLogTest, AddRecordOnFullLogClearsAndReturnsNull) {
    fill(999);
    LogEntry rec;
    rec.text = "fault";
    rec.faultCode = 7;
    rec.showCount = 101;
    EXPECT_EQ(log().addEntry(rec), nullptr);
    EXPECT_EQ(log().count(), 0);
    LogEntry* stored = log().addEntry(rec);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->faultCode, 7);
    EXPECT_TRUE(stored->firstTime.isValid());
}

TEST_F(MessageLogTest, EntryIdentityIsTextSourceAndFaultFlag) {
    log().add("t", "s", 0, 5);
    log().add("t", "s", 1, 5); // other fault flag
    log().add("t", "S", 0, 5); // case-sensitive source
    log().add("T", "s", 0, 5); // case-sensitive text
    log().add("t", "s", 0, 9); // repeat
    log().add("", "s", 0, 5);  // ignored
    ASSERT_EQ(log().count(), 4);
    EXPECT_EQ(log().at(0)->showCount, 9);
}

TEST_F(MessageLogTest, RepeatMakesHiddenEntryVisibleAndResetsItsCount) {
    log().add("t", "s", 0, 5);
    LogEntry* m = log().entry(0);
    ASSERT_NE(m, nullptr);
    const QDateTime first = m->firstTime;
    m->inBanner = false;
    m->showCount = 0;
    log().add("t", "s", 0, 15);
    EXPECT_TRUE(m->inBanner);
    EXPECT_EQ(m->showCount, 15);
    EXPECT_EQ(m->firstTime, first);
    EXPECT_GE(m->lastTime, first);
}

TEST_F(MessageLogTest, GetMessOutOfRange) {
    log().add("t", "s", 0, 5);
    EXPECT_EQ(log().entry(1), nullptr);
    EXPECT_EQ(log().entry(-1), nullptr);
}

TEST_F(MessageLogTest, RotationCountsDownAndRemovesAtTheVisitAfterZero) {
    log().add("once", "s", 0, 1);
    EXPECT_TRUE(log().advanceBanner());
    EXPECT_EQ(log().at(0)->showCount, 0);
    EXPECT_FALSE(log().advanceBanner()); // removed, log empty
    EXPECT_EQ(log().count(), 0);
}

TEST_F(MessageLogTest, RotationVisitsEntriesInTurnAndKeepsPermanentOnes) {
    log().add("a", "s", 0, 100);
    log().add("b", "s", 0, 2);
    std::vector<int> shown; // index shown, or -1 for a step that hid the banner
    shown.reserve(6);
    for (int i = 0; i < 6; ++i)
        shown.push_back(log().advanceBanner() ? log().bannerIndex : -1);
    // Start after index 0, so "b" comes first; "b" is shown twice, and the step that removes it
    // on its third visit has used up its passes (one per entry left) and hides the banner.
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0, -1, 0}));
    ASSERT_EQ(log().count(), 1);
    EXPECT_EQ(log().at(0)->text, "a");
    EXPECT_EQ(log().at(0)->showCount, 100);
}

TEST_F(MessageLogTest, HiddenEntriesAreNeitherShownNorCountedDown) {
    log().add("a", "s", 0, 0);
    log().add("b", "s", 0, 0);
    log().at(0)->inBanner = false;
    log().at(1)->inBanner = false;
    EXPECT_FALSE(log().advanceBanner());
    EXPECT_EQ(log().count(), 2);
}

// The banner shows words: raw frames stay in the log only; a cleared condition leaves the
// banner at once and stays in the log.
TEST_F(MessageLogTest, FramesStayOutOfTheBannerAndClearedConditionsLeaveIt) {
    log().add("01 03 00 01 00 01 D5 CA ", "outTimePro", 0, 19);
    log().add("01 83 02 C0 F1 ", "CRCErr", 0, 20);
    EXPECT_FALSE(log().advanceBanner());
    EXPECT_EQ(log().count(), 2);
    log().add("Port /dev/ttyUSB0 lost, reopening every 2 s", "spcomm", 0, 19);
    log().add("Input/output error", "spcomm", 0, 19);
    log().add("Station 3 answers late", "LateStation", 1, 100);
    ASSERT_TRUE(log().advanceBanner());
    log().retire("spcomm");
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(log().advanceBanner());
        EXPECT_EQ(log().at(log().bannerIndex)->source, "LateStation");
    }
    EXPECT_EQ(log().count(), 5);
}

TEST_F(MessageLogTest, IndexBeyondTheEndRestartsAtTheFirstEntry) {
    fill(3);
    log().bannerIndex = 40;
    ASSERT_TRUE(log().advanceBanner());
    EXPECT_EQ(log().bannerIndex, 0);
}

TEST_F(MessageLogTest, ClearMessReportsWhetherAnythingWasDeleted) {
    EXPECT_FALSE(log().clear());
    fill(2);
    EXPECT_TRUE(log().clear());
    EXPECT_EQ(log().count(), 0);
    EXPECT_FALSE(log().advanceBanner());
}

} // namespace
