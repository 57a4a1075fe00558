// Grid width texts, analogue scalings, key defaults and the settings file's idle closing.
#include "AnalogScale.h"
#include "GridWidths.h"
#include "IniFile.h"
#include "Preferences.h"
#include "SettingsFile.h"
#include "StoredSettings.h"
#include "TestSupport.h"

#include <QTime>
#include <gtest/gtest.h>

namespace {

// Checks the text forms that settings take in the INI file and the rules for when they are written
// back. Column widths and analogue scalings are hex strings with their own decoders, while
// StoredSettings reads plain keys and such strings into groups. Each group carries its own changed
// mark: reading and remember leave it alone, update and markChanged set it, and writeChanged puts
// only marked groups into an IniFile. SettingsFile holds an IniFile while it is open and writes
// its changes to disk on closing, either by call or after enough idle ticks.
TEST(GridWidths, TextsEncodeAndDecodeColumnWidths) {
    // Each width takes four hex digits: 75 is 004B and 330 is 014A.
    EXPECT_EQ(gridWidthsToText({75, 330}), "004B014A");
    EXPECT_EQ(gridWidthsToText(QList<int>(15, 80)), QString("0050").repeated(15));
    EXPECT_EQ(gridWidthsToText({}), "");

    struct Case {
        const char* text;
        QList<int> designed;
        QList<int> expected;
    };
    // The bounds replace a bad width with 80 and not with the nearest bound: 0000 and FFFF both
    // give 80. The same happens to the last word of the long text, where 0001 is below 2. Only a
    // word that is missing or incomplete falls back to the designed width.
    const Case cases[] = {
        {"0000FFFF0064", {10, 20, 30}, {80, 80, 100}}, // below 2 and above 899 give 80
        {"00020383", {10, 20}, {2, 899}},              // both bounds are kept
        {"", {10, 20}, {10, 20}},                      // empty: as designed
        {"004B", {10, 20, 30}, {75, 20, 30}},          // missing words keep the design
        {"004B0", {10, 20}, {75, 20}},                 // odd final digit ignored
        {"004B014A002B00460044004B0036008E00740001",   // the batch window's default
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {75, 330, 43, 70, 68, 75, 54, 142, 116, 80}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gridWidthsFromText(c.text, c.designed), c.expected) << c.text;

    // More than 50 columns: the text holds at most 100 bytes.
    QList<int> many(60, 7);
    // Four digits are two bytes, so 100 bytes hold 50 widths. The 50th column takes its stored
    // 100, and the 51st keeps the designed 7 although the text has a word for it.
    const QList<int> got = gridWidthsFromText(QString("0064").repeated(60), many);
    EXPECT_EQ(got[49], 100);
    EXPECT_EQ(got[50], 7);
}

TEST(AnalogScales, StoredTextIsKeptAndDecodes) {
    // Four records of ten hex digits: four for the slope, where 1000 (4096) means 1.0, four for
    // the offset as a signed 16-bit number, and two for the extra byte. So 1000FFFF0A reads as
    // slope 1.0, offset -1 and extra 10, and the offset 8000 in the last record is -32768.
    const QString text = "1000FFFF0A"
                         "0800000105"
                         "2000000000"
                         "0001800080";
    bool ok = false;
    const AnalogScales s = decodeAnalog(text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(s[0].slope, 1.0);
    EXPECT_EQ(s[0].offset, -1);
    EXPECT_EQ(s[0].extra, 10);
    EXPECT_DOUBLE_EQ(s[1].slope, 0.5);
    EXPECT_EQ(s[1].offset, 1);
    EXPECT_EQ(s[3].offset, -32768);
    EXPECT_EQ(encodeAnalog(s), text);
    // Lower case, empty or short texts are written back as they were while nothing changed.
    for (const QString& t : {text.toLower(), QString(), QString("12AB")})
        EXPECT_EQ(analogTextToStore(t, decodeAnalog(t)), t);
    // Once a value differs from what the old text decodes to, the text is built anew. A slope of
    // 0.25 is 1024 of 4096, written as 0400, and the other records come out as before.
    AnalogScales changed = s;
    changed[2].slope = 0.25;
    EXPECT_EQ(analogTextToStore(text, changed), "1000FFFF0A"
                                                "0800000105"
                                                "0400000000"
                                                "0001800080");
}

TEST(StoredSettingsValues, MissingOrBadKeysGiveTheDefaults) {
    IniFile ini;
    // MaxLen is not a number and TreeWidth is empty, so both read like missing keys. MaxY is valid
    // and is stored in hundredths, so 999 gives an axis end of 9.99, while the missing MinY gives
    // 1.0.
    ini.loadFromBytes("[SYS]\nMaxLen=abc\nTreeWidth=\n[CHART]\nMaxY=999\n");
    StoredSettings s;
    s.readAll(ini);
    EXPECT_EQ(s.layout->maxRegistersPerRead, 12);
    EXPECT_EQ(s.mainWindow->treeWidth, 150);
    EXPECT_EQ(s.branding->title, QStringLiteral("远程监控"));
    EXPECT_EQ(s.branding->titleEnglish, "Remote monitoring");
    EXPECT_EQ(s.link->port, StoredSettings::defaultPort());
    EXPECT_EQ(s.link->parity, "NO check");
    EXPECT_EQ(s.batch->columnWidths, "004B014A002B00460044004B0036008E00740001");
    EXPECT_EQ(s.readout->workbookLayout, 3582);
    EXPECT_TRUE(s.layout->stretchBackground);
    EXPECT_EQ(s.layout->desktopColour, 16777215);
    EXPECT_DOUBLE_EQ(s.oscilloscope->axisMax(), 9.99);
    EXPECT_DOUBLE_EQ(s.oscilloscope->axisMin(), 1.0);
    EXPECT_FALSE(s.anyChanged()); // reading is no change
}

TEST(StoredSettingsValues, RequestLengthIsKeptWithinOneToThirty) {
    // A number outside the range is moved to the nearer bound and does not fall back to the
    // default of 12: -5 gives 1 and 99 gives 30.
    const std::pair<const char*, int> cases[] = {{"0", 1},   {"-5", 1},  {"1", 1},
                                                 {"30", 30}, {"99", 30}, {"20", 20}};
    for (const auto& [text, expected] : cases) {
        IniFile ini;
        ini.loadFromBytes(QByteArray("[SYS]\nMaxLen=") + text + "\n");
        StoredSettings s;
        s.readAll(ini);
        EXPECT_EQ(s.layout->maxRegistersPerRead, expected) << text;
    }
}

// A window's first showing reads its own group again: not other groups, and not the
// oscilloscope's cursors and axes, which are read at start only.
TEST(StoredSettingsValues, RereadingAGroupReadsOnlyItsKeys) {
    IniFile ini;
    ini.loadFromBytes(
        "[LayOut]\nDlgWidth=700\nfaultHei=300\n[CHART]\nOsci_Val2=300\nOsciCB_CH3=0\nMaxY=500\n");
    StoredSettings s;
    s.reread(ini, s.parameterList);
    EXPECT_EQ(s.parameterList->width, 700);
    // The file says 300, but the fault log group was not read, so it still has its default height
    // of 360.
    EXPECT_EQ(s.faultLog->height, 360);
    s.reread(ini, s.oscilloscope);
    // The stored 300 is held at the top of the byte's range. Cutting it to a byte would have given
    // 44.
    EXPECT_EQ(s.oscilloscope->channelRecords[1], 255); // a channel's record is one byte
    EXPECT_FALSE(s.oscilloscope->channelsShown[2]);
    EXPECT_TRUE(s.oscilloscope->channelsShown[0]);
    // The file's MaxY=500 is passed over when a group is read again, so the axis keeps the value
    // it had, here the default 999.
    EXPECT_EQ(s.oscilloscope->axisTopHundredths, 999);
    EXPECT_FALSE(s.anyChanged());
}

// update marks its group for shutdown; remember keeps the value without marking.
TEST(StoredSettingsValues, UpdateMarksItsGroupRememberDoesNot) {
    StoredSettings s;
    s.readout.remember([](ReadoutSettings& r) { r.columnWidths = "0050"; });
    EXPECT_EQ(s.readout->columnWidths, "0050");
    EXPECT_FALSE(s.anyChanged());
    s.batch.update([](BatchSettings& b) { b.interval = "50"; });
    EXPECT_TRUE(s.batch.isChanged());
    EXPECT_FALSE(s.readout.isChanged());
    IniFile ini;
    s.writeChanged(ini);
    EXPECT_EQ(ini.Sections(), QStringList{"LayOut"});
    // The readout's column widths belong in LayOut as well. They are missing here because that
    // group was only remembered, so an unmarked value reaches the file only when its group is
    // marked for another reason.
    EXPECT_EQ(ini.sectionKeys("LayOut"), (QStringList{"DebugHei", "DebugWid", "DebugTime", "DebugGrid"}));
    s.forgetChanges();
    EXPECT_FALSE(s.anyChanged());
}

// The file as every group writes it: into a new file (the keys in their order, the defaults in
// their formats) and over a file that holds every key (read and written back byte for byte).
TEST(StoredSettingsValues, EveryGroupWritesTheFileAsBefore) {
    // FormLeft and FormTop are absent because no window place is known yet. Key order counts,
    // since the result is compared byte for byte.
    const QByteArray fresh =
        "[SYS]\nShowTree=0\nTreeWidth=150\nPanelLeft=1\nPanelTop=200\nFormHeight=800\n"
        "FormWidth=1100\nFunPrefix=P\nAnalog=\nSerialShow=1\nSerialPower=1\n"
        "SerialFactory=1\nSerialStudy=1\nStretch=1\nEnglish=0\nBackground=\nFormMax=0\n"
        "inParam=1\nkeyBoard=1\noscill=1\nfault=1\nMaxLen=12\ncolorBG=16777215\n\n"
        "[LayOut]\nDispGrid=\nfaultHei=360\nfaultWid=950\nfaultGrid=\nDebugHei=668\n"
        "DebugWid=1078\nDebugTime=200\nDebugGrid=004B014A002B00460044004B0036008E00740001\n"
        "DlgHeight=580\nDlgWidth=950\nDlgInd=0\nDlgGrid=\nSerialHeight=580\n"
        "SerialWidth=950\nSerialGrid=\nSerialBut=\n\n"
        "[Device]\nCOM=" +
        StoredSettings::defaultPort().toUtf8() +
        "\nBandRate=9600\nParity=NO check\nStopBits=1\nTimeMs=80\nOutTimeMs=20\n"
        "FaseSend=0\n\n"
        "[CHART]\nOsciCB_CH1=1\nOsciCB_CH2=1\nOsciCB_CH3=1\nOsciCB_CH4=1\nOsci_Val1=0\n"
        "Osci_Val2=0\nOsci_Val3=0\nOsci_Val4=0\nOsciHeight=450\nOsciWidth=950\nOsciGrid=\n"
        "OsciPanL=390\nOsciPanT=0\nOsciTimer=500\nMaxY=999\nMinY=100\nMaxX=100\n\n"
        "[Report]\nReportSite=\nReportOperator=\n";
    // The keys stand in an order of their own, with foreign keys and sections between them and the
    // Analog text in lower case. Writing the same values back must neither move, add nor reformat
    // a line. The values differ from the defaults in most places, so a key that was not read would
    // show up as a changed line.
    const QByteArray full =
        "; mine\n[SYS]\nCompany=Acme\nShowTree=1\nTreeWidth=222\nFormHeight=700\nFormWidth=900\n"
        "FormLeft=-50\nFormTop=10\nPanelLeft=5\nPanelTop=6\nFormMax=1\nBackground=bk.jpg\nStretch=0\n"
        "colorBG=0\ninParam=0\nkeyBoard=0\noscill=0\nfault=0\nMaxLen=30\nAnalog=1000ffff0a0800000105\n"
        "SerialShow=0\nSerialPower=0\nSerialFactory=0\nSerialStudy=0\nlastName=2\nFunPrefix=F\n"
        "English=1\nUnknown=keep me\n\n"
        "[Device]\nCOM=/dev/ttyS9\nBandRate=19200\nParity=Even parity\nStopBits=2\nTimeMs=150\n"
        "OutTimeMs=35\nFaseSend=1\n"
        "[LayOut]\nDispGrid=009A0050\nDlgHeight=1\nDlgWidth=2\nDlgInd=3\nDlgGrid=00500050\nDebugHei=4\n"
        "DebugWid=5\nDebugTime=77\nDebugGrid=\nfaultHei=6\nfaultWid=7\nfaultGrid=0001\nSerialHeight=8\n"
        "SerialWidth=9\nSerialGrid=0002\nSerialBut=Output excel\nSerialPrint=12\n"
        "[CHART]\nOsci_Val1=5\nOsci_Val2=255\nOsci_Val3=0\nOsciCB_CH2=0\nOsciHeight=11\nOsciWidth=12\n"
        "OsciGrid=0003\nOsciPanL=13\nOsciPanT=14\nOsciTimer=15\nX1Pos=16\nX2Pos=-1\nY1Pos=18\nMaxY=19\n"
        "MinY=-20\nMaxX=21\nOsciCB_CH1=1\nOsciCB_CH3=1\nOsciCB_CH4=1\nOsci_Val4=0\n"
        "[Registers]\nCount=2\nWindow1=1,3,0x3000,10,1000,unsigned,ABCD\n"
        "Window2=2,3,0x3001,1,500,signed,ABCD,stopped\nWindow3=\nWindow4=old\n"
        "[Report]\nReportSite=Werk\nReportOperator=Wang\n[DevType]\nX=TB20\n";
    const std::pair<QByteArray, QByteArray> cases[] = {{"", fresh}, {full, full}};
    for (const auto& [before, after] : cases) {
        // The function prefix and the language live in preferences shared by the whole process.
        // Without a reset, values from an earlier test or case could end up in the text written
        // here.
        resetPreferences();
        IniFile ini;
        ini.loadFromBytes(before);
        StoredSettings s;
        s.readAll(ini);
        // writeChanged skips unmarked groups, and reading marks none, so without this step the
        // first case would write nothing at all.
        markEveryGroupChanged(s);
        s.writeChanged(ini);
        EXPECT_EQ(ini.toBytes(), after);
    }
    // The last case read FunPrefix=F and English=1, so the shared preferences are put back for the
    // tests that follow.
    resetPreferences();
}

// The main window's place is written once it is known, wherever it is (left of or above the
// primary screen too), and read back as written.
TEST(StoredSettingsValues, WindowPlaceIsWrittenOnceKnown) {
    StoredSettings s;
    s.readAll(IniFile());
    EXPECT_EQ(s.mainWindow->left, MainWindowSettings::kNoPlace);
    EXPECT_EQ(s.mainWindow->top, MainWindowSettings::kNoPlace);
    // The group is marked while its place is still unknown: its other keys are written, but
    // FormLeft and FormTop are left out, so no made-up position is read at the next start.
    s.mainWindow.markChanged();
    IniFile unplaced;
    s.writeChanged(unplaced);
    EXPECT_TRUE(unplaced.valueExists("SYS", "FormWidth"));
    EXPECT_FALSE(unplaced.valueExists("SYS", "FormLeft"));
    EXPECT_FALSE(unplaced.valueExists("SYS", "FormTop"));

    s.mainWindow.update([](MainWindowSettings& m) {
        // A negative value and 0 are both real positions, so neither may be taken for an unknown
        // place.
        m.left = -1280;
        m.top = 0;
    });
    IniFile placed;
    s.writeChanged(placed);
    StoredSettings back;
    back.readAll(placed);
    EXPECT_EQ(back.mainWindow->left, -1280);
    EXPECT_EQ(back.mainWindow->top, 0);
}

TEST(StoredSettingsValues, AxisIsStoredTimesHundredRounded) {
    OscilloscopeSettings o;
    // 12.346 times 100 is 1234.6 and becomes 1235; -0.006 times 100 is -0.6 and becomes -1.
    // Cutting off the fraction would give 1234 and 0.
    o.setAxis(12.346, -0.006);
    EXPECT_EQ(o.axisTopHundredths, 1235);
    EXPECT_EQ(o.axisBottomHundredths, -1);
}

// The temporary folder belongs to the fixture and so outlives the SettingsFile objects that the
// tests create as local variables.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { resetAllWorlds(); }
    QTemporaryDir dir;
};

TEST_F(SettingsFileTest, IdleTicksCloseTheFileAndWritePendingChanges) {
    SettingsFile f;
    f.setFileName(dir.filePath("Lst/SysSet.dll"));
    EXPECT_EQ(f.idleTick(), ""); // closed: nothing happens
    EXPECT_EQ(f.idleTicksLeft, 20);
    f.open();
    f.ini().writeString("SYS", "English", "1");
    // A fixed time makes the closing message predictable.
    const QTime t(12, 34, 56);
    // Twenty ticks use up the count without closing the file. It is the next tick, which finds
    // nothing left, that writes the change, closes the file and sets the count back to 20.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(f.idleTick(t), "") << i;
    EXPECT_TRUE(f.isOpen());
    EXPECT_EQ(f.idleTick(t), "SysSet file Close 12:34:56");
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.idleTicksLeft, 20);
    EXPECT_EQ(readAll(f.fileName()), QByteArray("[SYS]\nEnglish=1\n"));

    // The count is not reset by reopening.
    f.open();
    for (int i = 0; i < 5; ++i)
        f.idleTick(t);
    f.close();
    f.open();
    int ticks = 0;
    while (f.isOpen() && ticks < 100) {
        f.idleTick(t);
        ++ticks;
    }
    // Five ticks before the close left 15 of 20. Those 15 run out after reopening and the 16th
    // closes the file. A count reset by close or open would have needed 21.
    EXPECT_EQ(ticks, 16);
}

TEST_F(SettingsFileTest, ClosingWithoutChangesDoesNotCreateTheFile) {
    SettingsFile f;
    f.setFileName(dir.filePath("Lst/SysSet.dll"));
    f.open();
    // Closing succeeds with nothing to write, so a run that changes no setting leaves no new file
    // behind.
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(QFile::exists(f.fileName()));
}

TEST_F(SettingsFileTest, UnwritableFileIsLoggedAndCounted) {
    // A plain file stands where the settings folder would have to be, so the folder cannot be made
    // and the write fails.
    writeAll(dir.filePath("blocker"), "x");
    SettingsFile f;
    f.setFileName(dir.filePath("blocker/SysSet.dll"));
    f.open();
    f.ini().writeInteger("SYS", "MaxLen", 5);
    EXPECT_FALSE(f.close());
    EXPECT_EQ(f.failedWrites, 1);
    // The file counts as closed even though its change could not be written; the failure shows in
    // the return value and in failedWrites.
    EXPECT_FALSE(f.isOpen());
}

} // namespace
