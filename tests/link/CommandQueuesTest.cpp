/*
 * Checks the bus's request lists without a port or scheduler: requests go in through the bus, and
 * the tests inspect what it returned and which records landed in its queues. The control value
 * passed last picks the list: 0 to 5 here lead to oneShot, 89 and above to cyclic. The one-shot
 * list is bounded and refuses duplicates, while the cyclic list accepts repeats and has its own
 * removal calls, which also rewind cyclicIndex.
 */
#include "Bus.h"

#include <gtest/gtest.h>

namespace {

class CommandQueuesTest : public ::testing::Test {
protected:
    void SetUp() override { resetMessageLog(); }
    CommandQueues& q() { return bus.queues; }
    Bus bus;
};

TEST_F(CommandQueuesTest, AddCmdBuildsSevenByteRecordInTheRightList) {
    ASSERT_TRUE(bus.queueRequest(5, 6, 0x2000, 0x1234, 3));
    ASSERT_TRUE(bus.queueRequest(5, 3, 0xF002, 12, 89));
    ASSERT_EQ(q().oneShot.size(), 1u);
    ASSERT_EQ(q().cyclic.size(), 1u);
    // Station, function, address and value with the high byte first, then the control byte: value
    // 0x1234 is stored as 0x12, 0x34.
    EXPECT_EQ(q().oneShot[0].bytes, (std::vector<uint8_t>{5, 6, 0x20, 0x00, 0x12, 0x34, 3}));
    EXPECT_EQ(q().cyclic[0].bytes, (std::vector<uint8_t>{5, 3, 0xF0, 0x02, 0x00, 12, 89}));
}

TEST_F(CommandQueuesTest, OneShotListHoldsTenAndAcceptsAgainAfterOneCompletes) {
    for (int i = 0; i < kMaxOneShot; ++i)
        ASSERT_TRUE(bus.queueRequest(1, 3, static_cast<uint16_t>(i), 1, 0));
    // Addresses 100 and 200 match no queued record, so only the full list can cause these
    // refusals.
    EXPECT_FALSE(bus.queueRequest(1, 3, 100, 1, 0));
    EXPECT_FALSE(bus.queueWrite32(1, 200, 7, 0));
    q().oneShot.erase(q().oneShot.begin());
    EXPECT_TRUE(bus.queueRequest(1, 3, 100, 1, 0));
}

// Two one-shot requests collide on station, function and address; value and control do not count.
// The 32-bit write is stricter: it is refused behind a 06 write to the same address, though the
// reverse order is accepted.
TEST_F(CommandQueuesTest, DuplicateRules) {
    struct Case {
        const char* name;
        bool first16; // first request a 32-bit write
        uint8_t station, func;
        uint16_t addr;
        bool second16;
        uint8_t station2, func2;
        uint16_t addr2;
        uint8_t control2;
        bool accepted;
    };
    const Case cases[] = {
        {"same write, other value", false, 1, 6, 0x2000, false, 1, 6, 0x2000, 0, false},
        {"same read", false, 1, 3, 0x10, false, 1, 3, 0x10, 5, false},
        {"other function", false, 1, 3, 0x10, false, 1, 6, 0x10, 0, true},
        {"other station", false, 1, 6, 0x10, false, 2, 6, 0x10, 0, true},
        {"other address", false, 1, 6, 0x10, false, 1, 6, 0x11, 0, true},
        {"cyclic copy of a one-shot", false, 1, 3, 0x10, false, 1, 3, 0x10, 89, true},
        {"32-bit after write, same address", false, 1, 6, 0x10, true, 1, 16, 0x10, 0, false},
        {"32-bit after 32-bit, other station", true, 1, 16, 0x10, true, 2, 16, 0x10, 0, true},
        {"write after 32-bit, same address", true, 1, 16, 0x10, false, 1, 6, 0x10, 0, true},
    };
    for (const auto& c : cases) {
        // Without a fresh bus, records left by earlier rows would count as duplicates.
        bus = Bus{};
        ASSERT_TRUE(c.first16 ? bus.queueWrite32(c.station, c.addr, 1, 0)
                              : bus.queueRequest(c.station, c.func, c.addr, 1, 0));
        // A 32-bit row does not pass on its function or control2; those columns matter only for
        // plain requests.
        const bool ok = c.second16 ? bus.queueWrite32(c.station2, c.addr2, 2, 0)
                                   : bus.queueRequest(c.station2, c.func2, c.addr2, 2, c.control2);
        EXPECT_EQ(ok, c.accepted) << c.name;
    }
}

TEST_F(CommandQueuesTest, CyclicListAcceptsIdenticalRecordsWithoutLimit) {
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(bus.queueRequest(1, 3, 0x3000, 4, 89));
    EXPECT_EQ(q().cyclic.size(), 20u);
}

TEST_F(CommandQueuesTest, AddCmdIntRefusesCyclicControl) {
    // Neither reply nor time-out would ever remove such a record from the head of oneShot.
    EXPECT_FALSE(bus.queueWrite32(1, 0x10, 5, 89));
    EXPECT_TRUE(q().oneShot.empty());
}

TEST_F(CommandQueuesTest, DelIdleCmdRemovesTheLastMatchOnlyAndResetsIndex) {
    bus.queueRequest(1, 3, 0x10, 1, 89);
    bus.queueRequest(1, 3, 0x10, 2, 90);
    bus.queueRequest(2, 3, 0x10, 1, 89);
    // Index 2 would point past the end once one of the three records is gone, hence the reset to
    // 0.
    q().cyclicIndex = 2;
    EXPECT_TRUE(bus.removeCyclic(1, 3, 0x10));
    ASSERT_EQ(q().cyclic.size(), 2u);
    EXPECT_EQ(q().cyclic[0].control(), 89); // the earlier duplicate stays
    EXPECT_EQ(q().cyclic[1].station(), 2);
    EXPECT_EQ(q().cyclicIndex, 0);

    // The index is rewound even when nothing matches and the list stays unchanged.
    q().cyclicIndex = 1;
    EXPECT_FALSE(bus.removeCyclic(3, 3, 0x10));
    EXPECT_EQ(q().cyclicIndex, 0);
    EXPECT_EQ(q().cyclic.size(), 2u);
}

TEST_F(CommandQueuesTest, DelIdleCmdWithAllIdleEmptiesEveryStation) {
    bus.queueRequest(1, 3, 0x10, 1, 89);
    bus.queueRequest(2, 6, 0x20, 1, 105);
    bus.queueRequest(7, 3, 0x30, 1, 100);
    // Station 9 and function 9 match no record, so kAllCyclic in the address place overrides both.
    EXPECT_TRUE(bus.removeCyclic(9, 9, kAllCyclic));
    EXPECT_TRUE(q().cyclic.empty());
    EXPECT_FALSE(bus.removeCyclic(9, 9, kAllCyclic));
}

TEST_F(CommandQueuesTest, KeepIdleCmdKeepsOnlyFullMatches) {
    bus.queueRequest(1, 3, 0x10, 1, 89);
    bus.queueRequest(1, 3, 0x11, 1, 89);
    bus.queueRequest(1, 6, 0x10, 1, 89);
    bus.queueRequest(2, 3, 0x10, 1, 89);
    // Differs from the first record only in count and control, which are not compared, so both
    // survive.
    bus.queueRequest(1, 3, 0x10, 9, 105);
    q().cyclicIndex = 3;
    EXPECT_TRUE(bus.keepOnlyCyclic(1, 3, 0x10));
    ASSERT_EQ(q().cyclic.size(), 2u);
    for (const auto& r : q().cyclic) {
        EXPECT_EQ(r.station(), 1);
        EXPECT_EQ(r.function(), 3);
        EXPECT_EQ(r.address(), 0x10);
    }
    EXPECT_EQ(q().cyclicIndex, 0);
    // False means nothing was removed, not that no record matched.
    EXPECT_FALSE(bus.keepOnlyCyclic(1, 3, 0x10));
}

} // namespace
