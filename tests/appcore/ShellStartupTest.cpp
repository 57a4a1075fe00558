// Start-up and shutdown sequences on a copy of the shipped data set.
#include "ShellStartup.h"
#include "DevTypes.h"
#include "Device.h"
#include "DeviceList.h"
#include "Language.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Runs whole start-ups and shutdowns on a program folder on disk, with a fake port and with
// recorders in place of windows. Start-up reads the settings, device types and device list, sets
// up the port, fills the bus queues and returns a runtime that holds the device list and the
// scheduler. Shutdown takes that runtime over by move and writes changed settings groups and a
// changed device list back. Some tests call only the settings half, readSettings and
// writeSettings. Settings, type lists and the record of failed saves live in the shared world, so
// a test that starts more than once resets it in between.
class ShellStartupTest : public ::testing::Test {
protected:
    void SetUp() override { resetAllWorlds(); }
    ShellRuntime start() { return ShellStartup::run(prog.path(), bus, &port, false); }
    ShellRuntime start(StartupView& view) { return ShellStartup::run(prog.path(), bus, &port, view, false); }
    Bus bus; // outlives every runtime a test starts
    ProgramDir prog;
    FakePort port;
};

// Writes down each start-up step as it is called; its port does not open.
class StepRecorder : public StartupView {
public:
    // The calls in the order they came, compared as a whole, so a missing, extra or moved step
    // fails the test.
    QStringList seq;
    void bindEvents(PollScheduler&) override { seq << "bind"; }
    void showLinkSettings() override { seq << "link"; }
    void applyTree() override { seq << "tree"; }
    bool loadBackground(const QString&) override {
        seq << "background";
        return true;
    }
    void applyDesktopColour(int c) override { seq << QString("colour %1").arg(c); }
    void loadLabels() override { seq << "labels"; }
    void applyWindowGeometry() override { seq << "geometry"; }
    void placeSerialPanel() override { seq << "panel"; }
    void applyFont(const QString&) override { seq << "font"; }
    void fixedFonts() override { seq << "fixed"; }
    void applyLanguageCaptions() override { seq << "captions"; }
    void finish() override { seq << "finish"; }
    // Reports a port that did not open; start-up still goes on to the serial panel step after it.
    bool openPort() override {
        seq << "open";
        return false;
    }
    void showSerialPanel() override { seq << "show serial"; }
};

// Shutdown with the tree states, labels and collection of a window that is not there.
class ShutdownRecorder : public HeadlessShutdownView {
public:
    QStringList seq;
    // One state per tree node, handed out as it is whatever number of devices is asked for, so a
    // test has to fill it to match the device list.
    std::vector<bool> expanded;
    void collect() override { seq << "collect"; }
    void saveLabels() override { seq << "labels"; }
    std::vector<bool> treeExpansion(int) override { return expanded; }
};

TEST_F(ShellStartupTest, ShippedDataSetStartsThreeDemoDrivesWithTheirRequests) {
    ShellRuntime rt = start();
    ASSERT_TRUE(rt.devices && rt.scheduler);
    ASSERT_EQ(rt.devices->count(), 3);
    EXPECT_EQ(rt.devices->at(0)->typeCode, "TB20");
    EXPECT_EQ(rt.devices->at(1)->typeCode, "KR31E");
    EXPECT_EQ(rt.devices->at(2)->typeCode, "AC60E");
    // Every enabled device is polled cyclically, each with requests of its own family.
    const auto& idle = bus.queues.cyclic;
    for (uint8_t station : {1, 2, 3}) {
        // Counts the cyclic requests that carry this station. Checking each station by itself
        // keeps one drive's requests from hiding that another has none.
        const auto n = std::count_if(idle.begin(), idle.end(),
                                     [&](const CommandRecord& r) { return r.station() == station; });
        EXPECT_GT(n, 0) << int(station);
    }
    EXPECT_EQ(port.portName, "SIM");
    EXPECT_EQ(port.baudRate, 9600);
    EXPECT_EQ(port.parity, Parity::None);
    EXPECT_EQ(port.readIntervalMs, 20);
    // Two different times come from the file: the scheduler's interval between polls, and the
    // port's read interval of 20 checked above.
    EXPECT_EQ(rt.scheduler->pollIntervalMs, 80);
    EXPECT_EQ(shellWorld().title, QStringLiteral("远程监控"));
    EXPECT_EQ(shellWorld().caption(), QStringLiteral("远程监控 -V1.3.6"));
    // Start-up leaves the settings file open.
    EXPECT_TRUE(shellWorld().file.isOpen());
    EXPECT_EQ(shellWorld().deviceTypeCodes->size(), 5);
}

TEST_F(ShellStartupTest, LinkSettingsAndLanguageComeFromTheFile) {
    // This replaces the whole shipped file, so every key not listed here falls back to its
    // default.
    writeAll(prog.lst("SysSet.dll"),
             "[SYS]\nEnglish=1\nFunPrefix=F\n[Device]\nCOM=/dev/ttyS3\nBandRate=19200\n"
             "Parity=Even parity\nStopBits=2\nTimeMs=150\nOutTimeMs=35\nFaseSend=1\n");
    ShellRuntime rt = start();
    EXPECT_EQ(port.portName, "/dev/ttyS3");
    EXPECT_EQ(port.baudRate, 19200);
    EXPECT_EQ(port.parity, Parity::Even);
    // The file's texts become the port's enum values: "Even parity" gives Parity::Even and
    // StopBits=2 gives StopBits::Two.
    EXPECT_EQ(port.stopBits, StopBits::Two);
    EXPECT_EQ(port.readIntervalMs, 35);
    EXPECT_EQ(rt.scheduler->pollIntervalMs, 150);
    EXPECT_TRUE(rt.scheduler->fastSend);
    // No title is stored, so the default one is used, in the language that English=1 selects.
    EXPECT_EQ(shellWorld().title, "Remote monitoring");
    EXPECT_TRUE(preferences().english);
    EXPECT_EQ(preferences().functionPrefix, "F");
    // No DevType section: no lists, every device stays TB20 and nothing is polled.
    EXPECT_FALSE(shellWorld().deviceTypeCodes.has_value());
    EXPECT_TRUE(bus.queues.cyclic.empty());
    EXPECT_EQ(rt.devices->at(1)->typeCode, "TB20");
}

TEST_F(ShellStartupTest, MissingFilesStartWithDefaultsAndTheFirstWriteCreatesTheSettings) {
    QFile::remove(prog.lst("SysSet.dll"));
    QFile::remove(prog.lst("dJSON.dll"));
    ShellRuntime rt = start();
    EXPECT_EQ(rt.devices->count(), 0);
    EXPECT_FALSE(shellWorld().deviceTypeCodes.has_value());
    EXPECT_EQ(port.portName, StoredSettings::defaultPort());
    EXPECT_EQ(rt.scheduler->pollIntervalMs, 80);
    EXPECT_EQ(shellWorld().settings.mainWindow->width, 1100);
    EXPECT_EQ(shellWorld().settings.mainWindow->height, 800);
    // Defaults alone are not worth a write; a marked group is what makes shutdown create the file.
    shellWorld().settings.link.markChanged();
    ASSERT_TRUE(ShellShutdown::run(std::move(rt)));
    IniFile after(prog.lst("SysSet.dll"));
    ASSERT_TRUE(after.load());
    // Only the marked link group is in the new file, with its defaults such as TimeMs=80. The
    // other groups leave no section behind.
    EXPECT_EQ(after.Sections(), QStringList{"Device"});
    EXPECT_EQ(after.readInteger("Device", "TimeMs", 0), 80);
    EXPECT_FALSE(QFile::exists(prog.lst("dJSON.dll"))); // an empty list is not written
}

TEST_F(ShellStartupTest, ViewStepsRunInStartUpOrder) {
    StepRecorder view;
    ShellRuntime rt = start(view);
    // The background and font steps do not appear: with no picture to load, the desktop colour is
    // applied instead. The window is complete, captions included, before the port is opened.
    EXPECT_EQ(view.seq, (QStringList{"bind", "link", "tree", "colour 16777215", "labels", "geometry", "panel",
                                     "fixed", "captions", "finish", "open", "show serial"}));
}

TEST_F(ShellStartupTest, UnloadableBackgroundIsClearedInTheFileAtOnce) {
    writeAll(prog.lst("SysSet.dll"), "; mine\n[SYS]\nBackground=missing.jpg\nColorBG=255\n");
    // Refuses every picture and notes the path it was asked for and whether a colour was applied
    // in its place.
    struct NoPicture : HeadlessStartupView {
        QString tried;
        bool colour = false;
        bool loadBackground(const QString& path) override {
            tried = path;
            return false;
        }
        void applyDesktopColour(int) override { colour = true; }
    } view;
    ShellRuntime rt = start(view);
    // The file stores the bare name; start-up puts the Lst folder in front of it.
    EXPECT_EQ(view.tried, "Lst/missing.jpg");
    EXPECT_FALSE(view.colour);
    // The file is read while the runtime still exists, so the correction does not wait for
    // shutdown. Only the Background line differs: the comment, the spelling ColorBG and its value
    // stay, and no other layout key is added.
    EXPECT_EQ(readAll(prog.lst("SysSet.dll")), QByteArray("; mine\n[SYS]\nBackground=\nColorBG=255\n"));
    EXPECT_TRUE(shellWorld().settings.layout->backgroundPicture.isEmpty());
}

TEST_F(ShellStartupTest, UnchangedRunWritesNothingButTreeExpansionStillSavesTheDeviceList) {
    const QByteArray settingsBefore = readAll(prog.lst("SysSet.dll"));
    const QByteArray devicesBefore = readAll(prog.lst("dJSON.dll"));
    ShellRuntime rt = start();
    std::vector<bool> loaded;
    loaded.reserve(static_cast<size_t>(rt.devices->count()));
    // Bit 0 of the flags byte holds whether the device's tree node is expanded.
    for (int i = 0; i < rt.devices->count(); ++i)
        loaded.push_back((rt.devices->at(i)->imageByte(devdata::kFlags) & 1) != 0);
    ASSERT_EQ(loaded.size(), 3u);
    ShutdownRecorder view;
    // The tree reports the states that were loaded, so applying them changes nothing and both
    // files must stay byte for byte the same.
    view.expanded = loaded;
    ASSERT_TRUE(ShellShutdown::run(std::move(rt), view));
    EXPECT_EQ(readAll(prog.lst("SysSet.dll")), settingsBefore);
    EXPECT_EQ(readAll(prog.lst("dJSON.dll")), devicesBefore);

    // The first run has used up its runtime and left its settings in the shared world, so the
    // second start begins from a clean one.
    resetAllWorlds();
    rt = start();
    std::vector<bool> flipped = loaded;
    // One changed node is enough to have the device list saved; the settings file must still stay
    // as it was.
    flipped[1] = !flipped[1];
    view.expanded = flipped;
    ASSERT_TRUE(ShellShutdown::run(std::move(rt), view));
    EXPECT_EQ(readAll(prog.lst("SysSet.dll")), settingsBefore);
    resetAllWorlds();
    // Read back from disk by a new list, to show that the second device's flag was stored and the
    // first one's was left alone.
    DeviceList back(prog.path());
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ((back.at(1)->imageByte(devdata::kFlags) & 1) != 0, flipped[1]);
    EXPECT_EQ((back.at(0)->imageByte(devdata::kFlags) & 1) != 0, loaded[0]);
}

TEST_F(ShellStartupTest, UnreadableSettingsFileIsNeverWrittenOver) {
    // Something is there that cannot be read as a file (root reads every plain file, so a folder
    // stands for it): the run goes on with defaults and shutdown does not replace it.
    QFile::remove(prog.lst("SysSet.dll"));
    QDir().mkpath(prog.lst("SysSet.dll"));
    ShellRuntime rt = start();
    EXPECT_TRUE(shellWorld().file.unreadable());
    // Without a mark shutdown would have nothing to write, and the test would not show that the
    // write is held back.
    shellWorld().settings.mainWindow.markChanged();
    EXPECT_FALSE(ShellShutdown::run(std::move(rt)));
    EXPECT_TRUE(QFileInfo(prog.lst("SysSet.dll")).isDir());
    // A save that was held back counts as failed: it makes shutdown return false, adds the file to
    // failedSaves and leaves a line in the message log.
    EXPECT_TRUE(shellWorld().failedSaves.contains(QStringLiteral("Lst/SysSet.dll")));
    bool said = false;
    for (const auto& m : messageLog().entries)
        said = said || m->text.startsWith(QStringLiteral("Lst/SysSet.dll: not saved"));
    EXPECT_TRUE(said);
}

TEST_F(ShellStartupTest, FailedDeviceListSaveIsReportedOnce) {
    ShellRuntime rt = start();
    ASSERT_GT(rt.devices->count(), 0);
    // Marks the list by hand, because an unchanged list is not saved and could not fail.
    rt.devices->changed = true;
    // The list file is replaced by a folder: it cannot be written.
    QFile::remove(prog.lst("dJSON.dll"));
    QDir().mkpath(prog.lst("dJSON.dll"));
    EXPECT_FALSE(ShellShutdown::run(std::move(rt)));
    EXPECT_EQ(shellWorld().failedSaves, QStringList{QStringLiteral("Lst/dJSON.dll")});
    // Counts the entries instead of looking for one, so that a second report of the same failure
    // is noticed.
    int saveLogs = 0;
    for (const auto& m : messageLog().entries)
        saveLogs += m->source == QStringLiteral("SaveJSON") ? 1 : 0;
    EXPECT_EQ(saveLogs, 1);
}

TEST_F(ShellStartupTest, BroadcastAndReservedStationsAreNeverPolled) {
    {
        DeviceList list(QString(), false);
        // The first byte of the image text is the station: 00 here, 01 for the next device and FA,
        // which is 250, for the third.
        list.addDevice(std::make_unique<Device>(QStringLiteral("bcast"), QStringLiteral("0000000001")));
        list.addDevice(std::make_unique<Device>(QStringLiteral("one"), QStringLiteral("0100000001")));
        list.addDevice(std::make_unique<Device>(QStringLiteral("r250"), QStringLiteral("FA00000001")));
        ASSERT_TRUE(list.saveFile(prog.lst("dJSON.dll")));
    }
    ShellRuntime rt = start();
    ASSERT_EQ(rt.devices->count(), 3);
    bool polledOne = false;
    for (const auto& r : bus.queues.cyclic) {
        // Modbus gives single devices the stations 1 to 247. Station 0 addresses all of them at
        // once and gets no answers, so polling it could never succeed.
        EXPECT_TRUE(r.station() >= 1 && r.station() <= 247) << int(r.station());
        polledOne = polledOne || r.station() == 1;
    }
    // Without this the loop above would also pass on an empty queue.
    EXPECT_TRUE(polledOne);
    int said = 0;
    for (const auto& m : messageLog().entries)
        said +=
            m->source == QStringLiteral("Station") && m->text.startsWith(QStringLiteral("Lst/dJSON.dll: "))
                ? 1
                : 0;
    // One message each for stations 0 and 250. Both devices stay in the list, as the count of 3
    // shows; they are just not polled.
    EXPECT_EQ(said, 2);
    ShellShutdown::run(std::move(rt));
}

TEST_F(ShellStartupTest, TreeWithFewerNodesThanDevicesLeavesThemAlone) {
    ShellRuntime rt = start();
    const uint8_t flagsBefore = rt.devices->at(0)->imageByte(devdata::kFlags);
    // One state against three devices: the states cannot be matched to the devices, so none is
    // applied and the list is not marked for saving.
    ShellShutdown::applyTreeExpansion(*rt.devices, {true});
    EXPECT_FALSE(rt.devices->changed);
    EXPECT_EQ(rt.devices->at(0)->imageByte(devdata::kFlags), flagsBefore);
}

// Each changed group writes its own keys and nothing else.
TEST_F(ShellStartupTest, ChangedGroupWritesOnlyItsKeys) {
    // Mine is a key the program does not know. English and COM are there beforehand, so their
    // presence afterwards does not show that a group wrote them.
    const QByteArray original = "; keep\n[SYS]\nEnglish=0\nMine=1\n\n[Device]\nCOM=SIM\n";
    using Mark = void (*)(ShellWorld&);
    struct Case {
        const char* group;
        Mark mark;
        // The section/key names this group adds or rewrites. Labels and channels expect none,
        // because marking them must not touch the settings file.
        QStringList keys;
    };
    const Case cases[] = {
        {"main window",
         [](ShellWorld& w) { w.settings.mainWindow.markChanged(); },
         {"SYS/ShowTree", "SYS/TreeWidth", "SYS/PanelLeft", "SYS/PanelTop", "SYS/FormHeight", "SYS/FormWidth",
          "SYS/FormLeft", "SYS/FormTop", "SYS/FunPrefix"}},
        {"monitor",
         [](ShellWorld& w) { w.settings.monitor.markChanged(); },
         {"LayOut/DispGrid", "SYS/Analog"}},
        {"parameter list",
         [](ShellWorld& w) { w.settings.parameterList.markChanged(); },
         {"LayOut/DlgHeight", "LayOut/DlgWidth", "LayOut/DlgInd", "LayOut/DlgGrid"}},
        {"link",
         [](ShellWorld& w) { w.settings.link.markChanged(); },
         {"Device/COM", "Device/BandRate", "Device/Parity", "Device/StopBits", "Device/TimeMs",
          "Device/OutTimeMs", "Device/FaseSend"}},
        {"layout",
         [](ShellWorld& w) { w.settings.layout.markChanged(); },
         {"SYS/Stretch", "SYS/English", "SYS/Background", "SYS/FormMax", "SYS/inParam", "SYS/keyBoard",
          "SYS/oscill", "SYS/fault", "SYS/MaxLen", "SYS/colorBG"}},
        {"fault log",
         [](ShellWorld& w) { w.settings.faultLog.markChanged(); },
         {"LayOut/faultHei", "LayOut/faultWid", "LayOut/faultGrid"}},
        {"batch",
         [](ShellWorld& w) { w.settings.batch.markChanged(); },
         {"LayOut/DebugHei", "LayOut/DebugWid", "LayOut/DebugTime", "LayOut/DebugGrid"}},
        {"oscilloscope",
         [](ShellWorld& w) { w.settings.oscilloscope.markChanged(); },
         {"CHART/OsciCB_CH1", "CHART/OsciCB_CH2", "CHART/OsciCB_CH3", "CHART/OsciCB_CH4", "CHART/Osci_Val1",
          "CHART/Osci_Val2", "CHART/Osci_Val3", "CHART/Osci_Val4", "CHART/OsciHeight", "CHART/OsciWidth",
          "CHART/OsciGrid", "CHART/OsciPanL", "CHART/OsciPanT", "CHART/OsciTimer", "CHART/MaxY", "CHART/MinY",
          "CHART/MaxX"}},
        {"readout",
         [](ShellWorld& w) { w.settings.readout.markChanged(); },
         {"LayOut/SerialHeight", "LayOut/SerialWidth", "LayOut/SerialGrid", "SYS/SerialShow",
          "SYS/SerialPower", "SYS/SerialFactory", "SYS/SerialStudy", "LayOut/SerialBut"}},
        {"report",
         [](ShellWorld& w) { w.settings.report.markChanged(); },
         {"Report/ReportSite", "Report/ReportOperator"}},
        {"labels", [](ShellWorld& w) { w.labelsChanged = true; }, {}},
        {"channels", [](ShellWorld& w) { w.channelsChanged = true; }, {}},
    };
    for (const Case& c : cases) {
        // Marks from the previous case would otherwise make its groups write their keys here too.
        resetAllWorlds();
        writeAll(prog.lst("SysSet.dll"), original);
        ShellStartup::readSettings(prog.path());
        StoredSettings& settings = shellWorld().settings;
        // Differs from the file: written only with its group.
        settings.link.remember([](StoredLinkSettings& l) { l.port = "/dev/ttyUSB7"; });
        // FormLeft and FormTop are written only for a known place, so the main window case needs
        // one. remember sets it without marking the group, which keeps it out of the other cases.
        settings.mainWindow.remember([](MainWindowSettings& m) {
            m.left = -40; // a place left of the primary screen
            m.top = 30;
        });
        // Keeps the language at the file's English=0, so the layout case writes back the same line
        // and the check on the start of the file holds for every case.
        applyLanguage(false);
        c.mark(shellWorld());
        ShutdownRecorder view;
        ASSERT_TRUE(ShellShutdown::writeSettings(view));
        EXPECT_EQ(view.seq.count("labels"), QString(c.group) == "labels" ? 1 : 0);

        IniFile after;
        after.loadFromBytes(readAll(prog.lst("SysSet.dll")));
        // Collects the keys that were not in the original text. English, Mine and COM are left out
        // here, because they are found whichever group was written.
        QStringList keys;
        for (const QString& sec : after.Sections())
            for (const QString& k : after.sectionKeys(sec))
                if (!(sec == "SYS" && (k == "English" || k == "Mine")) && !(sec == "Device" && k == "COM"))
                    keys << sec + '/' + k;
        // The link and layout groups own COM and English, so these keys are put back in for their
        // cases to match the expected lists.
        const bool link = c.keys.contains("Device/COM");
        if (link) keys << "Device/COM";
        if (c.keys.contains("SYS/English")) keys << "SYS/English";
        QStringList expected = c.keys;
        keys.sort();
        expected.sort();
        EXPECT_EQ(keys, expected) << c.group;
        EXPECT_EQ(after.readString("SYS", "Mine", ""), "1");
        EXPECT_TRUE(readAll(prog.lst("SysSet.dll")).startsWith("; keep\n[SYS]\nEnglish=0\n"));
        // The remembered port tells whether the link group was written: its own case gives
        // /dev/ttyUSB7, while in all others the file still says SIM.
        EXPECT_EQ(after.readString("Device", "COM", ""), link ? "/dev/ttyUSB7" : "SIM");
    }
}

TEST_F(ShellStartupTest, GroupsAreWrittenInShutdownOrder) {
    // In an empty file new sections and keys are added at the end, so their order afterwards is
    // the order in which the groups wrote them.
    writeAll(prog.lst("SysSet.dll"), "");
    ShellStartup::readSettings(prog.path());
    markEveryGroupChanged(shellWorld().settings);
    shellWorld().labelsChanged = shellWorld().channelsChanged = true;
    ShutdownRecorder view;
    ASSERT_TRUE(ShellShutdown::writeSettings(view));
    // The view's current state is collected first and once, before anything is saved.
    EXPECT_EQ(view.seq, (QStringList{"collect", "labels"}));
    IniFile after;
    after.loadFromBytes(readAll(prog.lst("SysSet.dll")));
    // SYS (the main window) first, then LayOut (the monitor), Device, CHART, Report.
    EXPECT_EQ(after.Sections(), (QStringList{"SYS", "LayOut", "Device", "CHART", "Report"}));
    EXPECT_EQ(after.sectionKeys("SYS").first(), "ShowTree");
    EXPECT_EQ(after.sectionKeys("LayOut").first(), "DispGrid");
    // faultHei comes straight after the monitor's only LayOut key, so the fault log is the next
    // group to write into this section.
    EXPECT_EQ(after.sectionKeys("LayOut")[1], "faultHei");
}

TEST_F(ShellStartupTest, PrefixChangedDuringTheRunIsWrittenBack) {
    ShellStartup::readSettings(prog.path());
    // The prefix is changed in the shared preferences and not in a settings group. The main window
    // group writes it as FunPrefix, so that group has to be marked for the change to reach the
    // file.
    preferences().functionPrefix = "F";
    shellWorld().settings.mainWindow.markChanged();
    ASSERT_TRUE(ShellShutdown::writeSettings());
    IniFile after(prog.lst("SysSet.dll"));
    after.load();
    EXPECT_EQ(after.readString("SYS", "FunPrefix", ""), "F");
    EXPECT_EQ(after.readString("DevType", QStringLiteral("通用变频器TB20"), ""), "TB20"); // untouched
}

TEST(ProgramDir, FolderOfAnExecutableOrADirectory) {
    QTemporaryDir d;
    EXPECT_EQ(ShellStartup::programDirOf(d.path()), d.path() + '/');
    // Nothing named drivedesk exists in the folder, so a path that is not a directory is taken as
    // the executable's and loses its last part. Both forms end in a slash, so a file name can be
    // added directly.
    EXPECT_EQ(ShellStartup::programDirOf(d.path() + "/drivedesk"), d.path() + '/');
}

} // namespace
