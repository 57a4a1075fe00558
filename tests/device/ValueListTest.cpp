// Device creation, the raw image and the value list: look-ups, storing replies, read runs.

#include "DeviceTestUtil.h"
#include "Frames.h"

#include <vector>

namespace {

class ValueList : public DeviceWorld {
protected:
    // A device whose list holds the given addresses, values all unread.
    static std::unique_ptr<TDeviceClass> withAddresses(std::initializer_list<uint16_t> addrs) {
        auto d = std::make_unique<TDeviceClass>();
        for (uint16_t a : addrs)
            d->vL.push_back(entry(a));
        return d;
    }
    static std::vector<uint16_t> addresses(const TDeviceClass& d) {
        std::vector<uint16_t> out;
        for (const auto& r : d.vL)
            out.push_back(r.a);
        return out;
    }
    // Puts a frame (CRC appended) into the link layer's receive buffer as the scheduler does.
    static void receive(std::vector<uint8_t> frame) {
        const uint16_t crc = ModbusCrc(frame.data(), frame.size());
        frame.push_back(uint8_t(crc & 0xFF));
        frame.push_back(uint8_t(crc >> 8));
        auto& w = linkWorld();
        std::copy(frame.begin(), frame.end(), w.RecBuf);
        w.RecBuf[linkbuf::kLastLen] = uint8_t(frame.size());
    }
};

TEST_F(ValueList, CreateFromHexImage) {
    TDeviceClass empty(QStringLiteral("a"), QString());
    EXPECT_EQ(empty.DevID(), 0);
    EXPECT_EQ(empty.RightToWord(devdata::kMaxHz), kDefaultMaxHz);
    EXPECT_EQ(empty.State, kStateOffline);
    EXPECT_EQ(empty.sType, QStringLiteral("TB20"));
    EXPECT_TRUE(empty.vL.empty());

    // station 7, options 0x9F, max frequency 3 (below 9: replaced), short text keeps the rest 0
    QString hex = QStringLiteral("07000000") + QStringLiteral("9F") + QString(46, QLatin1Char('0')) +
                  QStringLiteral("0300");
    TDeviceClass d(QStringLiteral("pump"), hex);
    EXPECT_EQ(d.DevName, QStringLiteral("pump"));
    EXPECT_EQ(d.DevID(), 7);
    EXPECT_EQ(d.GetToByte(devdata::kOptions), 0x9F);
    EXPECT_EQ(d.RightToWord(devdata::kMaxHz), kDefaultMaxHz);
    EXPECT_EQ(d.GetToByte(59), 0);

    TDeviceClass keeps(QStringLiteral("b"), QString(56, QLatin1Char('0')) + QStringLiteral("8813"));
    EXPECT_EQ(keeps.RightToWord(devdata::kMaxHz), 5000);
    TDeviceClass low(QStringLiteral("c"), QString(56, QLatin1Char('0')) + QStringLiteral("0900"));
    EXPECT_EQ(low.RightToWord(devdata::kMaxHz), 9);
}

TEST_F(ValueList, RawImageAccessorsStayInside) {
    TDeviceClass d;
    d.SetDataWord(devdata::kPicLeft, 0x1234);
    EXPECT_EQ(d.GetToByte(42), 0x34);
    EXPECT_EQ(d.GetToByte(43), 0x12);
    EXPECT_EQ(d.RightToWord(42), 0x1234);
    d.SetDataWord(59, 0xFFFF); // would run past the image
    d.SetDataWord(-1, 0xFFFF);
    EXPECT_EQ(d.GetToByte(59), 0);
    EXPECT_EQ(d.RightToWord(59), 0);
    EXPECT_EQ(d.GetToByte(60), 0);
    d.SetDevID(200);
    EXPECT_EQ(d.GetToByte(0), 200);
    d.SetToByte(0, 9);
    EXPECT_EQ(d.DevID(), 9);
    EXPECT_EQ(d.DataHex().size(), 120);
    EXPECT_TRUE(d.DataHex().startsWith(QStringLiteral("09")));
}

TEST_F(ValueList, StationAndPositionMustFitTheirByte) {
    EXPECT_TRUE(TDeviceClass::StationFits(0));
    EXPECT_TRUE(TDeviceClass::StationFits(255));
    EXPECT_FALSE(TDeviceClass::StationFits(256));
    EXPECT_FALSE(TDeviceClass::StationFits(-1));
    EXPECT_FALSE(TDeviceClass::PositionFits(0));
    EXPECT_TRUE(TDeviceClass::PositionFits(255));
    EXPECT_FALSE(TDeviceClass::PositionFits(256));
}

TEST_F(ValueList, AddressLookups) {
    auto d = withAddresses({2, 5, 9, 14, 20});
    struct Case {
        uint16_t addr;
        uint16_t ind, first;
    };
    const Case cases[] = {
        {2, 0, 0},         {20, 4, 4},         {9, 2, 2},          {0, kNotFound, 0},
        {3, kNotFound, 1}, {10, kNotFound, 3}, {19, kNotFound, 4}, {21, kNotFound, kNotFound}};
    for (const auto& c : cases) {
        d->vInd = 0;
        EXPECT_EQ(d->getAddrInd(c.addr), c.ind) << c.addr;
        d->vInd = 0;
        EXPECT_EQ(d->getAddrFirst(c.addr), c.first) << c.addr;
    }
    d->getAddrInd(14);
    EXPECT_EQ(d->vInd, 3);
    // a stale hint beyond the list is ignored
    d->vInd = 77;
    EXPECT_EQ(d->getAddrInd(5), 1);

    TDeviceClass empty;
    EXPECT_EQ(empty.getAddrInd(1), kNotFound);
    EXPECT_EQ(empty.getAddrFirst(1), kNotFound);
}

TEST_F(ValueList, FindByFunctionNumberOrName) {
    TDeviceClass d;
    d.vL = {entry(1, 0, 0, QStringLiteral("P0.01")), entry(2, 0, 0, QStringLiteral("P0.02")),
            entry(3, 0, 0, QStringLiteral("P0.02"))};
    d.vL[2].nam = QStringLiteral("speed");
    EXPECT_EQ(d.findVL(QStringLiteral("FNo"), QStringLiteral("P0.02")), 1);
    EXPECT_EQ(d.Ind, 1);
    EXPECT_EQ(d.findVL(QStringLiteral("nam"), QStringLiteral("speed")), 2);
    EXPECT_EQ(d.Ind, 2);
    EXPECT_EQ(d.findVL(QStringLiteral("FNo"), QStringLiteral("P9.99")), kNotFound);
    EXPECT_EQ(d.findVL(QStringLiteral("Des"), QStringLiteral("x")), kNotFound);
    // the current entry is tried first
    d.Ind = 2;
    EXPECT_EQ(d.findVL(QStringLiteral("FNo"), QStringLiteral("P0.02")), 2);
}

TEST_F(ValueList, UpdateStoresOrCreatesSorted) {
    auto d = withAddresses({10, 12});
    EXPECT_FALSE(d->updateVL(10, 111, 7));
    EXPECT_EQ(d->vL[0].v, 111);
    EXPECT_EQ(d->vL[0].s, 7);
    EXPECT_EQ(d->vInd, 1); // the next register is found without searching
    EXPECT_TRUE(d->updateVL(11, 222, 8));
    EXPECT_TRUE(d->updateVL(1, 333, 8));
    EXPECT_EQ(addresses(*d), (std::vector<uint16_t>{1, 10, 11, 12}));
    const TValRec& created = d->vL[2];
    EXPECT_EQ(created.v, 222);
    EXPECT_EQ(created.Pro, kProMonitor);
    EXPECT_TRUE(created.FNo.isEmpty());

    EXPECT_EQ(d->getvLVal(11), 222);
    EXPECT_EQ(d->vInd, 3);
    EXPECT_EQ(d->getvLVal(12), kNoValue); // present but unread
    EXPECT_EQ(d->vInd, 0);                // wraps after the last position
    EXPECT_EQ(d->getvLVal(99), kNoValue);

    EXPECT_TRUE(d->deletVLByInd(10));
    EXPECT_FALSE(d->deletVLByInd(10));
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
        TDeviceClass d;
        for (const auto& r : c.in)
            d.vL.push_back(entry(r.a, r.v, 0, QString::fromLatin1(r.fno)));
        EXPECT_EQ(d.deleteDuplicate(), c.removed) << c.what;
        ASSERT_EQ(d.vL.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(d.vL[i].a, c.out[i].a) << c.what;
            EXPECT_EQ(d.vL[i].v, c.out[i].v) << c.what;
            EXPECT_EQ(d.vL[i].FNo, QString::fromLatin1(c.out[i].fno)) << c.what;
        }
    }
}

TEST_F(ValueList, SendLengthCoversConsecutiveRegisters) {
    auto d = withAddresses({10, 11, 12, 15, 16, 17, 18});
    EXPECT_EQ(d->getSendLen(12, 10), 3);
    EXPECT_EQ(d->Ind, 0);
    EXPECT_EQ(d->vInd, 3);
    EXPECT_EQ(d->getSendLen(12, 15), 4);
    EXPECT_EQ(d->getSendLen(2, 15), 2);
    EXPECT_EQ(d->getSendLen(12, 13), 0);
}

TEST_F(ValueList, ReceProStoresReadReply) {
    auto d = withAddresses({0xF000, 0xF002});
    d->DevName = QStringLiteral("drive");
    linkWorld().counters.SecTick = 42;
    receive({1, 3, 6, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE});
    d->RecePro(0xF000);
    EXPECT_EQ(addresses(*d), (std::vector<uint16_t>{0xF000, 0xF001, 0xF002}));
    EXPECT_EQ(d->vL[0].v, 0x0102);
    EXPECT_EQ(d->vL[1].v, 0x0304);
    EXPECT_EQ(d->vL[1].Pro, kProMonitor);
    EXPECT_EQ(d->vL[2].v, 0xFFFE);
    EXPECT_EQ(d->vL[2].s, 42);
    EXPECT_EQ(d->LastReceive, 42);
}

TEST_F(ValueList, ReceProMergesNewRegistersInOrder) {
    auto d = withAddresses({0x0001, 0x0010, 0xFFF0});
    receive({1, 3, 8, 0, 1, 0, 2, 0, 3, 0, 4});   // 0xFFFE, 0xFFFF, then 0x0000, 0x0001
    d->RecePro(0xFFFE);
    EXPECT_EQ(addresses(*d), (std::vector<uint16_t>{0x0000, 0x0001, 0x0010, 0xFFF0, 0xFFFE, 0xFFFF}));
    EXPECT_EQ(d->getvLVal(0xFFFE), 1);
    EXPECT_EQ(d->getvLVal(0x0000), 3);
    EXPECT_EQ(d->getvLVal(0x0001), 4);
    EXPECT_EQ(d->getvLVal(0x0010), kNoValue);
}

TEST_F(ValueList, ReceProIgnoresWritesAndLogsMismatches) {
    auto d = withAddresses({0x2000});
    d->DevName = QStringLiteral("drive");
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        const char* logSource; // nullptr: nothing logged
    };
    const Case cases[] = {
        {"write single echo", {1, 6, 0x20, 0x00, 0x00, 0x01}, nullptr},
        {"write multiple echo", {1, 16, 0x20, 0x00, 0x00, 0x02}, nullptr},
        {"byte count does not match length", {1, 3, 4, 0x00, 0x01}, "no find CMD Addr=2000"},
        {"unknown function", {1, 5, 0x20, 0x00, 0x00, 0x01}, "drive"},
    };
    for (const auto& c : cases) {
        resetLinkWorld();
        linkWorld().counters.SecTick = 3;
        receive(c.frame);
        d->RecePro(0x2000);
        EXPECT_EQ(d->vL.size(), 1u) << c.what;
        EXPECT_EQ(d->vL[0].v, kNoValue) << c.what;
        EXPECT_EQ(d->LastReceive, 3) << c.what;
        if (c.logSource) {
            ASSERT_EQ(linkWorld().mess.count(), 1) << c.what;
            EXPECT_EQ(linkWorld().mess.at(0)->sName, QString::fromLatin1(c.logSource)) << c.what;
            EXPECT_EQ(linkWorld().mess.at(0)->bType, 30) << c.what;
        } else {
            EXPECT_EQ(linkWorld().mess.count(), 0) << c.what;
        }
    }
}

TEST_F(ValueList, ReceFrameWithTooShortFrameStoresNothing) {
    TDeviceClass d;
    const uint8_t frame[2] = {1, 3};
    d.ReceFrame(0, frame, 2);
    EXPECT_TRUE(d.vL.empty());
}

} // namespace
