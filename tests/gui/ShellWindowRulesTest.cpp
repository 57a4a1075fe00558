// The rules of the labels, device management and debug data windows that need no widget.

#include "ShellWindowRules.h"
#include "CommandQueues.h"
#include "DesktopLabelsFile.h"
#include "Device.h"
#include "DeviceList.h"
#include "Language.h"
#include "RegisterValue.h"

#include <gtest/gtest.h>

namespace {

// The tag packs its parts from the top down: station in bits 24-31, code in bits 16-23, address in
// bits 0-15. Station 1, code 2 and address 0x1001 give 0x01000000 + 0x00020000 + 0x1001 =
// 0x01021001.
TEST(LabelTag, StationCodeAndAddressFillTheirBytes) {
    struct Case {
        int station, code, address;
        uint32_t tag;
    };
    const Case cases[] = {
        {1, 2, 0x1001, 0x01021001u},
        {247, 255, 0xFFFF, 0xF7FFFFFFu},
        {3, 0, 0, 0x03000000u},
    };
    for (const Case& c : cases) {
        const uint32_t tag = dynamicLabelTag(c.station, c.code, c.address);
        EXPECT_EQ(tag, c.tag) << c.station << ' ' << c.code << ' ' << c.address;
        // The record takes the tag apart again, so packing and unpacking are held to the same
        // layout.
        DesktopLabel rec;
        rec.tag = tag;
        EXPECT_EQ(rec.station(), c.station);
        EXPECT_EQ(rec.code(), c.code);
        EXPECT_EQ(rec.address(), c.address);
        EXPECT_FALSE(rec.isStatic());
    }
}

// Blanks around the number are accepted, but hex, fractions and a value too big for an int give no
// result rather than a cut one.
TEST(IntegerEntries, OnlyIntegersAreTaken) {
    const std::pair<const char*, std::optional<int>> cases[] = {{"200", 200},
                                                                {" 12 ", 12},
                                                                {"-5", -5},
                                                                {"0", 0},
                                                                {"1x", std::nullopt},
                                                                {"", std::nullopt},
                                                                {"1.5", std::nullopt},
                                                                {"0x10", std::nullopt},
                                                                {"99999999999", std::nullopt}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(parseInteger(QString::fromLatin1(text)), value) << text;
    // isDigitText() is stricter than parseInteger(): a sign, a blank or a full-width digit is
    // refused.
    EXPECT_TRUE(isDigitText(QStringLiteral("0123")));
    for (const char* bad : {"", "-1", "3a", " 3", "１"})
        EXPECT_FALSE(isDigitText(QString::fromUtf8(bad))) << bad;
    applyLanguage(true);
    EXPECT_EQ(notIntegerText(QStringLiteral("Left")), QStringLiteral("Left must be an integer"));
    applyLanguage(false);
    EXPECT_EQ(notIntegerText(QStringLiteral("字位置Left")), QStringLiteral("字位置Left 必须是整数"));
}

TEST(OptionsByte, RebuiltWholeFromTheSixBoxes) {
    // The boxes stand for bits 0 to 4 and bit 7: 0x01 + 0x02 + 0x04 + 0x08 + 0x10 + 0x80 = 0x9F.
    EXPECT_EQ(optionsByte({true, true, true, true, true, true}), 0x9F);
    EXPECT_EQ(optionsByte({}), 0x00);
    EXPECT_EQ(optionsByte({true, false, false, false, false, false}), 0x01);
    EXPECT_EQ(optionsByte({false, true, false, false, false, false}), 0x02);
    EXPECT_EQ(optionsByte({false, false, true, false, false, false}), 0x04);
    EXPECT_EQ(optionsByte({false, false, false, true, false, false}), 0x08);
    EXPECT_EQ(optionsByte({false, false, false, false, true, false}), 0x10);
    EXPECT_EQ(optionsByte({false, false, false, false, false, true}), 0x80);
    // Bits 5 and 6 have no box: a byte read with them set is written back without them.
    EXPECT_EQ(optionsByte(optionsOf(0xFF)), 0x9F);
    EXPECT_EQ(optionsByte(optionsOf(0x60)), 0x00);
}

// The entry's own form is checked first: empty name, station not all digits, station outside
// 1-247. Then the list is searched in order, and the first device that shares the name or the
// station decides. Fan with 3 therefore meets Pump's station 3 before Fan's own name.
TEST(CheckNewDevice, FirstFailureWinsInOrder) {
    DeviceList list(QString(), false);
    auto pump = std::make_unique<Device>(QStringLiteral("Pump"));
    pump->setStation(3);
    // The list takes over the device, so the station is set before the move; pump is empty
    // afterwards.
    list.addDevice(std::move(pump));
    auto fan = std::make_unique<Device>(QStringLiteral("Fan"));
    fan->setStation(5);
    list.addDevice(std::move(fan));
    struct Case {
        const char* name;
        const char* station;
        const char* message;
    };
    // A long row of digits such as 99999999999 passes the digit check and fails on the range, and
    // "pump" is free beside "Pump" because names are compared with case.
    const Case cases[] = {
        {"", "3a", "device name cannot be empty"},
        {"New", "3a", "modbus Station No. Must be a integer"},
        {"New", "", "modbus Station No. Must be a integer"},
        {"New", "-3", "modbus Station No. Must be a integer"},
        {"New", "0", "modbus Station No. must be 1-247"},
        {"New", "248", "modbus Station No. must be 1-247"},
        {"New", "255", "modbus Station No. must be 1-247"},
        {"New", "99999999999", "modbus Station No. must be 1-247"},
        {"New", "3", "The same modbus Station No."},
        {"Pump", "4", "The same device name"},
        {"Fan", "3", "The same modbus Station No."},
        // Pump comes first in the list: its name is met before Fan's station.
        {"Pump", "5", "The same device name"},
        {"New", "7", ""},
        {"New", "1", ""},
        {"New", "247", ""},
        {"pump", "7", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkNewDevice(QString::fromUtf8(c.name), QString::fromLatin1(c.station), list),
                  QString::fromLatin1(c.message))
            << c.name << ' ' << c.station;
}

TEST(DebugLines, ValueListMainVariablesAndCyclicRecords) {
    RegisterValue v;
    v.functionNumber = QStringLiteral("P0.02");
    // Printed in lower-case hex without a prefix, as f002, while the raw value, format code,
    // property and stamp come out in decimal.
    v.address = 0xF002;
    v.raw = 2;
    v.name = QStringLiteral("command source");
    EXPECT_EQ(valueListLine(v),
              QStringLiteral("FNo:P0.02 Addr:f002 Value 2 dot 0 Propert 0 Time 0 Name:command source"));
    v.formatCode = 2;
    v.writeProperty = 32;
    v.stamp = 77;
    v.address = 0x1001;
    EXPECT_EQ(valueListLine(v),
              QStringLiteral("FNo:P0.02 Addr:1001 Value 2 dot 2 Propert 32 Time 77 Name:command source"));

    Device dev(QStringLiteral("Pump_2"));
    dev.setStation(7);
    dev.fault = 12;
    // Printed as it is stored: 5000 stays 5000 and is not scaled to a frequency.
    dev.runningValue = 5000;
    dev.state = 1;
    dev.lastReplyTick = 345;
    dev.listPosition = 2;
    EXPECT_EQ(mainVariableLines(dev), QStringList({"Inveter DevName=Pump_2,Type=TB20,DevID=7",
                                                   "Fault=12,RunHz=5000,State=1", "LastReceive=345,DID=2"}));

    CommandRecord rec;
    // The seven bytes are printed in two-digit hex, so the last one, decimal 101, shows as 65.
    rec.bytes = {0x01, 0x03, 0x10, 0x00, 0x00, 0x08, 101};
    EXPECT_EQ(commandRecordLine(rec), QStringLiteral("01 03 10 00 00 08 65 "));
    // A longer record is cut after seven bytes, so the data from 0x11 on does not appear.
    rec.bytes = {0xF7, 0x10, 0xAB, 0xCD, 0x00, 0x02, 0x04, 0x11, 0x22, 0x33, 0x44, 0x00};
    EXPECT_EQ(commandRecordLine(rec), QStringLiteral("F7 10 AB CD 00 02 04 "));
}

TEST(RemovedStation, LeavesThePollList) {
    CommandQueues q;
    for (uint8_t station : {1, 2, 1, 3})
        q.cyclic.push_back({{station, 3, 0x10, 0x00, 0x00, 0x01, 101}});
    // The index points at the last of four records. After two are removed, 3 would lie past the
    // end, so the removal has to set it back to 0.
    q.cyclicIndex = 3;
    EXPECT_EQ(removeCyclicOf(q, 1), 2);
    ASSERT_EQ(q.cyclic.size(), 2u);
    EXPECT_EQ(q.cyclic[0].station(), 2);
    EXPECT_EQ(q.cyclic[1].station(), 3);
    EXPECT_EQ(q.cyclicIndex, 0);
    // A station with no records removes nothing and gives 0.
    EXPECT_EQ(removeCyclicOf(q, 9), 0);
    EXPECT_EQ(q.cyclic.size(), 2u);
}

} // namespace
