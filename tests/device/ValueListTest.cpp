// Device creation, the raw image and the value list: look-ups, storing replies, read runs.

#include "DeviceTestUtil.h"
#include "Frames.h"

#include <vector>

namespace {

// Tests the value list of a Device, whose look-ups and inserts go by address order, and the fixed
// byte image the device is created from. A reply goes through receive(), which adds the CRC and
// keeps the frame, then decode(), which passes it to decodeReply() with the start address, as a
// read reply does not carry one. Look-ups share lookupStart as a hint for the next search and
// currentIndex as the current entry, so a result can depend on the call before.
class ValueList : public DeviceWorld {
protected:
    // A device whose list holds the given addresses, values all unread.
    static std::unique_ptr<Device> withAddresses(std::initializer_list<uint16_t> addrs) {
        auto d = std::make_unique<Device>();
        // The tick count of this bus ends up as the stamp of the registers stored from a reply.
        d->setBus(&bus());
        for (uint16_t a : addrs)
            d->values.push_back(entry(a));
        return d;
    }
    static std::vector<uint16_t> addresses(const Device& d) {
        std::vector<uint16_t> out;
        for (const auto& r : d.values)
            out.push_back(r.address);
        return out;
    }
    // A reply frame (CRC appended) as the scheduler hands it over; decode() gives it to a device.
    void receive(std::vector<uint8_t> frame) {
        const uint16_t crc = modbusCrc(frame.data(), frame.size());
        // Modbus RTU sends the CRC low byte first; it was computed before the frame grew.
        frame.push_back(uint8_t(crc & 0xFF));
        frame.push_back(uint8_t(crc >> 8));
        lastFrame = std::move(frame);
    }
    void decode(Device& dev, uint16_t addr) {
        dev.decodeReply(addr, lastFrame.data(), int(lastFrame.size()));
    }
    std::vector<uint8_t> lastFrame;
};

TEST_F(ValueList, CreateFromHexImage) {
    Device empty(QStringLiteral("a"), QString());
    EXPECT_EQ(empty.station(), 0);
    EXPECT_EQ(empty.imageWord(devdata::kMaxHz), kDefaultMaxHz);
    EXPECT_EQ(empty.state, kStateOffline);
    EXPECT_EQ(empty.typeCode, QStringLiteral("TB20"));
    EXPECT_TRUE(empty.values.empty());

    // station 7, options 0x9F, max frequency 3 (below 9: replaced), short text keeps the rest 0
    QString hex = QStringLiteral("07000000") + QStringLiteral("9F") + QString(46, QLatin1Char('0')) +
                  QStringLiteral("0300");
    // Two hex digits make a byte: station in byte 0, options in byte 4, then 46 zeros fill bytes 5
    // to 27, so 0300 lands in bytes 28 and 29 and reads low byte first as 3.
    Device d(QStringLiteral("pump"), hex);
    EXPECT_EQ(d.name, QStringLiteral("pump"));
    EXPECT_EQ(d.station(), 7);
    EXPECT_EQ(d.imageByte(devdata::kOptions), 0x9F);
    EXPECT_EQ(d.imageWord(devdata::kMaxHz), kDefaultMaxHz);
    EXPECT_EQ(d.imageByte(59), 0);

    // 56 zeros fill bytes 0 to 27; 8813 is then 0x1388 = 5000.
    Device keeps(QStringLiteral("b"), QString(56, QLatin1Char('0')) + QStringLiteral("8813"));
    EXPECT_EQ(keeps.imageWord(devdata::kMaxHz), 5000);
    Device low(QStringLiteral("c"), QString(56, QLatin1Char('0')) + QStringLiteral("0900"));
    EXPECT_EQ(low.imageWord(devdata::kMaxHz), 9);
}

TEST_F(ValueList, RawImageAccessorsStayInside) {
    Device d;
    d.setImageWord(devdata::kPicLeft, 0x1234);
    EXPECT_EQ(d.imageByte(42), 0x34);
    EXPECT_EQ(d.imageByte(43), 0x12);
    EXPECT_EQ(d.imageWord(42), 0x1234);
    // A word at 59 would also need byte 60, but the image ends at 59. The write is dropped whole,
    // so its low byte is not stored either, and reads out there give 0.
    d.setImageWord(59, 0xFFFF); // would run past the image
    d.setImageWord(-1, 0xFFFF);
    EXPECT_EQ(d.imageByte(59), 0);
    EXPECT_EQ(d.imageWord(59), 0);
    EXPECT_EQ(d.imageByte(60), 0);
    d.setStation(200);
    EXPECT_EQ(d.imageByte(0), 200);
    d.setImageByte(0, 9);
    EXPECT_EQ(d.station(), 9);
    EXPECT_EQ(d.imageHex().size(), 120);
    EXPECT_TRUE(d.imageHex().startsWith(QStringLiteral("09")));
}

TEST_F(ValueList, StationAndPositionMustFitTheirByte) {
    EXPECT_TRUE(Device::stationFits(0));
    EXPECT_TRUE(Device::stationFits(255));
    EXPECT_FALSE(Device::stationFits(256));
    EXPECT_FALSE(Device::stationFits(-1));
    // Position 0 is refused although it fits a byte; station 0 is accepted.
    EXPECT_FALSE(Device::positionFits(0));
    EXPECT_TRUE(Device::positionFits(255));
    EXPECT_FALSE(Device::positionFits(256));
}

TEST_F(ValueList, AddressLookups) {
    auto d = withAddresses({2, 5, 9, 14, 20});
    struct Case {
        uint16_t addr;
        uint16_t ind, first;
    };
    // The last column is the first entry at or above the address: 10 is absent, and 14 at index 3
    // is the next one up. Nothing lies above 21, so it gives kNotFound.
    const Case cases[] = {
        {2, 0, 0},         {20, 4, 4},         {9, 2, 2},          {0, kNotFound, 0},
        {3, kNotFound, 1}, {10, kNotFound, 3}, {19, kNotFound, 4}, {21, kNotFound, kNotFound}};
    for (const auto& c : cases) {
        // A look-up moves the hint, so it is reset to keep the rows independent.
        d->lookupStart = 0;
        EXPECT_EQ(d->indexOfAddress(c.addr), c.ind) << c.addr;
        d->lookupStart = 0;
        EXPECT_EQ(d->firstIndexOfAddress(c.addr), c.first) << c.addr;
    }
    d->indexOfAddress(14);
    EXPECT_EQ(d->lookupStart, 3);
    // a stale hint beyond the list is ignored
    d->lookupStart = 77;
    EXPECT_EQ(d->indexOfAddress(5), 1);

    Device empty;
    EXPECT_EQ(empty.indexOfAddress(1), kNotFound);
    EXPECT_EQ(empty.firstIndexOfAddress(1), kNotFound);
}

TEST_F(ValueList, FindByFunctionNumberOrName) {
    Device d;
    d.values = {entry(1, 0, 0, QStringLiteral("P0.01")), entry(2, 0, 0, QStringLiteral("P0.02")),
                entry(3, 0, 0, QStringLiteral("P0.02"))};
    d.values[2].name = QStringLiteral("speed");
    // Two entries share P0.02; the first of them is found and becomes the current one.
    EXPECT_EQ(d.findValue(QStringLiteral("FNo"), QStringLiteral("P0.02")), 1);
    EXPECT_EQ(d.currentIndex, 1);
    EXPECT_EQ(d.findValue(QStringLiteral("nam"), QStringLiteral("speed")), 2);
    EXPECT_EQ(d.currentIndex, 2);
    EXPECT_EQ(d.findValue(QStringLiteral("FNo"), QStringLiteral("P9.99")), kNotFound);
    EXPECT_EQ(d.findValue(QStringLiteral("Des"), QStringLiteral("x")), kNotFound);
    // the current entry is tried first
    d.currentIndex = 2;
    EXPECT_EQ(d.findValue(QStringLiteral("FNo"), QStringLiteral("P0.02")), 2);
}

TEST_F(ValueList, UpdateStoresOrCreatesSorted) {
    auto d = withAddresses({10, 12});
    EXPECT_FALSE(d->storeValue(10, 111, 7));
    EXPECT_EQ(d->values[0].raw, 111);
    EXPECT_EQ(d->values[0].stamp, 7);
    EXPECT_EQ(d->lookupStart, 1); // the next register is found without searching
    // True means that a register was created, and it goes in at its sorted place, not at the end.
    EXPECT_TRUE(d->storeValue(11, 222, 8));
    EXPECT_TRUE(d->storeValue(1, 333, 8));
    EXPECT_EQ(addresses(*d), (std::vector<uint16_t>{1, 10, 11, 12}));
    const RegisterValue& created = d->values[2];
    EXPECT_EQ(created.raw, 222);
    // A register known just from a reply has no description, so it counts as a monitor value
    // without a function number.
    EXPECT_EQ(created.writeProperty, kProMonitor);
    EXPECT_TRUE(created.functionNumber.isEmpty());

    EXPECT_EQ(d->valueOf(11), 222);
    // valueOf() leaves the hint one past the hit: 11 sits at index 2, and 12 at the last index, 3.
    EXPECT_EQ(d->lookupStart, 3);
    EXPECT_EQ(d->valueOf(12), kNoValue); // present but unread
    EXPECT_EQ(d->lookupStart, 0);        // wraps after the last position
    EXPECT_EQ(d->valueOf(99), kNoValue);

    EXPECT_TRUE(d->removeValue(10));
    EXPECT_FALSE(d->removeValue(10));
    EXPECT_EQ(addresses(*d), (std::vector<uint16_t>{1, 11, 12}));
}

TEST_F(ValueList, DeleteDuplicateMergesEqualAddresses) {
    struct Rec {
        uint16_t a, v;
        const char* fno;
    };
    struct Case {
        const char* what;
        std::vector<Rec> in;
        int removed;
        std::vector<Rec> out;
    };
    // A value that was read survives an unread one, and a function number survives an empty one.
    // With 4 and 5 under the same number the earlier 4 stays; an unread P1 before a read P2 ends
    // as P1 with value 6.
    const Case cases[] = {
        {"same number, previous unread: previous goes",
         {{1, kNoValue, "P1"}, {1, 5, "P1"}},
         1,
         {{1, 5, "P1"}}},
        {"same number, previous read: next goes", {{1, 4, "P1"}, {1, 5, "P1"}}, 1, {{1, 4, "P1"}}},
        {"undescribed previous hands its value on", {{1, 4, ""}, {1, kNoValue, "P1"}}, 1, {{1, 4, "P1"}}},
        {"described previous takes the value", {{1, kNoValue, "P1"}, {1, 6, "P2"}}, 1, {{1, 6, "P1"}}},
        {"unsorted input, three equal",
         {{3, 1, "X"}, {1, 2, "P1"}, {1, 2, "P1"}, {1, 2, "P1"}},
         2,
         {{1, 2, "P1"}, {3, 1, "X"}}},
        {"nothing to merge", {{1, 1, "A"}, {2, 2, "B"}}, 0, {{1, 1, "A"}, {2, 2, "B"}}},
    };
    for (const auto& c : cases) {
        Device d;
        for (const auto& r : c.in)
            d.values.push_back(entry(r.a, r.v, 0, QString::fromLatin1(r.fno)));
        EXPECT_EQ(d.mergeDuplicates(), c.removed) << c.what;
        // Stops here on a wrong size, since the loop below could index past a shorter list.
        ASSERT_EQ(d.values.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(d.values[i].address, c.out[i].a) << c.what;
            EXPECT_EQ(d.values[i].raw, c.out[i].v) << c.what;
            EXPECT_EQ(d.values[i].functionNumber, QString::fromLatin1(c.out[i].fno)) << c.what;
        }
    }
}

TEST_F(ValueList, SendLengthCoversConsecutiveRegisters) {
    auto d = withAddresses({10, 11, 12, 15, 16, 17, 18});
    // The first argument caps the run: 10, 11 and 12 end at the gap before 15. The call makes the
    // start current and moves the hint past the run.
    EXPECT_EQ(d->readRunLength(12, 10), 3);
    EXPECT_EQ(d->currentIndex, 0);
    EXPECT_EQ(d->lookupStart, 3);
    EXPECT_EQ(d->readRunLength(12, 15), 4);
    EXPECT_EQ(d->readRunLength(2, 15), 2);
    // An address that is not in the list gives 0, so there is no run to request.
    EXPECT_EQ(d->readRunLength(12, 13), 0);
}

TEST_F(ValueList, ReceProStoresReadReply) {
    auto d = withAddresses({0xF000, 0xF002});
    d->name = QStringLiteral("drive");
    bus().counters.secondsTick = 42;
    // Station, function 3, six data bytes, then three words high byte first. The middle one
    // belongs to 0xF001, which the list lacks, so it is created between its neighbours.
    receive({1, 3, 6, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE});
    decode(*d, 0xF000);
    EXPECT_EQ(addresses(*d), (std::vector<uint16_t>{0xF000, 0xF001, 0xF002}));
    EXPECT_EQ(d->values[0].raw, 0x0102);
    EXPECT_EQ(d->values[1].raw, 0x0304);
    EXPECT_EQ(d->values[1].writeProperty, kProMonitor);
    EXPECT_EQ(d->values[2].raw, 0xFFFE);
    EXPECT_EQ(d->values[2].stamp, 42);
    EXPECT_EQ(d->lastReplyTick, 42);
}

TEST_F(ValueList, ReceProMergesNewRegistersInOrder) {
    auto d = withAddresses({0x0001, 0x0010, 0xFFF0});
    receive({1, 3, 8, 0, 1, 0, 2, 0, 3, 0, 4}); // 0xFFFE, 0xFFFF, then 0x0000, 0x0001
    // The register address has 16 bits and wraps after 0xFFFF. The four words therefore land at
    // both ends of the list, creating three entries and filling the existing 0x0001.
    decode(*d, 0xFFFE);
    EXPECT_EQ(addresses(*d), (std::vector<uint16_t>{0x0000, 0x0001, 0x0010, 0xFFF0, 0xFFFE, 0xFFFF}));
    EXPECT_EQ(d->valueOf(0xFFFE), 1);
    EXPECT_EQ(d->valueOf(0x0000), 3);
    EXPECT_EQ(d->valueOf(0x0001), 4);
    EXPECT_EQ(d->valueOf(0x0010), kNoValue);
}

TEST_F(ValueList, ReceProIgnoresWritesAndLogsMismatches) {
    auto d = withAddresses({0x2000});
    d->name = QStringLiteral("drive");
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        const char* logSource; // nullptr: nothing logged
    };
    // Write echoes store nothing, even the single one that repeats the written value. The third
    // frame claims 4 data bytes but has 2, and is logged with the address in hex; function 8 is
    // logged under the device name.
    const Case cases[] = {
        {"write single echo", {1, 6, 0x20, 0x00, 0x00, 0x01}, nullptr},
        {"write multiple echo", {1, 16, 0x20, 0x00, 0x00, 0x02}, nullptr},
        {"byte count does not match length", {1, 3, 4, 0x00, 0x01}, "no find CMD Addr=2000"},
        {"a register window's coil write", {1, 5, 0x20, 0x00, 0xFF, 0x00}, nullptr},
        {"unknown function", {1, 8, 0x20, 0x00, 0x00, 0x01}, "drive"},
    };
    for (const auto& c : cases) {
        // The rows count messages from zero, so the log of the row before must not carry over.
        resetLink();
        bus().counters.secondsTick = 3;
        receive(c.frame);
        decode(*d, 0x2000);
        EXPECT_EQ(d->values.size(), 1u) << c.what;
        EXPECT_EQ(d->values[0].raw, kNoValue) << c.what;
        // The reply time moves on even for frames that store nothing.
        EXPECT_EQ(d->lastReplyTick, 3) << c.what;
        if (c.logSource) {
            ASSERT_EQ(messageLog().count(), 1) << c.what;
            EXPECT_EQ(messageLog().at(0)->source, QString::fromLatin1(c.logSource)) << c.what;
            EXPECT_EQ(messageLog().at(0)->showCount, 30) << c.what;
        } else {
            EXPECT_EQ(messageLog().count(), 0) << c.what;
        }
    }
}

TEST_F(ValueList, ReceFrameWithTooShortFrameStoresNothing) {
    Device d;
    const uint8_t frame[2] = {1, 3};
    // Two bytes stop short of the byte count, so decoding has to end on the length alone.
    d.decodeReply(0, frame, 2);
    EXPECT_TRUE(d.values.empty());
}

} // namespace
