// Comparing parameter sets: a drive read live, a parameter file, the database defaults; 32-bit
// and hex-shown values, parameters on one side only, read-only values.

#include "Bus.h"
#include "Device.h"
#include "ParamCompare.h"
#include "ParamTextFile.h"
#include "ReadPass.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// A model of five registers: a frequency (two decimals), a 32-bit length (its high word is the
// next record), a hex-shown selection (code 70) and a read-only monitoring value.
class CompareRules : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        // Station 1 is also the first byte of the replies built in driveWith, so the two must
        // change together.
        dev.setStation(1);
        add(0x10, "F0.16", 2, 5000, 0).unit = QStringLiteral("Hz");
        add(0x11, "F0.17", 50, 1000, 0).unit = QStringLiteral("m");
        add(0x12, "F0.18", 20, 0, 0); // the high word of F0.17
        add(0x13, "F0.19", 70, 0x000B, 0);
        add(0x14, "F0.20", 0, 0, kProMonitor);
    }
    // Appends in call order without sorting, so records must be added by rising address. The
    // returned reference points into dev.values and may dangle after the next add; use it at once,
    // as the unit assignments do.
    RegisterValue& add(uint16_t a, const char* function, uint8_t code, uint16_t def, uint16_t pro) {
        RegisterValue r;
        r.address = a;
        r.functionNumber = QString::fromLatin1(function);
        r.name = QStringLiteral("P%1").arg(a);
        r.formatCode = code;
        r.defaultRaw = def;
        r.writeProperty = pro;
        dev.values.push_back(r);
        return dev.values.back();
    }
    // The drive answers one read of its registers from 0x10 with these words.
    ParamSide driveWith(const std::vector<uint16_t>& words) {
        // With no words the side is returned as driveSide made it, which stands for a drive that
        // has not answered. Its values are then shown as "?".
        ParamSide side = driveSide(dev, QStringLiteral("1: A"));
        if (words.empty()) return side;
        // A function 3 reply: station, function, byte count, then the words with the high byte
        // first. Five words give a byte count of 10, and 5000 goes out as 0x13 0x88. Two zero
        // bytes fill the place of the checksum.
        std::vector<uint8_t> reply = {1, 3, uint8_t(2 * words.size())};
        for (const uint16_t w : words)
            reply.insert(reply.end(), {uint8_t(w >> 8), uint8_t(w & 0xFF)});
        reply.insert(reply.end(), {0, 0});
        EXPECT_TRUE(takeReadReply(side, 0x10, int(words.size()), reply));
        return side;
    }
    // The lines go through the same loader as a parameter file, with dev giving the formats. Load
    // problems are dropped here, so a mistyped line shows up as a missing row.
    ParamSide file(const QStringList& lines) {
        return fileSide(loadRecordLines(lines, &dev).rows, QStringLiteral("set.txt"));
    }
    Device dev;
};

// One expected row, with texts as the window shows them. readOnly defaults to false so that only
// the monitoring row has to state it.
struct Expected {
    uint16_t address;
    const char* left;
    const char* right;
    const char* mark;
    Presence presence;
    bool readOnly = false;
};

// The sides are functions, not values, so they are built inside the loop while the case's trace is
// active. A failed expectation in driveWith then names its case.
struct CompareCase {
    const char* what;
    std::function<ParamSide()> left;
    std::function<ParamSide()> right;
    std::vector<Expected> rows;
    bool equal;
};

TEST_F(CompareRules, RowsMarksAndFiltersOfEachKindOfSide) {
    const CompareCase cases[] = {
        {"drive vs defaults: a 32-bit value differs in its high word; the read-only value is the drive's "
         "alone",
         [&] {
             // The low word comes first: 1 * 65536 + 1000 = 66536 against the default 1000. Five
             // registers give four rows, because 0x12 is taken up as the high word of 0x11.
             return driveWith({5000, 1000, 1, 0x000B, 42});
         },
         [&] { return defaultsSide(dev, QStringLiteral("defaults")); },
         {{0x10, "50.00", "50.00", "=", Presence::Both},
          {0x11, "66536", "1000", "≠", Presence::Both},
          {0x13, "H.000B", "H.000B", "=", Presence::Both},
          {0x14, "42", "", "≠", Presence::LeftOnly, true}},
         false},
        {"file vs drive: compared on the file's parameters (the high word of the 32-bit one named again "
         "belongs to it); a hex value read from '.000B'; one only in the file",
         [&] {
             // A command is two hex digits of function, four of address, then the value: 10 0011
             // 000186A0 is function 16, address 0x11, value 100000. Address 0x50 has no record in
             // dev, so its value is shown as a plain 1.
             return file({QStringLiteral("Speed=0600101388"), QStringLiteral("Length=100011000186A0"),
                          QStringLiteral("LengthHigh=0600120001"), QStringLiteral("Select=060013.000B"),
                          QStringLiteral("Extra=0600500001")});
         },
         [&] {
             // 0x86A0 + 1 * 65536 = 100000, equal to the file's single value. The 7 at 0x14 gives
             // no row, since the file does not name that parameter.
             return driveWith({5000, 0x86A0, 0x0001, 0x000C, 7});
         },
         {{0x10, "50.00", "50.00", "=", Presence::Both},
          {0x11, "100000", "100000", "=", Presence::Both},
          {0x13, "H.000B", "H.000C", "≠", Presence::Both},
          {0x50, "1", "", "≠", Presence::LeftOnly}},
         false},
        {"a drive that did not answer is never equal",
         [&] { return file({QStringLiteral("Speed=0600101388")}); },
         [&] { return driveWith({}); },
         {{0x10, "50.00", "?", "?", Presence::Both}},
         false},
        {"file vs defaults, equal",
         [&] { return file({QStringLiteral("Select=060013000B")}); },
         [&] { return defaultsSide(dev, QStringLiteral("defaults")); },
         {{0x13, "H.000B", "H.000B", "=", Presence::Both}},
         true},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CompareRow> rows = compareSides(c.left(), c.right(), dev);
        // Stops the test on a wrong count, because the loop below indexes the expected rows by the
        // same i.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const Expected& e = c.rows[i];
            EXPECT_EQ(rows[i].address, e.address);
            EXPECT_EQ(rows[i].leftText, QString::fromUtf8(e.left));
            EXPECT_EQ(rows[i].rightText, QString::fromUtf8(e.right));
            EXPECT_EQ(markText(rows[i]), QString::fromUtf8(e.mark));
            EXPECT_EQ(rows[i].presence, e.presence);
            EXPECT_EQ(rows[i].readOnly, e.readOnly);
            // Each row is under "all" and exactly one of the narrower filters' groups.
            EXPECT_TRUE(shownUnder(rows[i], CompareFilter::All));
            EXPECT_EQ(shownUnder(rows[i], CompareFilter::ReadOnly), e.readOnly);
            // Read-only rows are kept out of the equal, different and one-side filters, whatever
            // their mark.
            EXPECT_EQ(shownUnder(rows[i], CompareFilter::Equal), !e.readOnly && QLatin1String(e.mark) == "=");
            // The "?" of an unanswered drive counts as different. A writable row on one side only,
            // such as 0x50, has the mark "≠" and so is shown under both Different and OneSide.
            EXPECT_EQ(shownUnder(rows[i], CompareFilter::Different),
                      !e.readOnly && QLatin1String(e.mark) != "=");
            EXPECT_EQ(shownUnder(rows[i], CompareFilter::OneSide),
                      !e.readOnly && e.presence != Presence::Both);
        }
        EXPECT_EQ(summarise(rows).equal(), c.equal);
    }
}

TEST_F(CompareRules, ADriveIsReadInRunsOfTheComparedRegisters) {
    const ParamSide drive = driveSide(dev, QStringLiteral("1: A"));
    const ParamSide set =
        file({QStringLiteral("Length=100011000186A0"), QStringLiteral("Select=060013000B")});
    // Both words of the 32-bit parameter; runs of consecutive registers as the parameter list reads.
    EXPECT_EQ(registersToRead(drive, set), (std::vector<int>{0x11, 0x12, 0x13}));
    // A run is a start address and a count. It follows the drive's consecutive records, so with a
    // limit of 30 it goes on to 0x14, which is not compared. With a limit of 2 the same four
    // registers split into two runs.
    EXPECT_EQ(readPlan(dev, registersToRead(drive, set), 30), (std::vector<ReadRun>{{0x11, 4}}));
    EXPECT_EQ(readPlan(dev, registersToRead(drive, set), 2), (std::vector<ReadRun>{{0x11, 2}, {0x13, 2}}));
    // Against the defaults, every parameter of the list.
    EXPECT_EQ(registersToRead(drive, defaultsSide(dev, {})).size(), 5U);
    // A reply of another length is no answer to the read.
    ParamSide side = drive;
    // This reply carries one word where two were asked for. It must leave side.words empty, so
    // that the side still counts as unanswered instead of half filled.
    const std::vector<uint8_t> short1 = {1, 3, 2, 0x13, 0x88, 0, 0};
    EXPECT_FALSE(takeReadReply(side, 0x10, 2, short1));
    EXPECT_TRUE(side.words.empty());
}

TEST_F(CompareRules, DifferencesBecomeBatchRowsAndAFileThatReadsBackTheSame) {
    const ParamSide left = file({QStringLiteral("Speed=0600101770"), QStringLiteral("Length=100011000186A0"),
                                 QStringLiteral("Select=060013.000C")});
    // The three values differ from their defaults: 6000 against 5000, 100000 against 1000, and
    // 0x000C against 0x000B. So the export below covers the whole left side, and comparing it
    // again finds no one-sided rows.
    const std::vector<CompareRow> rows = compareSides(left, defaultsSide(dev, {}), dev);
    // The batch write's rows: the left value as register value and as shown, 16 for 32 bits.
    const std::vector<BatchRow> batch = batchRowsFromLeft(rows, dev);
    ASSERT_EQ(batch.size(), 3U);
    EXPECT_EQ(batch[0].fileValue, 6000);
    EXPECT_EQ(batch[0].cells[bcol::WriteValue], QStringLiteral("60.00"));
    EXPECT_EQ(batch[1].cells[bcol::Command], QStringLiteral("10"));
    EXPECT_EQ(batch[1].fileValue, 100000);
    EXPECT_EQ(batch[2].cells[bcol::WriteValue], QStringLiteral("H.000C"));
    // Exported and loaded again: the same values.
    QStringList lines;
    for (const TextExportEntry& e : differenceEntries(rows))
        lines << e.name + QLatin1Char('=') + e.command;
    const std::vector<CompareRow> again = compareSides(left, file(lines), dev);
    EXPECT_TRUE(summarise(again).equal()) << lines.join(QLatin1Char(' ')).toStdString();
}

} // namespace
