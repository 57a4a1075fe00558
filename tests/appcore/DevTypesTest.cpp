// Device type list, per-type request sections with their family fallbacks, captions.
#include "DevTypes.h"
#include "Device.h"
#include "DeviceList.h"
#include "Language.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Writes small settings files into a temporary folder and checks what the device type code makes
// of them. Type lines fill the shared lists of names and codes, a device's type index picks a code
// from them, and that code names the section whose lines become commands in the bus queues. Cyclic
// requests are queued when types are assigned or when asked for directly; one-shot commands for a
// device list follow in a separate call. The settings file object and the type lists belong to the
// shared world, so SetUp resets it before it points the file name at the folder.
class DevTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAllWorlds();
        shellWorld().file.setFileName(dir.filePath("Lst/SysSet.dll"));
    }
    // The file object is closed once the new bytes are on disk, so that the next look-up opens the
    // file again instead of answering from content it read earlier.
    void settings(const QByteArray& bytes) {
        writeAll(dir.filePath("Lst/SysSet.dll"), bytes);
        shellWorld().file.close();
    }
    // Builds a device straight from its image bytes: the type index is a whole byte, while enabled
    // is bit 0 of the options byte.
    static std::unique_ptr<Device> device(const QString& name, uint8_t station, uint8_t typeIndex,
                                          bool enabled) {
        auto d = std::make_unique<Device>(name);
        d->setStation(station);
        d->setImageByte(devdata::kTypeIndex, typeIndex);
        d->setImageByte(devdata::kOptions, enabled ? 0x01 : 0x00);
        return d;
    }
    const std::vector<CommandRecord>& idle() { return bus.queues.cyclic; }
    const std::vector<CommandRecord>& once() { return bus.queues.oneShot; }
    Bus bus;
    QTemporaryDir dir;
};

TEST_F(DevTypesTest, TypeListStopsAtTheFirstMalformedLine) {
    struct Case {
        QStringList lines;
        QStringList codes;
        QString logged;
    };
    const QString name28 = QString(28, u'名');
    // A name before the first '=' passes with 3 to 28 characters: "ab" and the 29-character name
    // are refused, while 28 Chinese characters pass, so characters count and not bytes. Reading
    // ends at the refused line, so the valid "xyz=AC60E" after "ab=KR31E" is not taken. A code of
    // 120 characters is cut to 99, and "abc=a=b" splits at the first '=' only.
    const Case cases[] = {
        {{"通用变频器=TB20", "abc=KR31E"}, {"TB20", "KR31E"}, {}},
        {{"abcd=TB20", "ab=KR31E", "xyz=AC60E"}, {"TB20"}, "error input ab=KR31E"},
        {{"noequals", "abc=TB20"}, {}, "error input noequals"},
        {{name28 + "=GX90E", name28 + "x=WQ20E"}, {"GX90E"}, "error input " + name28 + "x=WQ20E"},
        {{"abc=" + QString(120, u'T')}, {QString(99, u'T')}, {}},
        {{"abc=a=b"}, {"a=b"}, {}},
    };
    for (const Case& c : cases) {
        resetMessageLog();
        bus = Bus{};
        EXPECT_EQ(loadDeviceTypes(c.lines), c.codes.size());
        EXPECT_EQ(*shellWorld().deviceTypeCodes, c.codes);
        // Names and codes are looked up by the same index, so both lists must have the same length
        // even when loading stopped early.
        EXPECT_EQ(shellWorld().deviceTypeNames->size(), c.codes.size());
        if (!c.logged.isEmpty())
            EXPECT_TRUE(logHas(c.logged)) << c.logged;
        else
            EXPECT_EQ(messageLog().count(), 0);
    }
}

// The index counts from 0, so 1 gives the second line. Without a list both texts are empty, but
// with a list of two lines the index 2 lies beyond the end and gives TB20 for the name as well as
// for the code.
TEST_F(DevTypesTest, NamesAndCodesOfATypeIndex) {
    auto d = device("Pump", 7, 1, true);
    EXPECT_EQ(deviceTypeName(*d), ""); // no list
    EXPECT_EQ(deviceTypeCode(*d), "");
    loadDeviceTypes({"通用变频器=TB20", "恒压供水=KR31E"});
    EXPECT_EQ(deviceTypeName(*d), QStringLiteral("恒压供水"));
    EXPECT_EQ(deviceTypeCode(*d), "KR31E");
    d->setImageByte(devdata::kTypeIndex, 2);
    EXPECT_EQ(deviceTypeName(*d), "TB20");
    EXPECT_EQ(deviceTypeCode(*d), "TB20");
}

TEST_F(DevTypesTest, CaptionInBothLanguages) {
    loadDeviceTypes({"通用变频器=TB20"});
    auto d = device("Fan", 12, 0, true);
    // Only the words around the values follow the language. The type name comes from the loaded
    // list and stays as written there in both captions.
    EXPECT_EQ(deviceCaption(*d), QStringLiteral("Fan 类型:通用变频器  地址=12"));
    applyLanguage(true);
    EXPECT_EQ(deviceCaption(*d), QStringLiteral("Fan device type:通用变频器  Address=12"));
}

TEST_F(DevTypesTest, RequestLinesQueueOneShotOrCyclicByControlByte) {
    // The hex digits on both sides of '=' are joined to six bytes that follow the station: 0310
    // and 0000010A give 03 10 00 00 01 0A. A last byte of 0A queues the command once, 65 and 59
    // queue it cyclically. The repeated key 0310 must give two commands, so the lines are taken in
    // order and not looked up by key.
    settings("[TB20]\n0310=0000010A\n0310=00000165\n037000=000C59\n");
    ASSERT_TRUE(queueCyclicRequests(bus, "TB20", 5));
    ASSERT_EQ(once().size(), 1u);
    EXPECT_EQ(once()[0].bytes, (std::vector<uint8_t>{5, 0x03, 0x10, 0x00, 0x00, 0x01, 10}));
    ASSERT_EQ(idle().size(), 2u);
    EXPECT_EQ(idle()[0].bytes, (std::vector<uint8_t>{5, 0x03, 0x10, 0x00, 0x00, 0x01, 101}));
    EXPECT_EQ(idle()[1].bytes, (std::vector<uint8_t>{5, 0x03, 0x70, 0x00, 0x00, 0x0C, 89}));
}

TEST_F(DevTypesTest, ShortRequestLinesAreNotQueued) {
    // The first two lines give only four bytes and one byte, so they are skipped. The call still
    // returns true, because the section was found.
    settings("[TB20]\n0310=0000\n03=\n037000=000C59AABBCCDD\n");
    EXPECT_TRUE(queueCyclicRequests(bus, "TB20", 1));
    EXPECT_TRUE(once().empty());
    ASSERT_EQ(idle().size(), 1u); // extra bytes beyond the sixth are ignored
    EXPECT_EQ(idle()[0].bytes.back(), 89);
}

TEST_F(DevTypesTest, TypesWithoutSectionUseTheirFamilySection) {
    settings("[TB20]\n030001=000159\n[KR31]\n030002=000159\n[AC60]\n030003=000159\n"
             "[MV5]\n030004=000159\n[MV3]\n030005=000159\n[GX90E]\n030006=000159\n");
    // Each section's request carries its own address, so the address tells which section was used.
    // KR31PE finds [KR31], GX90E has a section under its full name, and WQ80E and the empty type
    // end at [TB20].
    const std::pair<const char*, uint16_t> cases[] = {
        {"KR31PE", 2}, {"KR31E", 2}, {"KR31", 2}, {"AC60E", 3}, {"MV5E", 4},  {"MV3E", 5},
        {"MV3", 5},    {"WQ80E", 1}, {"TB20", 1}, {"", 1},      {"GX90E", 6},
    };
    for (const auto& [type, addr] : cases) {
        resetMessageLog();
        bus = Bus{};
        ASSERT_TRUE(queueCyclicRequests(bus, type, 9)) << type;
        ASSERT_EQ(idle().size(), 1u) << type;
        EXPECT_EQ(idle()[0].address(), addr) << type;
    }
}

TEST_F(DevTypesTest, NoSectionAtAllIsLogged) {
    settings("[KR31]\n030002=000159\n");
    // WQ20E has no section of its own and falls back to [TB20], which is not there either. The
    // [KR31] section belongs to another family and is not used in its place.
    EXPECT_FALSE(queueCyclicRequests(bus, "WQ20E", 3));
    EXPECT_TRUE(idle().empty());
    EXPECT_TRUE(logHas("serials Count = 0 default = TB20"));
    // Missing file: the same.
    shellWorld().file.setFileName(dir.filePath("none/SysSet.dll"));
    EXPECT_FALSE(queueCyclicRequests(bus, "TB20", 3));
}

TEST_F(DevTypesTest, AssignGivesTypesAndQueuesEnabledDevicesOnly) {
    settings("[TB20]\n037000=000C59\n[KR31]\n030000=000A59\n");
    DeviceList list(dir.path() + '/', false);
    list.setBus(&bus);
    list.addDevice(device("a", 1, 1, true));
    list.addDevice(device("b", 2, 0, false));
    list.addDevice(device("c", 3, 9, true)); // index beyond the list keeps TB20

    assignDeviceTypes(list); // no type list yet: nothing
    EXPECT_TRUE(idle().empty());
    EXPECT_EQ(list.at(0)->typeCode, "TB20");

    loadDeviceTypes({"通用变频器=TB20", "恒压供水=KR31E"});
    assignDeviceTypes(list);
    EXPECT_EQ(list.at(0)->typeCode, "KR31E");
    EXPECT_EQ(list.at(1)->typeCode, "TB20");
    EXPECT_EQ(list.at(2)->typeCode, "TB20");
    // Device a uses [KR31] with address 0x0000 and device c uses [TB20] with address 0x7000.
    // Device b is disabled and queues nothing.
    ASSERT_EQ(idle().size(), 2u);
    EXPECT_EQ(idle()[0].station(), 1);
    EXPECT_EQ(idle()[0].address(), 0x0000);
    EXPECT_EQ(idle()[1].station(), 3);
    EXPECT_EQ(idle()[1].address(), 0x7000);
}

TEST_F(DevTypesTest, OneShotCommandsWaitForThePortAndGoToEnabledDevices) {
    settings("[TB20]\n037000=000C59\n060100=00010A\n");
    DeviceList list(dir.path() + '/', false);
    list.setBus(&bus);
    list.addDevice(device("a", 1, 0, true));
    list.addDevice(device("b", 2, 0, false));
    loadDeviceTypes({"通用变频器=TB20"});
    assignDeviceTypes(list); // at start, before the port opened: the cyclic requests only
    ASSERT_EQ(idle().size(), 1u);
    EXPECT_TRUE(once().empty());
    queueStartCommands(list); // the port opened
    ASSERT_EQ(once().size(), 1u);
    EXPECT_EQ(once()[0].bytes, (std::vector<uint8_t>{1, 0x06, 0x01, 0x00, 0x00, 0x01, 10}));
    // Queuing the start commands must not add the cyclic request a second time.
    EXPECT_EQ(idle().size(), 1u);
}

TEST_F(DevTypesTest, ReloadingAWindowsSettingsReadsTheFileAgain) {
    // The readout's keys lie in two sections, so reloading this one group has to read both LayOut
    // and SYS. FormWidth is in SYS too but belongs to the main window, which therefore keeps its
    // 1100.
    settings("[LayOut]\nSerialHeight=444\nSerialBut=导出\n[SYS]\nSerialPower=0\nFormWidth=700\n");
    reloadWindowSettings(shellWorld().settings.readout);
    EXPECT_EQ(shellWorld().settings.readout->height, 444);
    EXPECT_EQ(shellWorld().settings.readout->exportCaption, QStringLiteral("导出"));
    EXPECT_FALSE(shellWorld().settings.readout->modelParameters);
    EXPECT_EQ(shellWorld().settings.mainWindow->width, 1100); // another group's key
    EXPECT_FALSE(shellWorld().settings.readout.isChanged());
    EXPECT_TRUE(shellWorld().file.isOpen());
}

} // namespace
