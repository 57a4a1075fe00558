// The INI reader/writer: look-ups, defaults, writes that touch one line, encodings, atomic save.
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Loads INI text from bytes in memory, reads or writes single keys, and compares the resulting
// bytes with the expected ones. Comparing whole byte strings shows that an edit leaves comments,
// spacing, unknown keys and line ends elsewhere as they were. Only the last test goes through load
// and save on disk.
IniFile fromText(const QByteArray& bytes) {
    IniFile ini;
    ini.loadFromBytes(bytes);
    return ini;
}

// Holds what a rewrite could easily lose: CRLF line ends, both comment signs, spaces around a key
// and its value, a key the program does not know, a blank line and a quoted value.
const QByteArray kSample = "; settings written by hand\r\n"
                           "[SYS]\r\n"
                           "English=0\r\n"
                           "  MaxLen = 12  \r\n"
                           "Unknown=keep me\r\n"
                           "\r\n"
                           "# another comment\r\n"
                           "[Device]\r\n"
                           "COM=COM2\r\n"
                           "Title=\"quoted value\"\r\n";

TEST(IniFile, LookUpsIgnoreCaseOfSectionsAndKeys) {
    const IniFile ini = fromText(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Spaces around the key and the value are dropped, so "  MaxLen = 12  " gives "12", and the
    // quotes around a value are not part of it.
    const Case cases[] = {
        {"SYS", "English", "0"},
        {"sys", "ENGLISH", "0"},
        {"Sys", "maxlen", "12"},
        {"device", "com", "COM2"},
        {"DEVICE", "Title", "quoted value"},
        {"SYS", "Missing", "<def>"},
        {"NoSuch", "COM", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "<def>"), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
}

TEST(IniFile, NumbersAndBooleansFallBackToTheDefaultWhenNotNumeric) {
    // A value must be a number as a whole: "12abc" gives the default 99 and not 12. For booleans a
    // number other than 0, such as 5, counts as true.
    const IniFile ini = fromText("[A]\nn=42\nneg=-7\nbad=12abc\nempty=\nb1=1\nb0=0\nb5=5\n");
    EXPECT_EQ(ini.readInteger("A", "n", 0), 42);
    EXPECT_EQ(ini.readInteger("A", "neg", 0), -7);
    EXPECT_EQ(ini.readInteger("A", "bad", 99), 99);
    EXPECT_EQ(ini.readInteger("A", "empty", 99), 99);
    EXPECT_EQ(ini.readInteger("A", "absent", 99), 99);
    EXPECT_TRUE(ini.readBool("A", "b1", false));
    EXPECT_FALSE(ini.readBool("A", "b0", true));
    EXPECT_TRUE(ini.readBool("A", "b5", false));
    EXPECT_TRUE(ini.readBool("A", "absent", true));
}

TEST(IniFile, FirstOccurrenceWinsForDuplicateSectionsAndKeys) {
    // [a] is a second [A] because case is ignored, so neither its k=3 nor its j=4 is seen.
    const IniFile ini = fromText("[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(ini.readInteger("A", "k", 0), 1);
    EXPECT_EQ(ini.readInteger("A", "j", 0), 0); // only the first [A] counts
}

TEST(IniFile, UnchangedFileRoundTripsByteForByte) {
    // Besides the sample, these cover text before the first section with no final line end, an
    // empty file, and a UTF-8 byte order mark, which must come back too.
    const QByteArray inputs[] = {kSample, "no final line end\n[X]\nk=v", "", "\xEF\xBB\xBF[S]\nk=v\n"};
    for (const QByteArray& in : inputs)
        EXPECT_EQ(fromText(in).toBytes(), in);
}

TEST(IniFile, WriteChangesOnlyThatKeysLine) {
    IniFile ini = fromText(kSample);
    ini.writeString("sys", "MAXLEN", "20");
    // The changed line is built anew as key=value: the file's spelling MaxLen stays although the
    // caller wrote MAXLEN, the spaces go, and the line keeps its CRLF.
    QByteArray expected = kSample;
    expected.replace("  MaxLen = 12  \r\n", "MaxLen=20\r\n");
    EXPECT_EQ(ini.toBytes(), expected);
    EXPECT_TRUE(ini.isModified());
}

TEST(IniFile, NewKeysJoinTheEndOfTheirSectionAndNewSectionsTheEndOfTheFile) {
    IniFile ini = fromText("[A]\nk=1\n\n[B]\nx=2\n");
    ini.writeInteger("A", "n", 5);
    ini.writeBool("C", "flag", true);
    // The key n goes in after k=1 and before the blank line, so the gap between the sections
    // stays. The new section gets a blank line before it, and true is written as 1.
    EXPECT_EQ(ini.toBytes(), QByteArray("[A]\nk=1\nn=5\n\n[B]\nx=2\n\n[C]\nflag=1\n"));
}

TEST(IniFile, ValueWithLineBreakStaysOneLine) {
    IniFile ini = fromText("[A]\nk=1\n");
    // A break kept in the value would make "[B]" a section header at the next load. Each break
    // character becomes one space, so \r\n leaves two before "[B]".
    ini.writeString("A", "k", "one\ntwo\r\n[B]");
    EXPECT_EQ(ini.Sections(), QStringList{"A"});
    EXPECT_EQ(ini.readString("A", "k", ""), "one two  [B]");
}

TEST(IniFile, SectionLinesSkipBlankAndCommentLines) {
    const IniFile ini =
        fromText("[DevType]\n; comment\n通用变频器=TB20\n\n  恒压供水=KR31E  \n[TB20]\n0310=0000010A\n");
    // Lines come back trimmed and in file order, which matters to callers that address them by
    // position, such as the device type list.
    EXPECT_EQ(ini.sectionLines("devtype"), (QStringList{"通用变频器=TB20", "恒压供水=KR31E"}));
    EXPECT_EQ(ini.sectionKeys("DevType"), (QStringList{"通用变频器", "恒压供水"}));
    EXPECT_TRUE(ini.sectionLines("none").isEmpty());
}

TEST(IniFile, EncodingIsDetectedAndKeptOnWrite) {
    const QString company = QStringLiteral("远程监控");
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    // The byte FF cannot occur in valid UTF-8, so this text cannot pass as UTF-8 and is read as
    // GB18030.
    const QByteArray gbBytes =
        QByteArray("[SYS]\nCompany=") + QByteArray(gb.encode(company)) + "\n; \xFF\xFE raw\n";

    struct Case {
        QByteArray bytes;
        IniFile::Encoding enc;
    };
    const Case cases[] = {
        {QByteArray("[SYS]\nCompany=") + company.toUtf8() + "\n", IniFile::Encoding::Utf8},
        {QByteArray("\xEF\xBB\xBF[SYS]\nCompany=") + company.toUtf8() + "\n", IniFile::Encoding::Utf8Bom},
        {gbBytes, IniFile::Encoding::Gb18030},
    };
    for (const Case& c : cases) {
        IniFile ini = fromText(c.bytes);
        EXPECT_EQ(ini.encoding(), c.enc);
        EXPECT_EQ(ini.readString("SYS", "Company", ""), company);
        ini.writeString("SYS", "Company", QStringLiteral("监控"));
        // The written bytes are loaded anew, so the encoding has to be recognised from the file's
        // content alone and not from what the first object remembered.
        IniFile again = fromText(ini.toBytes());
        EXPECT_EQ(again.encoding(), c.enc);
        EXPECT_EQ(again.readString("SYS", "Company", ""), QStringLiteral("监控"));
    }
    // Bytes that are no valid text survive untouched lines.
    IniFile ini = fromText(gbBytes);
    // Writing the value that is already there encodes the line to the same bytes again, so the
    // whole file must match, including the raw FF FE in the comment.
    ini.writeString("SYS", "Company", company);
    EXPECT_EQ(ini.toBytes(), gbBytes);
}

TEST(IniFile, SaveReplacesTheFileAndAFailedSaveLeavesItIntact) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Lst/SysSet.dll");
    IniFile ini(path);
    EXPECT_FALSE(ini.load()); // missing: empty content
    ini.writeString("SYS", "English", "1");
    ASSERT_TRUE(ini.save()); // creates the Lst folder
    IniFile back(path);
    ASSERT_TRUE(back.load());
    EXPECT_TRUE(back.readBool("SYS", "English", false));

    // A path below a regular file cannot be written.
    IniFile bad(path + "/x.ini");
    bad.writeString("A", "k", "v");
    EXPECT_FALSE(bad.save());
    // The failed save used this file as if it were a folder, so its content is compared to show
    // that it was not touched. A file made from nothing gets plain \n line ends.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[SYS]\nEnglish=1\n"));
}

} // namespace
