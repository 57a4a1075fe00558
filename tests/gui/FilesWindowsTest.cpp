// The parameter readout window (from the parameter list's export button) and the batch write
// window (from the tree's import node), in both languages, on a recording port.

#include "BatchWindow.h"
#include "Bus.h"
#include "DevTypes.h"
#include "DeviceList.h"
#include "GuiFixture.h"
#include "IniText.h"
#include "ParamDb.h"
#include "ParamTextFile.h"
#include "ParameterListWindow.h"
#include "PollScheduler.h"
#include "ReadoutWindow.h"
#include "ShellWorld.h"
#include "WindowHost.h"
#include "WorkbookIo.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// What the shared test bodies need per language. settings goes into the [SYS] section before the
// start, listNode and importNode are looked up by exact text in node(), and the other strings are
// the captions expected afterwards.
struct Lang {
    bool english;
    const char* settings;
    const char* listNode;
    const char* importNode;
    const char* valueHeader;
    const char* batchCaption;
    const char* noChanges;
};

// An empty settings string adds no language line, and the Chinese captions are then expected;
// English=1 switches to the second entry. The texts keep their full-width punctuation and the "▼"
// because the tests compare them character by character.
const Lang kLanguages[] = {
    {false, "", "参数列表", "导入参数", "当前值▼", "批量修改变频器参数：", "没有需要修改的参数！"},
    {true, "English=1\n", "Parameter List", "upload Parameters", "Value▼", "device management：",
     "There are no parameters to modify！"},
};

// A queued request cut down to the fields the tests compare. The defaulted equality lets one
// EXPECT_EQ check function, register and value together.
struct Queued {
    uint8_t func;
    uint16_t reg;
    uint16_t value;
    bool operator==(const Queued&) const = default;
};

// The value comes from bytes 4 and 5 of the request, high byte first. For a read (function 3) that
// is the number of registers, for a single write (function 6) the value written: a read of 12
// registers at 0xF008 gives {3, 0xF008, 12}.
std::vector<Queued> queued(const Bus& bus) {
    std::vector<Queued> out;
    for (const auto& rec : bus.queues.oneShot)
        out.push_back(
            {rec.function(), rec.address(), static_cast<uint16_t>((rec.bytes[4] << 8) | rec.bytes[5])});
    return out;
}

// Worksheet rows kept in memory in place of the workbook library.
class MemoryWorkbook : public WorkbookIo {
public:
    // Keeps the exported cells in sheet, so that a later readFirstSheet() returns them. Rows are
    // 1-based: one record with firstRow 4 gives usedRows 4 - 1 + 1 = 4.
    QString exportRows(const QString& templatePath, const QString& outPath, int firstRow,
                       const std::vector<QStringList>& cells,
                       const std::function<void(int)>& progress) override {
        this->templatePath = templatePath;
        this->outPath = outPath;
        sheet = SheetText{};
        sheet.usedRows = firstRow - 1 + int(cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            // Columns are 1-based as well, so the text at index 9 of a record lands in column 10,
            // which is J.
            for (int j = 0; j < cells[i].size(); ++j)
                sheet.cells[{firstRow + int(i), j + 1}] = cells[i][j];
            // The callback gets the sheet row just filled, not the number of records done.
            if (progress) progress(firstRow + int(i));
        }
        return {};
    }
    // The path is ignored: the caller gets whatever the last export stored, and no file has to
    // exist on disk.
    std::optional<SheetText> readFirstSheet(const QString&, QString*) override { return sheet; }
    QString templatePath;
    QString outPath;
    SheetText sheet;
};

// Adds the drive's side to GuiTest. Each TEST_P runs once per entry of kLanguages. The helpers
// build Modbus frames and hand them straight to the window's onReply(), so no reply travels
// through the port and the tests decide when the drive answers.
class FilesWindowsTest : public GuiTest, public ::testing::WithParamInterface<Lang> {
protected:
    // Looks only at the direct children of the first device. Gives null when the tree is empty or
    // no child has exactly this text, for instance when the program runs in the other language.
    QTreeWidgetItem* node(const QString& text) {
        QTreeWidgetItem* dev = window->tree()->topLevelItem(0);
        for (int i = 0; dev && i < dev->childCount(); ++i)
            if (dev->child(i)->text(0) == text) return dev->child(i);
        return nullptr;
    }
    Device* device() { return window->devices()->at(0); }
    // The drive answers a read of values.size() registers at reg.
    template <typename W> void answerRead(W* receiver, uint16_t reg, const std::vector<uint16_t>& values) {
        // For 12 values at 0xF008 from station 1 the request is 01 03 F0 08 00 0C and the reply
        // starts 01 03 18, since 12 registers are 24 bytes. The last two bytes of both frames,
        // where Modbus RTU has its CRC, stay zero. The byte count is a single byte, so at most 127
        // values fit.
        Device* dev = device();
        const uint8_t request[8] = {
            dev->station(), 3, uint8_t(reg >> 8), uint8_t(reg), 0, uint8_t(values.size()), 0, 0};
        std::vector<uint8_t> reply = {dev->station(), 3, uint8_t(2 * values.size())};
        for (uint16_t v : values) {
            reply.push_back(uint8_t(v >> 8));
            reply.push_back(uint8_t(v));
        }
        reply.push_back(0);
        reply.push_back(0);
        // The device decodes the reply before the window hears of it, so a window that looks at
        // the device in onReply() finds the new values there.
        dev->decodeReply(reg, reply.data(), int(reply.size()));
        receiver->onReply(ReplyEvent{dev, reg, request, reply});
    }
    // The drive answers the first queued one-shot request with its echo (writes).
    void answerWrite(BatchWindow* receiver) {
        // The queue must not be empty here. rec refers into it, which is why the entry is erased
        // only at the very end.
        const auto& rec = bus().queues.oneShot.front();
        std::vector<uint8_t> request(rec.bytes.begin(), rec.bytes.end() - 1); // without the control byte
        request.push_back(0);
        request.push_back(0);
        // The answer to a single write repeats station, function, register and value, the first
        // six bytes of the request; two bytes for the CRC follow.
        std::vector<uint8_t> reply(request.begin(), request.begin() + 6);
        reply.push_back(0);
        reply.push_back(0);
        receiver->onReply(ReplyEvent{device(), rec.address(), request, reply});
        bus().queues.oneShot.erase(bus().queues.oneShot.begin());
    }
    // The defaults of the count registers from addr, as the drive would hold them.
    std::vector<uint16_t> defaults(uint16_t addr, int count) {
        // The result has count entries whatever the addresses are. One the device does not know
        // gives 0, so the values behind it keep their place in the reply.
        std::vector<uint16_t> out;
        for (int k = 0; k < count; ++k) {
            const uint16_t pos = device()->indexOfAddress(uint16_t(addr + k));
            out.push_back(pos == kNotFound ? 0 : device()->values[pos].defaultRaw);
        }
        return out;
    }
    // Takes the user's way: a double click on the list node opens the parameter list, whose export
    // button opens the readout. Gives null if either window is missing, so callers assert the
    // result before using it.
    ReadoutWindow* openReadout(MainWindow& w, const Lang& lang) {
        w.onTreeDoubleClick(node(QString::fromUtf8(lang.listNode)));
        auto* list = w.findChild<ParameterListWindow*>("KeyboardF");
        if (!list) return nullptr;
        list->findChild<QPushButton*>("But_Paramt")->click();
        auto* readout = w.findChild<ReadoutWindow*>("SerialF");
        if (readout) readout->setReadOnlyWhenActive(false);
        return readout;
    }
};

TEST_P(FilesWindowsTest, ReadoutReadsMarksAndExportsTheTextFile) {
    const Lang& lang = GetParam();
    // Settings and device list have to be on disk before start(), which builds the application
    // from this folder.
    writeSettings(QString::fromUtf8(lang.settings));
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    ReadoutWindow* readout = openReadout(w, lang);
    ASSERT_TRUE(readout);
    EXPECT_TRUE(readout->isVisible());
    EXPECT_EQ(readout->windowModality(), Qt::ApplicationModal);
    auto* grid = readout->findChild<QTableWidget*>("Grid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QString::fromUtf8(lang.valueHeader));
    // The later steps index rows directly, so a list that came up nearly empty ends the test here.
    const int total = int(readout->rows().size());
    ASSERT_GT(total, 50);
    EXPECT_EQ(grid->rowCount(), total);
    EXPECT_TRUE(readout->findChild<QLabel*>("Lab_SUM")->text().endsWith(QString::number(total)));
    EXPECT_EQ(readout->rows()[0][rcol::Value], kNotRead);

    // Nothing is read in the program's first 10 seconds; then the first run of MaxLen registers.
    bus().queues.oneShot.clear();
    // The tick counter is set by hand: 5 is inside the waiting time and 100 well past it, so the
    // test itself does not wait.
    bus().counters.secondsTick = 5;
    readout->onReadTick();
    EXPECT_TRUE(queued(bus()).empty());
    bus().counters.secondsTick = 100;
    readout->onReadTick();
    ASSERT_EQ(queued(bus()).size(), 1U);
    // The address column holds decimal text, so 0xF008 appears there as 61448.
    const auto first = uint16_t(readout->rows()[0][rcol::Address].toUInt());
    // 12 is the upper limit of one read and the run may be shorter. The expected length is
    // therefore taken from the device instead of being fixed at 12.
    const int run = device()->readRunLength(12, first);
    EXPECT_EQ(queued(bus())[0], (Queued{3, first, uint16_t(run)}));
    // The answer equals the defaults, so row 0 counts as read but not as modified and stays
    // unmarked.
    answerRead(readout, first, defaults(first, run));
    EXPECT_NE(readout->rows()[0][rcol::Value], kNotRead);
    EXPECT_EQ(readout->rows()[0][rcol::Mark], kMarkNot);

    // A reply fills the values; the one that differs from its default is red and marked.
    std::vector<uint16_t> values = defaults(0xF008, 12);
    // Only the second register, 0xF009, now differs from its default. 0xF008 at row stays unmarked
    // and row + 1 gets the mark and the red text.
    values[1] += 1;
    answerRead(readout, 0xF008, values);
    const int row = findReadoutRow(readout->rows(), 0xF008);
    ASSERT_GT(row, 0);
    EXPECT_EQ(readout->rows()[size_t(row)][rcol::Mark], kMarkNot);
    EXPECT_EQ(readout->rows()[size_t(row) + 1][rcol::Mark], kMarkOut);
    EXPECT_EQ(grid->item(row + 1, 3)->foreground().color(), QColor(Qt::red));
    // The counter adds both answers: run rows from the first block and 12 from 0xF008, so a full
    // first run gives 24. This holds because the two blocks do not overlap.
    EXPECT_TRUE(readout->findChild<QLabel*>("Lab_Read")->text().endsWith(QString::number(run + 12)));

    // "Only modified" off: every read row without a kind is exported.
    readout->findChild<QCheckBox*>("CkB_NotAll")->click();
    EXPECT_EQ(readout->rows()[0][rcol::Mark], kMarkOut);
    EXPECT_FALSE(shellWorld().settings.readout->onlyModified);
    EXPECT_TRUE(shellWorld().settings.readout.isChanged());
    // The second click turns the filter on again. Otherwise every row read so far would be
    // exported below, not just the modified ones.
    readout->findChild<QCheckBox*>("CkB_NotAll")->click();

    // A hand edit takes numbers only and changes only what is exported.
    dialogs.promptAnswer = QStringLiteral("1x");
    readout->onCellDoubleClicked(2, rcol::Value);
    const QString kept = readout->rows()[2][rcol::Value];
    EXPECT_NE(kept, "1x");
    dialogs.promptAnswer = QStringLiteral("7");
    readout->onCellDoubleClicked(0, rcol::Mark); // by hand: "×" becomes "√"
    EXPECT_EQ(readout->rows()[0][rcol::Mark], kMarkOut);
    dialogs.promptAnswer = QString();

    // Text export: the dialog starts in Data/ with the proposed name, ".txt" is appended.
    dialogs.saveAnswer = dir.filePath("Data/set");
    readout->findChild<QPushButton*>("Btn_out")->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_TRUE(dialogs.fileDialogs[0].startsWith(dir.filePath("Data/paramet_")))
        << dialogs.fileDialogs[0].toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    initext::IniDocument doc;
    QString error;
    ASSERT_TRUE(initext::readFile(dir.filePath("Data/set.txt"), &doc, &error)) << error.toStdString();
    EXPECT_EQ(doc.value("SYS", "ModeType"), deviceTypeName(*device()));
    const QStringList record = doc.sectionLines("Record");
    // Two records: row 0, marked by hand, and 0xF009, which differs from its default. They come in
    // grid order, so row 0 is first.
    ASSERT_EQ(record.size(), 2);
    EXPECT_TRUE(record[0].startsWith(readout->rows()[0][rcol::Name] + "="));
    // The status text is expected in Chinese in both languages.
    EXPECT_TRUE(window->statusText(StatusSlot::Activity).startsWith("2条记录存到 "));
    // Checked on the raw bytes, so that the CRLF line ends and the section at the very start of
    // the file are part of the test.
    EXPECT_TRUE(dataFile("set.txt").startsWith("[SYS]\r\nModeType="));
    saveScreenshot(readout, "readout", lang.english);

    // An empty grid exports nothing.
    readout->onClearGrid();
    // Clearing takes away what could be exported but keeps the rows, so the row count is still
    // total.
    EXPECT_EQ(grid->rowCount(), total);
    messages.clear();
    readout->onExportText();
    EXPECT_EQ(messages, QStringList(lang.english ? "NULL can not save！" : "没有数据，不能保存！"));
    readout->close();
    EXPECT_FALSE(readout->isVisible());
}

TEST_P(FilesWindowsTest, BatchWindowReadsComparesAndWrites) {
    const Lang& lang = GetParam();
    writeSettings(QString::fromUtf8(lang.settings));
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    ASSERT_TRUE(openParamDb());
    // The parameter list has to be loaded before defaults() is called, because defaults() looks
    // its addresses up in the device.
    loadParamList(*device());
    // Three parameters of the P0 group: 0xF008 to write, 0xF009 and 0xF00A as the drive has them.
    const std::vector<uint16_t> drive = defaults(0xF008, 3);
    QString error;
    const QString file = dir.filePath("Data/three.txt");
    QDir().mkpath(dir.filePath("Data"));
    // A record is the command, the address and the value in upper-case hex, padded to four digits.
    // A drive value of 5000 (0x1388) plus 7 gives "06F008138F". The model XX99 is not the device's
    // own, which brings up the extra question below.
    ASSERT_TRUE(
        writeParamTextFile(file, QStringLiteral("XX99"), QDateTime::currentDateTime(),
                           {{"a", QStringLiteral("06F008%1").arg(drive[0] + 7, 4, 16, QChar('0')).toUpper()},
                            {"b", QStringLiteral("06F009%1").arg(drive[1], 4, 16, QChar('0')).toUpper()},
                            {"c", QStringLiteral("06F00A%1").arg(drive[2], 4, 16, QChar('0')).toUpper()}},
                           &error));

    w.onTreeDoubleClick(node(QString::fromUtf8(lang.importNode)));
    auto* batch = w.findChild<BatchWindow*>("DebugF");
    ASSERT_TRUE(batch);
    EXPECT_TRUE(batch->isVisible());
    EXPECT_TRUE(batch->windowTitle().startsWith(QString::fromUtf8(lang.batchCaption)));
    EXPECT_EQ(batch->findChild<QLineEdit*>("Ed_Interval")->text(), "200");

    dialogs.openAnswer = file;
    // Emptied so that the counts below see only what the batch window queues.
    bus().queues.oneShot.clear();
    batch->findChild<QPushButton*>("But_open")->click();
    ASSERT_EQ(batch->rows().size(), 3U);
    // Opening the file starts the read pass by itself. No timer runs in this test, so each
    // onTick() call is one step of the pass.
    EXPECT_TRUE(batch->passRunning());
    EXPECT_EQ(batch->passKind(), BatchPass::Kind::Read);
    batch->onTick();
    ASSERT_EQ(queued(bus()).size(), 1U);
    // One read of 12 registers from 0xF008 covers all three rows, so no further request is
    // expected once it is answered.
    EXPECT_EQ(queued(bus())[0], (Queued{3, 0xF008, 12}));
    // Reading shows how far it got.
    auto* progress = batch->findChild<QProgressBar*>("ProgressBar");
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->text(), lang.english ? "reading 1 of 3" : "读取 1 / 3");
    bus().queues.oneShot.clear();
    answerRead(batch, 0xF008, defaults(0xF008, 12));
    // The limit of four ticks makes a pass that does not end fail the check below instead of
    // hanging the test.
    for (int i = 0; i < 4 && batch->passRunning(); ++i)
        batch->onTick();
    EXPECT_FALSE(batch->passRunning());
    EXPECT_TRUE(queued(bus()).empty());
    EXPECT_FALSE(batch->rows()[0].cells[bcol::Value].isEmpty());

    // One parameter differs: the file's other model questioned first, then the change confirmed
    // as a list (name, the drive's value → the file's), backed up, written with 06, answered "OK".
    batch->onExecute();
    // Both questions are answered Yes at once by the recording dialogs, so the write pass is
    // already running when onExecute() returns.
    ASSERT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(dialogs.questions[0].contains("XX99")) << dialogs.questions[0].toStdString();
    const BatchRow& a = batch->rows()[0];
    EXPECT_TRUE(dialogs.questions[1].contains("1") &&
                dialogs.questions[1].contains(
                    QStringLiteral("%1 a: %2 → %3")
                        .arg(a.cells[bcol::FunctionNumber], a.cells[bcol::Value], a.cells[bcol::WriteValue])))
        << dialogs.questions[1].toStdString();
    // b and c already match the drive and must not appear in the list of changes.
    EXPECT_FALSE(dialogs.questions[1].contains(" b: "));
    EXPECT_EQ(batch->passKind(), BatchPass::Kind::Write);
    EXPECT_TRUE(batch->findChild<QProgressBar*>("ProgressBar")->isVisible());
    // Checked before the first tick of the write pass, while no write has been queued yet: the
    // backup has to come first.
    EXPECT_TRUE(QFile::exists(batch->backupFile()));
    messages.clear();
    // A second start while the pass runs is turned down with a message, in English for both
    // languages.
    batch->onExecute();
    EXPECT_EQ(messages, QStringList("Please wait for operation end！"));
    batch->onTick();
    ASSERT_EQ(queued(bus()).size(), 1U);
    EXPECT_EQ(queued(bus())[0], (Queued{6, 0xF008, uint16_t(drive[0] + 7)}));
    EXPECT_EQ(batch->rows()[0].cells[bcol::State], kStateWrite);
    // The total counts the rows to write, here one, and not the three rows loaded.
    EXPECT_EQ(batch->findChild<QProgressBar*>("ProgressBar")->text(), lang.english ? "1 of 1" : "1 / 1");
    saveScreenshot(batch, "batch_writing", lang.english);
    answerWrite(batch);
    EXPECT_EQ(batch->rows()[0].cells[bcol::State], kStateOk);
    batch->onTick();
    EXPECT_FALSE(batch->passRunning());
    // The journal has the value the drive held before the write, and the one written.
    const QString before = batch->rows()[0].cells[bcol::Default];
    EXPECT_TRUE(
        dataFile("changes.csv")
            .contains((",6,61448," + before + "," + batch->rows()[0].cells[bcol::WriteValue]).toUtf8()))
        << dataFile("changes.csv").toStdString();
    saveScreenshot(batch, "batch", lang.english);

    messages.clear();
    // After the write all three rows match the drive, so nothing is left to change.
    batch->onExecute();
    EXPECT_EQ(messages, QStringList(QString::fromUtf8(lang.noChanges)));

    // An upper-case ".TXT" is no parameter file; the grid stays.
    messages.clear();
    EXPECT_FALSE(batch->loadFile(dir.filePath("Data/THREE.TXT")));
    EXPECT_EQ(messages, QStringList("Illegal file!"));
    EXPECT_EQ(batch->rows().size(), 3U);

    // Closing during a pass stops it; the rows keep their marks.
    batch->onRepeatRead();
    EXPECT_TRUE(batch->passRunning());
    batch->close();
    EXPECT_FALSE(batch->passRunning());
    // The scheduler's callback has to be empty after closing, or a late reply would still be
    // passed to the closed window.
    EXPECT_FALSE(w.scheduler()->onReplyForWindow);
}

// Rows handed over by another window (compare) are asked about once the drive's values are
// in, not as soon as their reads were queued: the question never shows "?" for a drive that
// is still answering.
TEST_P(FilesWindowsTest, HandedOverRowsAreAskedAboutOnceTheDriveAnswered) {
    writeSettings(QString::fromUtf8(GetParam().settings));
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    ASSERT_TRUE(openParamDb());
    loadParamList(*device());
    const std::vector<uint16_t> drive = defaults(0xF008, 12);
    const QString file = dir.filePath("Data/one.txt");
    QDir().mkpath(dir.filePath("Data"));
    QString error;
    // The file carries the device's own model, so no model question comes up and the single
    // question expected below is the one about the change.
    ASSERT_TRUE(writeParamTextFile(
        file, deviceTypeName(*device()), QDateTime::currentDateTime(),
        {{"a", QStringLiteral("06F008%1").arg(drive[0] + 7, 4, 16, QChar('0')).toUpper()}}, &error));
    w.onTreeDoubleClick(node(QString::fromUtf8(GetParam().importNode)));
    auto* batch = w.findChild<BatchWindow*>("DebugF");
    ASSERT_TRUE(batch);
    dialogs.openAnswer = file;
    batch->findChild<QPushButton*>("But_open")->click();
    // A copy, so the rows handed to writeRows() do not depend on the window's own list. The drive
    // has not answered anything yet, so its values are still unknown.
    const std::vector<BatchRow> rows = batch->rows();
    ASSERT_EQ(rows.size(), 1U);

    bus().queues.oneShot.clear();
    batch->writeRows(device(), rows, deviceTypeName(*device()), false, QStringLiteral("compare"));
    batch->onTick();
    ASSERT_EQ(queued(bus()).size(), 1U);
    // Emptying the queue plays the link taking the request: it has been sent, but the answer is
    // still out.
    bus().queues.oneShot.clear();
    // The read is asked and not answered yet: no question, the pass still runs.
    batch->onTick();
    batch->onTick();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << dialogs.questions.join('|').toStdString();
    EXPECT_TRUE(batch->passRunning());

    answerRead(batch, 0xF008, drive);
    // With the answer in, this tick ends the reading and asks. The question is answered Yes, so
    // the window goes straight on to the write pass.
    batch->onTick();
    ASSERT_EQ(dialogs.questions.size(), 1) << messages.join('|').toStdString();
    const BatchRow& a = batch->rows()[0];
    EXPECT_TRUE(dialogs.questions[0].contains(
        QStringLiteral("a: %1 → %2").arg(a.cells[bcol::Value], a.cells[bcol::WriteValue])))
        << dialogs.questions[0].toStdString();
    EXPECT_FALSE(dialogs.questions[0].contains("? →")) << dialogs.questions[0].toStdString();
    EXPECT_EQ(batch->passKind(), BatchPass::Kind::Write);
}

TEST_P(FilesWindowsTest, WorkbookRoundTripThroughTheWorkbookLibrary) {
    const Lang& lang = GetParam();
    if (!QFile::exists(QStringLiteral(DD_TEST_LST "/parametersStyle.bin")))
        GTEST_SKIP() << "no workbook template";
    writeSettings(QString::fromUtf8(lang.settings));
    writeDevices({{"A", 1}});
    ASSERT_TRUE(QFile::copy(QStringLiteral(DD_TEST_LST "/parametersStyle.bin"), lst("parametersStyle.bin")));
    MainWindow& w = start();
    ASSERT_TRUE(openParamDb());
    loadParamList(*device());
    // Every register gets its default and a non-zero stamp, so the test needs no bus traffic. The
    // two values raised below are then the only modified ones, which gives the two rows expected
    // after the import.
    for (RegisterValue& v : device()->values) {
        v.raw = v.defaultRaw;
        v.stamp = 1;
    }
    device()->values[device()->indexOfAddress(0xF008)].raw += 5; // P0.08, two decimals
    device()->values[device()->indexOfAddress(0xFB05)].raw += 3; // PB.05, 32-bit
    ReadoutWindow* readout = openReadout(w, lang);
    ASSERT_TRUE(readout);
    dialogs.saveAnswer = dir.filePath("Data/book");
    readout->onExportWorkbook();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_TRUE(QFile::exists(dir.filePath("Data/book.bin")));
    EXPECT_TRUE(w.statusText(StatusSlot::Activity).endsWith(dir.filePath("Data/book.bin")));
    readout->close();

    w.onTreeDoubleClick(node(QString::fromUtf8(lang.importNode)));
    auto* batch = w.findChild<BatchWindow*>("DebugF");
    ASSERT_TRUE(batch);
    ASSERT_TRUE(batch->loadFile(dir.filePath("Data/book.bin")));
    ASSERT_EQ(batch->rows().size(), 2U);
    EXPECT_EQ(batch->rows()[0].cells[bcol::Address], "61448");
    // The sheet shows the value with its decimals and the import has to give back the raw number:
    // 50.05 in the cell is 5005 in the register.
    EXPECT_EQ(batch->rows()[0].fileValue, device()->values[device()->indexOfAddress(0xF008)].raw);
    // The command is hex: 10 is function 16, the Modbus write of several registers, needed because
    // a 32-bit value takes two of them.
    EXPECT_EQ(batch->rows()[1].cells[bcol::Command], "10");
    EXPECT_EQ(batch->rows()[1].fileValue, driveRegisterValue(*device(), 0xFB05, true));
    batch->close();
}

// The names replace the plain index in the test's name. GoogleTest wants them unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Languages, FilesWindowsTest, ::testing::ValuesIn(kLanguages), [](const auto& info) {
    return info.param.english ? std::string("English") : std::string("Chinese");
});

// The windows on a host of the test's own, with the workbook kept in memory.
using FilesHostForTest = TestHost<WindowHost>;

TEST_F(GuiTest, WorkbookExportAndImportGoThroughTheColumnMask) {
    // With lastName=1 the workbook is expected as ".xlsx", where the round trip above, without
    // this line, expects ".bin".
    writeSettings(QStringLiteral("lastName=1\n"));
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    ASSERT_TRUE(openParamDb());
    Device* dev = w.devices()->at(0);
    loadParamList(*dev);
    for (RegisterValue& v : dev->values) {
        v.raw = v.defaultRaw;
        v.stamp = 1;
    }
    dev->values[dev->indexOfAddress(0xF008)].raw += 5;
    // Declared before the windows that point to it, so it is destroyed after them.
    FilesHostForTest host;
    host.boxes = &dialogs;
    host.device = dev;
    auto memory = std::make_unique<MemoryWorkbook>();
    // The readout window takes ownership of the workbook. This pointer is for looking at the
    // stored cells and is valid as long as readout lives.
    MemoryWorkbook* book = memory.get();
    ReadoutWindow readout(&host, nullptr, std::move(memory));
    readout.openFor(dev);
    // A non-zero flavour: the workbook export is captioned for Excel and saved as ".xlsx".
    EXPECT_EQ(readout.findChild<QAction*>("N2")->text(), "导出Excel");
    dialogs.saveAnswer = dir.filePath("Data/book");
    readout.onExportWorkbook();
    EXPECT_EQ(book->outPath, dir.filePath("Data/book.xlsx"));
    EXPECT_TRUE(book->templatePath.endsWith("Lst/parametersStyle.bin"));
    EXPECT_EQ(readout.findChild<QPushButton*>("Btn_out")->text(), "导出Excel");
    EXPECT_TRUE(host.statusTexts[StatusSlot::Activity].startsWith(
        QStringLiteral("%1条记录存到 ").arg(readout.rows().size())));
    // Default mask 3582 from row 4: B name, C value, J address.
    ASSERT_GE(book->sheet.usedRows, 4);
    EXPECT_EQ(book->sheet.cell(4, 10), "61448");
    readout.close();

    // The batch window gets its own copy of the workbook, cells included. The path given to
    // loadFile() below therefore needs no file behind it.
    BatchWindow batch(&host, nullptr, std::make_unique<MemoryWorkbook>(*book));
    batch.open();
    ASSERT_TRUE(batch.loadFile(dir.filePath("Data/book.xlsx")));
    ASSERT_EQ(batch.rows().size(), 1U);
    EXPECT_EQ(batch.rows()[0].cells[bcol::Address], "61448");
    EXPECT_EQ(batch.rows()[0].fileValue, dev->values[dev->indexOfAddress(0xF008)].raw);
    batch.close();
}

} // namespace
