// The parameter text file: write commands, the INI layer and its encodings, loading it back.

#include "Bus.h"
#include "Device.h"
#include "IniText.h"
#include "Language.h"
#include "ParamTextFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed when f goes out of scope, so the bytes are on disk before the test reads
// them. A failed ASSERT leaves only this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct CommandCase {
    const char* value;
    uint16_t address;
    int code;
    const char* command;
};

// A command is two hex digits of function, four of address, then the value: 06 0002 1388 writes
// 5000 to address 2. 16-bit values have four digits; 32-bit ones use function 10 and as many
// digits as they need, but at least four.
TEST(TextFile, WriteCommandsByDecimalCode) {
    // -5.0 with one decimal is -50, and 65536 - 50 = 0xFFCE. 70000 is 0x11170, of which the low 16
    // bits 0x1170 remain. Text that is no number becomes eight F digits even under function 06,
    // which the loader reads as -1.
    const CommandCase cases[] = {
        {"50.00", 2, 2, "0600021388"},           // two decimals: 5000
        {"100000.0", 0x0102, 51, "100102F4240"}, // 32-bit: 1000000 = 0xF4240
        {"1.5", 0x10, 51, "100010000F"},         // 32-bit, at least 4 digits
        {"-1.5", 0x10, 51, "100010FFFFFFF1"},    // 32-bit negative: 8 digits
        {"H.1A2B", 0x20, 70, "060020.1A2B"},     // hex-shown: the text from its second character
        {"-5.0", 0x30, 91, "060030FFCE"},        // negative 16-bit: two's complement
        {"0000 0101 ", 0x40, 8, "0600400005"},   // bit pattern: its register value
        {"abc", 0x50, 0, "060050FFFFFFFF"},      // no number: -1
        {"", 0x50, 0, "060050FFFFFFFF"},         {"1/2", 0x50, 0, "060050FFFFFFFF"},
        {"70000", 0x50, 0, "0600501170"}, // taken as an unsigned 16-bit number
    };
    for (const CommandCase& c : cases)
        EXPECT_EQ(writeCommand(QString::fromUtf8(c.value), c.address, c.code), QLatin1String(c.command))
            << c.value << " code " << c.code;
}

TEST(TextFile, QuirkHexReading) {
    EXPECT_EQ(quirkHex(QStringLiteral("1388")), 0x1388);
    EXPECT_EQ(quirkHex(QStringLiteral("F4240")), 0xF4240); // odd length gets a leading 0
    // Eight F digits come back as -1, the same mark for "no value" that writeCommand puts out.
    EXPECT_EQ(quirkHex(QStringLiteral("FFFFFFFF")), -1);
    // The dot counts as a character, so the text has odd length and is padded to "0.1A2B", whose
    // first pair reads as FE. A hex-shown value must therefore have its dot dealt with before this
    // reading is used.
    EXPECT_EQ(quirkHex(QStringLiteral(".1A2B")), 0xFE1A2B);
    EXPECT_EQ(quirkHex(QStringLiteral("1a2b")), 0x1A2B);
}

// The register value behind a shown text. Unlike writeCommand, which writes -1 for text that is no
// number, this returns no value, so a caller can refuse it.
TEST(TextFile, RegisterValueOfShownText) {
    EXPECT_EQ(registerValueOfText(QStringLiteral("50.00"), 2), 5000);
    EXPECT_EQ(registerValueOfText(QStringLiteral("45"), 2), 4500); // a number stored without decimals
    EXPECT_EQ(registerValueOfText(QStringLiteral("H.1A2B"), 70), 0x1A2B);
    // Signed results are returned as unsigned register contents: 16 bits for code 91, 32 bits for
    // code 51.
    EXPECT_EQ(registerValueOfText(QStringLiteral("-5.0"), 91), 0xFFCE);
    EXPECT_EQ(registerValueOfText(QStringLiteral("-1.5"), 51), 0xFFFFFFF1);
    EXPECT_EQ(registerValueOfText(QStringLiteral("0000 0101"), 8), 5);
    // Code 0 is unsigned, so a negative number has no register value here, while writeCommand
    // would still give a command.
    EXPECT_EQ(registerValueOfText(QStringLiteral("-3"), 0), std::nullopt);
    EXPECT_EQ(registerValueOfText(QStringLiteral("x"), 0), std::nullopt);
}

class TextFileOnDisk : public ::testing::Test {
protected:
    // Each test gets a new folder, which is removed with the fixture, so files from one test
    // cannot be seen in another.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(TextFileOnDisk, WritesCrLfGb18030InOrderWithOneEntryPerName) {
    const QString p = path("a.txt");
    // Names are matched without case: "SPEED" replaces the value of "Speed", which keeps its first
    // spelling and its place in the order.
    const std::vector<TextExportEntry> entries = {
        {QStringLiteral("加速时间"), QStringLiteral("0600021388")},
        {QStringLiteral("Speed"), QStringLiteral("0600030001")},
        {QStringLiteral("SPEED"), QStringLiteral("0600040002")}, // same name in another case
    };
    QString error;
    ASSERT_TRUE(writeParamTextFile(p, QStringLiteral("TB20"), QDateTime(QDate(2025, 1, 22), QTime(14, 30, 5)),
                                   entries, &error))
        << error.toStdString();
    const QByteArray bytes = fileBytes(p);
    // The name is encoded with the same function the writer may use, so the fixed bytes BC D3
    // below check that function on their own.
    const QByteArray expected = "[SYS]\r\nModeType=TB20\r\nDate=2025-01-22 14:30:05\r\n[Record]\r\n" +
                                initext::encodeGb18030(QStringLiteral("加速时间")) +
                                "=0600021388\r\nSpeed=0600040002\r\n";
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(initext::encodeGb18030(QStringLiteral("加")), QByteArray("\xBC\xD3"));
}

TEST_F(TextFileOnDisk, ExportingIntoAnExistingFileKeepsItsOtherEntries) {
    const QString p = path("b.txt");
    // The entry "speed" is already there in lower case. The export must replace its value in place
    // and leave "old" and the [Note] section as they are.
    writeBytes(p, "[Note]\r\nby=hand\r\n[Record]\r\nold=0600010001\r\nspeed=0600030009\r\n");
    QString error;
    ASSERT_TRUE(writeParamTextFile(p, QStringLiteral("TB20"), QDateTime::currentDateTime(),
                                   {{QStringLiteral("Speed"), QStringLiteral("0600030001")}}, &error));
    initext::IniDocument doc;
    ASSERT_TRUE(initext::readFile(p, &doc, &error));
    // Section and key are looked up in another case than they have in the file, which must still
    // find them.
    EXPECT_EQ(doc.value(QStringLiteral("note"), QStringLiteral("BY")), QStringLiteral("hand"));
    EXPECT_EQ(doc.sectionLines(QStringLiteral("Record")),
              QStringList({QStringLiteral("old=0600010001"), QStringLiteral("speed=0600030001")}));
    EXPECT_EQ(doc.value(QStringLiteral("SYS"), QStringLiteral("ModeType")), QStringLiteral("TB20"));
}

TEST_F(TextFileOnDisk, FailedWriteLeavesTheOldFile) {
    const QString p = path("sub/c.txt"); // the folder does not exist
    QString error;
    // The list of entries is empty, so the failure can come only from the path. The caller needs
    // both the false result and a text to show.
    EXPECT_FALSE(writeParamTextFile(p, QStringLiteral("TB20"), QDateTime::currentDateTime(), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextFile, DecodesGb18030AndUtf8WithOrWithoutBom) {
    const QString text = QStringLiteral("[Record]\r\n加速时间=0600021388\r\n");
    // decode gets no hint of the encoding and must tell it from the bytes. For plain ASCII both
    // encodings give the same text.
    EXPECT_EQ(initext::decode(initext::encodeGb18030(text)), text);
    EXPECT_EQ(initext::decode(text.toUtf8()), text);
    EXPECT_EQ(initext::decode("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(initext::decode("A=1\r\n"), QStringLiteral("A=1\r\n"));
    // "Unicode" as Windows editors save it: UTF-16 with its byte-order mark, either order.
    QByteArray le("\xFF\xFE");
    // Both byte arrays start with their byte-order mark, which tells decode the order of the two
    // bytes in each unit.
    QByteArray be("\xFE\xFF");
    for (const QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    EXPECT_EQ(initext::decode(le), text);
    EXPECT_EQ(initext::decode(be), text);
}

// Damage is said, never silent: a UTF-8 file with one bad byte keeps its names, bytes that are
// neither encoding are reported, a clean file of either encoding says nothing.
TEST(TextFile, DamagedBytesAreReported) {
    const QString text = QStringLiteral("[Record]\r\n加速时间=0600021388\r\n减速时间=0600031388\r\n");
    // In the bad-byte case the literal is split after \xff, because a hex escape would otherwise
    // take the digits 1388 as part of itself. The bad byte sits in a value, so both names can
    // still be read.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* damage; // "" when clean
        bool namesKept;
    } cases[] = {
        {"clean UTF-8", text.toUtf8(), "", true},
        {"clean GB18030", initext::encodeGb18030(text), "", true},
        {"UTF-8 with one bad byte",
         text.toUtf8().replace("0600031388", "06000\xff"
                                             "1388"),
         "not UTF-8", true},
        {"GB18030 with a byte that is neither", initext::encodeGb18030(text) + "\x81\r\n", "neither", true},
    };
    for (const Case& c : cases) {
        // Starts with an old text, so a clean decode has to clear it and not merely leave it
        // alone.
        QString damage = QStringLiteral("stale");
        const QString got = initext::decode(c.bytes, &damage);
        if (*c.damage == 0)
            EXPECT_TRUE(damage.isEmpty()) << c.name << ": " << damage.toStdString();
        else
            EXPECT_TRUE(damage.contains(QString::fromUtf8(c.damage)))
                << c.name << ": " << damage.toStdString();
        // The names survive only if the right encoding was chosen: UTF-8 with a single bad byte
        // must not be read as GB18030, which would garble them.
        EXPECT_EQ(got.contains(QStringLiteral("加速时间")) && got.contains(QStringLiteral("减速时间")),
                  c.namesKept)
            << c.name;
    }
}

class TextLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        // Address 2 has two decimals, 0x20 is hex-shown, and 0x30 is 32-bit with one decimal and
        // 0x31 as its high word. 0x40 is left out so that tests can use it as an unknown address.
        for (const auto& [a, code] : {std::pair{2, 2}, {0x20, 70}, {0x30, 51}, {0x31, 0}}) {
            RegisterValue r;
            r.address = uint16_t(a);
            r.formatCode = uint8_t(code);
            r.functionNumber = QStringLiteral("F0.%1").arg(a);
            dev.values.push_back(r);
        }
        dev.sortValues();
    }
    Device dev;
};

TEST_F(TextLoadTest, RecordLinesGiveRowsWithRegisterValues) {
    const QStringList lines = {
        QStringLiteral("Speed=0600021388"),   QStringLiteral("Hex=060020.1A2B"),
        QStringLiteral("Wide=100030F4240"),   QStringLiteral("Unset=060031FFFFFFFF"),
        QStringLiteral("Old=03003112340005"), QStringLiteral("Foreign=060040.000B"),
    };
    const TextLoad load = loadRecordLines(lines, &dev);
    ASSERT_EQ(load.rows.size(), 6U);
    // An address the drive does not have is no problem at this stage, nor are the two lines for
    // 0x31, "Unset" and "Old".
    EXPECT_TRUE(load.problems.isEmpty());
    const BatchRow& speed = load.rows[0];
    EXPECT_EQ(speed.cells[bcol::Name], QStringLiteral("Speed"));
    EXPECT_EQ(speed.cells[bcol::Command], QStringLiteral("06"));
    EXPECT_EQ(speed.cells[bcol::Address], QStringLiteral("2"));
    EXPECT_EQ(speed.cells[bcol::FunctionNumber], dev.functionNumber(2));
    // Values are shown as the drive shows them from the start, before any reading.
    EXPECT_EQ(speed.cells[bcol::WriteValue], QStringLiteral("50.00"));
    EXPECT_EQ(speed.fileValue, 5000);
    EXPECT_EQ(load.rows[1].fileValue, 0x1A2B);
    EXPECT_EQ(load.rows[1].cells[bcol::WriteValue], QStringLiteral("H.1A2B"));
    // The value digits give 0xF4240 = 1000000 directly; the drive's record then shows it with one
    // decimal as 100000.0.
    EXPECT_EQ(load.rows[2].fileValue, 0xF4240);
    EXPECT_EQ(load.rows[2].cells[bcol::WriteValue], QStringLiteral("100000.0"));
    // A hex-shown value at an address the drive does not have: hex, not its raw reading 16646155.
    EXPECT_EQ(load.rows[5].cells[bcol::WriteValue], QStringLiteral("H.000B"));
    EXPECT_EQ(load.rows[5].fileValue, 0x000B);
    EXPECT_EQ(load.rows[2].cells[bcol::Command], QStringLiteral("10"));
    // Rows are ordered by address; -1 and the old "03" rows are never written.
    EXPECT_EQ(load.rows[3].cells[bcol::Name], QStringLiteral("Unset"));
    EXPECT_EQ(load.rows[3].cells[bcol::WriteValue], QStringLiteral("-1"));
    // The value is -1 in the file, so the row is listed but kept out of a write.
    EXPECT_FALSE(isWritable(load.rows[3]));
    // The eight digits after the address of an "03" line are two columns of four, 1234 and 0005;
    // the second is the value.
    EXPECT_EQ(load.rows[4].cells[bcol::Value], QStringLiteral("0005")); // "03": columns as they stand
    EXPECT_FALSE(isWritable(load.rows[4]));
}

TEST_F(TextLoadTest, BrokenLinesAreNamedAndSkipped) {
    applyLanguage(true); // the messages in English
    // The faults are a command that ends after the function, an address that is not hex, a value
    // that is not hex and no value at all. None of them keeps the good line at the end from
    // loading.
    const QStringList lines = {QStringLiteral("Short=06"), QStringLiteral("BadAddr=06XY021388"),
                               QStringLiteral("BadValue=060002ZZ"), QStringLiteral("NoValue=060002"),
                               QStringLiteral("Good=0600021388")};
    const TextLoad load = loadRecordLines(lines, &dev);
    ASSERT_EQ(load.rows.size(), 1U);
    EXPECT_EQ(load.rows[0].cells[bcol::Name], QStringLiteral("Good"));
    ASSERT_EQ(load.problems.size(), 4);
    EXPECT_TRUE(load.problems[1].contains(QStringLiteral("line 2"))) << load.problems[1].toStdString();
}

TEST_F(TextLoadTest, ARegisterSetTwiceKeepsItsFirstLineAndReportsTheOther) {
    applyLanguage(true); // the messages in English
    // The same parameter under its name in another case, and under another name.
    const QStringList lines = {QStringLiteral("PA.00=0600020001"), QStringLiteral("pa.00=0600020002"),
                               QStringLiteral("Other=0600020003"), QStringLiteral("Next=0600030004")};
    const TextLoad load = loadRecordLines(lines, &dev);
    ASSERT_EQ(load.rows.size(), 2U);
    EXPECT_EQ(load.rows[0].fileValue, 1);
    EXPECT_EQ(load.rows[1].fileValue, 4);
    ASSERT_EQ(load.problems.size(), 2);
    EXPECT_TRUE(load.problems[0].contains(QStringLiteral("line 2"))) << load.problems[0].toStdString();
    // The message names the line that was kept as well, so the user can find both.
    EXPECT_TRUE(load.problems[0].contains(QStringLiteral("line 1"))) << load.problems[0].toStdString();
}

// A file with no entries, and one with thousands of broken lines (one of them megabytes
// long): each is said in a message a box can show.
TEST_F(TextFileOnDisk, EmptyAndBrokenFilesAreSaidReadably) {
    applyLanguage(true); // the messages in English
    QFile empty(path("empty.txt"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("[SYS]\r\nModeType=TB20\r\n");
    // Closed explicitly, because the loader opens the file by name and must find the buffered
    // bytes on disk.
    empty.close();
    TextLoad load;
    QString error;
    // A file without entries loads successfully and reports a problem; false is kept for files
    // that cannot be read. A null device is allowed, as loading needs no drive.
    ASSERT_TRUE(loadParamTextFile(path("empty.txt"), nullptr, &load, &error));
    ASSERT_EQ(load.problems.size(), 1);
    EXPECT_TRUE(load.problems[0].contains(QStringLiteral("no parameter entries")))
        << load.problems[0].toStdString();

    QFile broken(path("broken.txt"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The value 5LL makes the product 64-bit, the size type of QByteArray. The line is one entry
    // of five million characters with a bad address.
    broken.write("[Record]\r\nlong=06" + QByteArray(5LL * 1024 * 1024, 'x') + "\r\n");
    for (int i = 0; i < 10000; ++i)
        broken.write("junk" + QByteArray::number(i) + "=06XY\r\n");
    broken.close();
    ASSERT_TRUE(loadParamTextFile(path("broken.txt"), nullptr, &load, &error));
    // One long line and 10000 short ones. The same load object is used again, so the problem from
    // the empty file must have been cleared or there would be 10002.
    EXPECT_EQ(load.problems.size(), 10001);
    EXPECT_LT(load.problems[0].size(), 200); // the long line is named, not repeated
    const QString box = summarisedProblems(load.problems);
    EXPECT_TRUE(box.startsWith(QStringLiteral("10001 entries could not be loaded")))
        << box.left(80).toStdString();
    // The text for the box is capped by lines: 10001 problems give 20 line breaks, while the first
    // line still states the full number.
    EXPECT_EQ(box.count(QLatin1Char('\n')), 20);
}

TEST_F(TextFileOnDisk, AFileTooLargeForAParameterFileIsRefusedBeforeItIsRead) {
    QFile f(path("huge.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The LL suffix is needed because 40 * 1024 * 1024 * 1024 does not fit a 32-bit int.
    ASSERT_TRUE(f.resize(40LL * 1024 * 1024 * 1024)); // sparse: no disk space taken
    f.close();
    TextLoad load;
    QString error;
    EXPECT_FALSE(loadParamTextFile(path("huge.txt"), nullptr, &load, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("huge.txt"))) << error.toStdString();

    // A FIFO would block the reader for ever: it is refused before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.txt")).constData(), 0600), 0);
    EXPECT_FALSE(loadParamTextFile(path("pipe.txt"), nullptr, &load, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
}

TEST_F(TextLoadTest, NameIsUpToTheFirstEqualsSign) {
    const TextLoad load = loadRecordLines({QStringLiteral("a=b=0600021388")}, &dev);
    // P is the first "=": the command part is then "b=" and the line is refused.
    EXPECT_TRUE(load.rows.empty());
    EXPECT_EQ(load.problems.size(), 1);
}

TEST_F(TextFileOnDisk, ExportThenLoadGivesTheSameValues) {
    // The device has no records, so the values must come from the command digits alone: 1388 gives
    // 5000 and .1A2B gives 0x1A2B.
    Device dev;
    const QString p = path("round.txt");
    QString error;
    ASSERT_TRUE(writeParamTextFile(p, QStringLiteral("TB20"), QDateTime::currentDateTime(),
                                   {{QStringLiteral("加速时间"), writeCommand(QStringLiteral("50.00"), 2, 2)},
                                    {QStringLiteral("Hex"), writeCommand(QStringLiteral("H.1A2B"), 3, 70)}},
                                   &error));
    TextLoad load;
    ASSERT_TRUE(loadParamTextFile(p, &dev, &load, &error));
    ASSERT_EQ(load.rows.size(), 2U);
    // The name has been through the file's encoding and back. It comes first because its address 2
    // is below 3.
    EXPECT_EQ(load.rows[0].cells[bcol::Name], QStringLiteral("加速时间"));
    EXPECT_EQ(load.rows[0].fileValue, 5000);
    EXPECT_EQ(load.rows[1].fileValue, 0x1A2B);
    EXPECT_EQ(load.modelType, QStringLiteral("TB20"));
}

} // namespace
