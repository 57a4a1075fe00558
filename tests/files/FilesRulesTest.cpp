// The readout's marks, read choice and reply walk; the batch window's rows, passes and reply
// checks; the workbook's row mapping both ways.

#include "BatchRows.h"
#include "Bus.h"
#include "Device.h"
#include "Language.h"
#include "ReadoutRows.h"

#include <gtest/gtest.h>

namespace {

// Fills the four columns that the mark and colour rules are tested with; the others stay empty.
ReadoutRow row(const QString& value, const QString& def, const QString& kind, const QString& mark = {}) {
    ReadoutRow r;
    r[rcol::Value] = value;
    r[rcol::Default] = def;
    r[rcol::Kind] = kind;
    r[rcol::Mark] = mark;
    return r;
}

struct MarkCase {
    const char* kind;
    bool modified;
    MarkBoxes boxes;
    const char* mark;
};

// The first box limits the export to modified rows; the second governs study parameters and the
// fourth model-dependent ones. A row gets "√" when its kind's box is checked and it is either
// modified or the first box is unchecked. Kinds are recognised in both languages.
TEST(ReadoutRules, MarkFollowsTheBoxesOfTheRowsKind) {
    const MarkBoxes all{true, true, true, true};
    const MarkBoxes notOnlyModified{false, true, true, true};
    const MarkBoxes noStudy{true, false, true, true};
    const MarkBoxes noModel{false, true, true, false};
    const MarkCase cases[] = {
        {"", true, all, "√"},
        {"", false, all, "×"},
        {"", false, notOnlyModified, "√"},
        {"study param", true, all, "√"},
        {"学习参数", true, noStudy, "×"}, // the governing box unchecked: never exported
        {"study param", false, noStudy, "×"},
        {"study param", false, notOnlyModified, "√"},
        {"机型确定", true, noModel, "×"},
        {"factory corrected", false, all, "×"},
        {"monitor paramet", true, all, "keep"}, // other kinds keep their mark
    };
    for (const MarkCase& c : cases) {
        // Value and default differ only for a modified case, "2" against "1". The starting mark
        // "keep" is neither result, so it shows whether markFor changed the mark or left it.
        const ReadoutRow r = row(c.modified ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("1"),
                                 QString::fromUtf8(c.kind), QStringLiteral("keep"));
        EXPECT_EQ(markFor(r, c.boxes), QString::fromUtf8(c.mark)) << c.kind << " modified " << c.modified;
    }
}

TEST(ReadoutRules, RedOnlyForReadModifiedNumericDefaults) {
    // Text counts as modified when it differs from the default, has been read, and the default is
    // numeric; a hex-shown value with its "H." passes as numeric.
    EXPECT_TRUE(shownModified(row(QStringLiteral("2.00"), QStringLiteral("1.00"), {})));
    EXPECT_FALSE(shownModified(row(QStringLiteral("1.00"), QStringLiteral("1.00"), {})));
    EXPECT_FALSE(shownModified(row(kNotRead, QStringLiteral("1.00"), {})));
    EXPECT_TRUE(shownModified(row(QStringLiteral("H.0002"), QStringLiteral("H.0001"), {}))); // "H" is fine,
    EXPECT_FALSE(shownModified(row(QStringLiteral("x"), QStringLiteral("Hz"), {})));         // "z" is not
    EXPECT_EQ(toggledMark(QStringLiteral("√")), QStringLiteral("×"));
    // A row without a mark toggles to "√", so the first toggle selects it.
    EXPECT_EQ(toggledMark(QString()), QStringLiteral("√"));
    EXPECT_TRUE(handValueAccepted(QStringLiteral("-12.5")));
    // Sign and decimal point are accepted in a hand-entered value, but exponent notation is not,
    // nor is an empty text.
    EXPECT_FALSE(handValueAccepted(QStringLiteral("1e3")));
    EXPECT_FALSE(handValueAccepted(QString()));
}

class DeviceRules : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        dev.setStation(1);
    }
    // The default raw value kNoValue makes a record that has not been read. Tests that need a read
    // value pass one.
    RegisterValue& add(uint16_t a, uint16_t pro = 0, uint8_t code = 0, uint16_t raw = kNoValue) {
        RegisterValue r;
        r.address = a;
        r.writeProperty = pro;
        r.formatCode = code;
        r.raw = raw;
        r.functionNumber = QStringLiteral("F%1").arg(a);
        r.name = QStringLiteral("P%1").arg(a);
        dev.values.push_back(r);
        // Sorting may move the records, so the new one is looked up again by address. The
        // reference returned holds only until the next add.
        dev.sortValues();
        return dev.values[dev.indexOfAddress(a)];
    }
    Device dev;
};

TEST_F(DeviceRules, FillTakesWritableRowsAndCountsKinds) {
    // Raw 150 with two decimals is shown as 1.50 and the default 100 as 1.00, so this row is read
    // and modified and gets the export mark.
    add(1, 0, 2, 150).defaultRaw = 100; // read, modified
    add(2, 3);                          // factory corrected, not read
    add(3, 5);                          // study
    add(4, 9);                          // model dependent
    add(5, 32);                         // monitor: not shown
    add(6, 0).functionNumber.clear();   // no function number: not shown
    // The kind and access texts checked below are the English ones, so the language must be set
    // before the rows are filled.
    applyLanguage(true);
    const ReadoutFill fill = readoutRows(dev, MarkBoxes{});
    // Six records give four rows: the monitor value and the one without a function number are left
    // out, and the counts cover the rows that remain.
    ASSERT_EQ(fill.rows.size(), 4U);
    EXPECT_EQ(fill.read, 1);
    EXPECT_EQ(fill.factory, 1);
    EXPECT_EQ(fill.study, 1);
    EXPECT_EQ(fill.model, 1);
    EXPECT_EQ(fill.rows[0][rcol::Value], QStringLiteral("1.50"));
    EXPECT_EQ(fill.rows[0][rcol::Default], QStringLiteral("1.00"));
    EXPECT_EQ(fill.rows[0][rcol::Mark], kMarkOut);
    EXPECT_EQ(fill.rows[1][rcol::Value], kNotRead);
    EXPECT_TRUE(fill.rows[1][rcol::Mark].isEmpty()); // not read: no mark
    EXPECT_EQ(fill.rows[1][rcol::Kind], QStringLiteral("factory corrected"));
    EXPECT_EQ(fill.rows[1][rcol::Access], QStringLiteral("stopWrite"));
}

TEST_F(DeviceRules, NextReadIsTheNeverReadThenTheOldestAndWaitsTenSeconds) {
    add(10).stamp = 50;
    add(11).stamp = 40;
    add(20).stamp = 40;
    // Stamp 0 would win as never read if monitor values took part. The expected index 1 shows that
    // this record is passed over.
    add(30, 32).stamp = 0;                                // monitor values are not read here
    EXPECT_EQ(nextReadIndex(dev), 1);                     // oldest, the earliest among equals
    // The last argument is the current time: 49 - 40 = 9 seconds is too soon, 50 - 40 = 10 is due.
    // The request then has a count of 1, because address 12 does not exist yet.
    EXPECT_EQ(readoutRequest(dev, 12, 49), std::nullopt); // 9 seconds old
    EXPECT_EQ(readoutRequest(dev, 12, 50), (ReadoutRequest{11, 1}));
    // Sorted in between 11 and 20, the new record takes index 2.
    add(12).stamp = 0;
    EXPECT_EQ(nextReadIndex(dev), 2); // never read wins
    // The ten seconds also apply to a stamp of 0: at time 9 nothing is asked for, at 10 the read
    // starts at address 12.
    EXPECT_EQ(readoutRequest(dev, 12, 9), std::nullopt);
    EXPECT_EQ(readoutRequest(dev, 12, 10), (ReadoutRequest{12, 1}));
    EXPECT_EQ(readoutRequest(dev, 12, 3), std::nullopt);
    Device empty;
    EXPECT_EQ(nextReadIndex(empty), -1);
}

TEST_F(DeviceRules, ReplyWalkStopsAtTheFirstUnreadValue) {
    add(1, 0, 0, 5);
    add(2, 0, 0, 6);
    add(3, 0, 0);
    add(4, 0, 0, 8);
    applyLanguage(true);
    // The rows are filled from dev and then set back to not read, so a value seen later must have
    // come from the reply walk.
    std::vector<ReadoutRow> rows = readoutRows(dev, MarkBoxes{}).rows;
    for (ReadoutRow& r : rows)
        r[rcol::Value] = kNotRead;
    // Address 3 has no raw value, so the walk from address 1 ends there. Row 3 stays unread
    // although the drive's record for address 4 holds 8. The result lists the indexes of the
    // changed rows.
    EXPECT_EQ(applyReadoutReply(dev, rows, 1, 4, MarkBoxes{}), (std::vector<int>{0, 1}));
    EXPECT_EQ(rows[1][rcol::Value], QStringLiteral("6"));
    EXPECT_EQ(rows[3][rcol::Value], kNotRead);
    EXPECT_TRUE(applyReadoutReply(dev, rows, 99, 4, MarkBoxes{}).empty());
    // Counter: above the row count it becomes the total; equal stays (one above the total).
    EXPECT_EQ(readCounterAfter(3, 3, 5), 4);
    EXPECT_EQ(readCounterAfter(3, 2, 5), 5);
    EXPECT_EQ(readCounterAfter(2, 2, 5), 4);
}

TEST(WorkbookMapping, ColumnMaskAndFirstRow) {
    // Each cell holds its own column number, so the texts in the output show which column they
    // came from. The mark is set afterwards because it decides whether the row is written.
    ReadoutRow r;
    for (int c = 0; c < rcol::Count; ++c)
        r[size_t(c)] = QString::number(c);
    r[rcol::Mark] = kMarkOut;
    ReadoutRow skipped = r;
    skipped[rcol::Mark] = kMarkNot;
    const std::vector<ReadoutRow> rows = {r, skipped};
    // 3582 has bits 1 to 8, 10 and 11 set, which gives ten cells. The second row is marked as not
    // exported and is left out.
    const auto cells = workbookCells(rows, 3582);
    ASSERT_EQ(cells.size(), 1U);
    // A function number, B name, C value, D default, E unit, F max, G min, H access, I mark, J address.
    EXPECT_EQ(cells[0], QStringList({"1", "2", "3", "4", "5", "6", "7", "8", QString::fromUtf8("√"), "11"}));
    // The upper 16 bits hold the first sheet row. Here they are 0, which gives row 4; with 6 in
    // them, as below, it is row 6.
    EXPECT_EQ(firstSheetRow(3582), 4);
    // A column mask of 0 or 1 in the lower half means no choice of columns, so all 13 are written,
    // up to index 12.
    for (uint32_t mask : {0U, 1U}) {
        const auto all = workbookCells(rows, (6U << 16) | mask);
        ASSERT_EQ(all[0].size(), 13);
        EXPECT_EQ(all[0][12], QStringLiteral("12"));
        EXPECT_EQ(firstSheetRow((6U << 16) | mask), 6);
    }
}

TEST(WorkbookMapping, NamesThatCannotBeKeys) {
    std::vector<ReadoutRow> rows(3);
    for (ReadoutRow& r : rows) {
        r[rcol::Name] = QStringLiteral("ok");
        r[rcol::Mark] = kMarkOut;
    }
    // The result is a position counted from 1, with 0 for no bad name. A line break inside a name
    // or a leading space makes it bad, and the earliest such row is reported.
    EXPECT_EQ(firstBadName(rows), 0);
    rows[1][rcol::Name] = QStringLiteral("a\r\nb");
    EXPECT_EQ(firstBadName(rows), 2);
    rows[0][rcol::Name] = QStringLiteral(" a");
    EXPECT_EQ(firstBadName(rows), 1);
    rows[0][rcol::Mark] = kMarkNot; // unmarked rows are not exported
    EXPECT_EQ(firstBadName(rows), 2);
}

TEST_F(DeviceRules, SheetRowsFromRowFourToTheLastUsedRow) {
    add(2, 0, 2);
    add(0x30, 0, 51);
    SheetText sheet;
    // usedRows is the number of the last used row, so the name placed in row 8 below must not
    // become a parameter.
    sheet.usedRows = 7; // rows 1..7: three header rows, four parameters
    // Sheet rows and columns count from 1. The texts go into columns A onwards and the address, in
    // decimal, into column J, which is 10.
    auto put = [&](int r, const QStringList& abcd, const QString& j) {
        for (int c = 0; c < abcd.size(); ++c)
            sheet.cells[{r, c + 1}] = abcd[c];
        sheet.cells[{r, 10}] = j;
    };
    add(256);
    add(257);
    // With two decimals on the drive, "45" means 45.00 and becomes 4500. The missing zeros must
    // not turn it into 45.
    put(4, {"F2", "Accel", "45", "10.00"}, "2"); // a spreadsheet stored 45.00 as a number
    // Address 48 is 0x30, whose format code 51 is 32-bit with one decimal, so 1.5 becomes 15.
    // Value and default are alike, which sets the skip state.
    put(5, {"F48", "Wide", "1.5", "1.5"}, "48");
    put(6, {"F256", "Plain", "7", "1"}, "256");
    put(7, {"F257", "Last", "8", "1"}, "257");
    sheet.cells[{8, 2}] = QStringLiteral("beyond the used range");
    const auto rows = batchRowsFromSheet(sheet, &dev);
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].fileValue, 4500); // decimals from the device record, never scaled again
    EXPECT_EQ(rows[0].cells[bcol::Command], QStringLiteral("06"));
    EXPECT_EQ(rows[1].cells[bcol::Command], QStringLiteral("10")); // 32-bit: function 16
    EXPECT_EQ(rows[1].fileValue, 15);
    EXPECT_EQ(rows[1].cells[bcol::State], kStateSkip); // the file value is the default
    EXPECT_TRUE(rows[0].cells[bcol::State].isEmpty());
    EXPECT_EQ(rows[3].cells[bcol::Name], QStringLiteral("Last"));
    // An empty name ends the list: the rows at 6 and 7 still have names but are no longer reached.
    sheet.cells.erase({5, 2}); // stops at the first empty name
    EXPECT_EQ(batchRowsFromSheet(sheet, &dev).size(), 1U);
}

// A workbook names no model: a row that does not fit this drive's own record is reported and
// never written, rather than written scaled by another model's decimals.
TEST_F(DeviceRules, WorkbookRowsThatDoNotFitTheDriveAreRefused) {
    applyLanguage(true); // the messages in English
    add(2, 0, 2);        // two decimals
    add(3, 0, 0);        // none
    add(4, 0, 51);       // 32-bit, one decimal
    struct Case {
        const char* function;
        const char* value;
        const char* address;
        // -1 can mark a refusal because negative 32-bit values are kept as unsigned numbers: -1.5
        // becomes -15, stored as 4294967281.
        int64_t fileValue; // -1: refused
        const char* why;
    } cases[] = {
        {"F2", "45.00", "2", 4500, ""},
        {"F2", "45", "2", 4500, ""},               // fewer decimals: the number as shown
        {"F2", "45.5", "2", 4550, ""},             // fewer decimals: the number as shown
        {"F3", "45.00", "3", -1, "more decimals"}, // from a model that shows 45.00 here
        {"F2", "45.678", "2", -1, "more decimals"},
        {"P0.08", "45.00", "2", -1, "is F2 on this drive"},
        {"", "7", "3", 7, ""}, // no function number in the file: the address decides
        {"F9", "7", "9", -1, "no parameter"},
        {"F4", "-1.5", "4", int64_t(uint32_t(-15)), ""},
    };
    for (const Case& c : cases) {
        SheetText sheet;
        // The last used row is also the first data row, so each case is a sheet with exactly one
        // parameter.
        sheet.usedRows = 4;
        sheet.cells[{4, 1}] = QString::fromUtf8(c.function);
        sheet.cells[{4, 2}] = QStringLiteral("Name");
        sheet.cells[{4, 3}] = QString::fromUtf8(c.value);
        sheet.cells[{4, 10}] = QString::fromUtf8(c.address);
        QStringList problems;
        const auto rows = batchRowsFromSheet(sheet, &dev, &problems);
        // A refused row is still returned, so it can be shown with its problem; isWritable is what
        // keeps it out of a write.
        ASSERT_EQ(rows.size(), 1U) << c.value;
        EXPECT_EQ(rows[0].fileValue, c.fileValue) << c.function << " " << c.value;
        EXPECT_EQ(isWritable(rows[0]), c.fileValue >= 0) << c.value;
        if (c.fileValue >= 0) {
            EXPECT_TRUE(problems.isEmpty()) << problems.join('|').toStdString();
        } else {
            ASSERT_EQ(problems.size(), 1) << c.value;
            EXPECT_TRUE(problems[0].contains(QString::fromUtf8(c.why))) << problems[0].toStdString();
            EXPECT_TRUE(problems[0].startsWith(QStringLiteral("Row 4 (Name)"))) << problems[0].toStdString();
        }
    }
}

TEST(BatchFiles, KindByNameWithCase) {
    // The match is case-sensitive, so "a.TXT" is refused. A name with ".txt" in the middle counts
    // as text even though ".bin" at the end would make it a workbook.
    const std::pair<const char*, ParamFileKind> cases[] = {
        {"a.txt", ParamFileKind::Text},     {"a.TXT", ParamFileKind::Illegal},
        {"a.txt.bin", ParamFileKind::Text}, {"a.xlsx", ParamFileKind::Workbook},
        {"a.xls", ParamFileKind::Workbook}, {"a.bin", ParamFileKind::Workbook},
        {"a.csv", ParamFileKind::Illegal},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(paramFileKind(QString::fromUtf8(name)), kind) << name;
}

class BatchRules : public DeviceRules {
protected:
    // The value and state cells are left empty and driveValue unset, as for a row not yet compared
    // with the drive. Tests set these where needed.
    BatchRow batchRow(uint16_t addr, const char* command, int64_t value) {
        BatchRow r;
        r.cells[bcol::Name] = QStringLiteral("P%1").arg(addr);
        r.cells[bcol::Address] = QString::number(addr);
        r.cells[bcol::Command] = QString::fromLatin1(command);
        r.cells[bcol::WriteValue] = QString::number(value);
        r.fileValue = value;
        return r;
    }
};

TEST_F(BatchRules, CountChangesComparesRegisterValues) {
    std::vector<BatchRow> rows = {batchRow(1, "06", 5), batchRow(2, "06", 6), batchRow(3, "06", -1)};
    rows[0].driveValue = 5;
    rows[1].driveValue = 7;
    // Row 0 is equal and row 2 has no value to write, which leaves row 1 with 6 against 7.
    EXPECT_EQ(countChanges(rows), 1); // -1 is never written
    rows[1].driveValue = 6;
    EXPECT_EQ(countChanges(rows), 0);
    rows[2].cells[bcol::Address].clear();
    // -1 means that no count can be given: one row without an address is enough, and so is an
    // empty list. A caller must tell it from 0, which means nothing to change.
    EXPECT_EQ(countChanges(rows), -1);
    EXPECT_EQ(countChanges({}), -1);
}

TEST_F(BatchRules, ReadPassReadsRunsAndSkipsRowsWithValues) {
    for (uint16_t a : {1, 2, 3, 10})
        add(a);
    std::vector<BatchRow> rows = {batchRow(1, "06", 1), batchRow(2, "06", 1), batchRow(3, "06", 1),
                                  batchRow(10, "06", 1)};
    rows[0].cells[bcol::Value] = QStringLiteral("1");
    BatchPass pass;
    pass.start(BatchPass::Kind::Read);
    // Row 0 already has a value and is skipped. Addresses 2 and 3 follow each other and make one
    // read of two registers; 10 is not adjacent and needs its own.
    const PassStep first = pass.step(rows, dev, 12);
    EXPECT_EQ(first.kind, PassStep::Read);
    EXPECT_EQ(first.row, 1);
    EXPECT_EQ(first.address, 2);
    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(rows[1].cells[bcol::State], kStateRead);
    // The pass moves on by one row, not by the two registers it asked for. Row 2 is still empty
    // because no reply was applied in between, so it starts the next read.
    EXPECT_EQ(pass.step(rows, dev, 12).row, 2); // not answered yet: read again
    EXPECT_EQ(pass.step(rows, dev, 12).address, 10);
    EXPECT_EQ(pass.step(rows, dev, 12).kind, PassStep::Done);
    EXPECT_FALSE(pass.running());
}

TEST_F(BatchRules, WritePassWritesWhatDiffersWithTheRightFunction) {
    add(1);
    add(2);
    add(0x30, 0, 51);
    add(0x31);
    add(0x40);
    std::vector<BatchRow> rows = {batchRow(1, "06", 5), batchRow(2, "06", 0x12345),
                                  batchRow(0x30, "10", 0xF4240), batchRow(0x40, "06", 9)};
    rows[0].driveValue = 5;
    rows[3].driveValue = 8;
    BatchPass pass;
    pass.start(BatchPass::Kind::Write);
    // Row 0 is equal to the drive and is passed over. Row 1 has 0x12345 for a 16-bit write: it is
    // refused and marked as failed, yet the pass goes on with the rows after it.
    PassStep s = pass.step(rows, dev, 12);
    EXPECT_EQ(s.kind, PassStep::Refuse); // does not fit 16 bits
    EXPECT_EQ(rows[1].cells[bcol::State], kStateFail);
    s = pass.step(rows, dev, 12);
    EXPECT_EQ(s.kind, PassStep::Write);
    // Command "10" is hex for function 16. This row has no drive value to compare with, and it is
    // written all the same.
    EXPECT_EQ(s.function, 16);
    EXPECT_EQ(s.value, 0xF4240U);
    // The drive holds 8 and the file 9, so this row is written too, with function 6 for a single
    // register.
    s = pass.step(rows, dev, 12);
    EXPECT_EQ(s.function, 6);
    EXPECT_EQ(s.address, 0x40);
    EXPECT_EQ(rows[3].cells[bcol::State], kStateWrite);
    EXPECT_EQ(pass.step(rows, dev, 12).kind, PassStep::Done);
}

TEST_F(BatchRules, WriteRepliesAreCheckedByWhatTheyEcho) {
    add(0x30, 0, 51, 0);
    add(0x31, 0, 0, 0);
    std::vector<BatchRow> rows = {batchRow(0x30, "10", 0xF4240), batchRow(0x50, "06", 3)};
    // Function 16 at address 0x0030 with two registers and four data bytes. The low word goes
    // first: 0x4240, then 0x000F, together 0xF4240.
    const std::vector<uint8_t> request16 = {1, 16, 0, 0x30, 0, 2, 4, 0x42, 0x40, 0, 0x0F, 0xAA, 0xBB};
    const std::vector<uint8_t> reply16 = {1, 16, 0, 0x30, 0, 2, 0x41, 0x3C};
    // The reply repeats the address and register count but carries no value, so the drive value of
    // 0xF4240 cannot come from the reply itself.
    EXPECT_EQ(applyBatchReply(rows, dev, 0x30, request16, reply16), (std::vector<int>{0}));
    EXPECT_EQ(rows[0].cells[bcol::State], kStateOk);
    EXPECT_EQ(rows[0].driveValue, 0xF4240);
    std::vector<uint8_t> badEcho = reply16;
    // A register count of 1 instead of 2 no longer matches the request, and the row changes from
    // ok to failed.
    badEcho[5] = 1;
    applyBatchReply(rows, dev, 0x30, request16, badEcho);
    EXPECT_EQ(rows[0].cells[bcol::State], kStateFail);
    // A function 6 reply repeats the whole request, so the same bytes serve as both.
    const std::vector<uint8_t> request6 = {1, 6, 0, 0x50, 0, 3, 0x11, 0x22};
    applyBatchReply(rows, dev, 0x50, request6, request6);
    EXPECT_EQ(rows[1].cells[bcol::State], kStateOver); // an address the drive's list does not know
    // An exception reply sets the top bit of the function: 0x06 becomes 0x86. The state is set
    // beforehand to show that such a reply changes no row.
    const std::vector<uint8_t> exception = {1, 0x86, 2, 0x11, 0x22};
    rows[1].cells[bcol::State] = kStateWrite;
    EXPECT_TRUE(applyBatchReply(rows, dev, 0x50, request6, exception).empty());
    EXPECT_EQ(rows[1].cells[bcol::State], kStateWrite);
}

TEST_F(BatchRules, ReadReplyFillsTheRowsItCoversAndShowsTheFileValue) {
    add(2, 0, 2, 4000).defaultRaw = 1000;
    add(3, 0, 0, 7);
    add(4, 0, 0, 9);
    std::vector<BatchRow> rows = {batchRow(2, "06", 5000), batchRow(3, "06", 7), batchRow(4, "06", 1)};
    const std::vector<uint8_t> request = {1, 3, 0, 2, 0, 2, 0, 0};
    // The data bytes are zeros, yet the rows get 4000 and 7: the values are taken from dev, which
    // must hold the reply's values before this call. Request and reply settle which rows are
    // covered.
    const std::vector<uint8_t> reply = {1, 3, 4, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(applyBatchReply(rows, dev, 2, request, reply), (std::vector<int>{0, 1}));
    // The plain "5000" is rewritten with the two decimals of the drive's record, so both columns
    // can be compared by eye.
    EXPECT_EQ(rows[0].cells[bcol::WriteValue], QStringLiteral("50.00"));
    EXPECT_EQ(rows[0].cells[bcol::Value], QStringLiteral("40.00"));
    EXPECT_EQ(rows[0].cells[bcol::Default], QStringLiteral("10.00"));
    EXPECT_EQ(rows[0].driveValue, 4000);
    EXPECT_EQ(rows[1].driveValue, 7);
    EXPECT_FALSE(rows[2].driveValue.has_value()); // beyond the two registers answered
    // Row 0 differs and row 1 is equal. Row 2 has no drive value yet and counts as a change.
    EXPECT_EQ(countChanges(rows), 2);
}

} // namespace
