/*
 * Checks how the poll scheduler sends queued requests, times them out, matches replies and paces
 * the line, all on a fake port with a hand-driven clock. A test puts records into the bus queues,
 * advances time until a frame appears in the port's written list, feeds reply bytes back through
 * the port and then looks at counters, queues, events and the message log. The bus, the port and
 * the global message log are shared state, so each case of a table starts with a restart. The
 * first due tick counts a start-up time-out before anything is sent, which is why many tests
 * expect one time-out on an otherwise good run. The later tests add a simulated drive that answers
 * late, twice or after noise.
 */
#include "Bus.h"
#include "LinkTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using Bytes = std::vector<uint8_t>;

// Owns the whole world of a test. Tests run single-threaded: nothing happens between two
// statements unless the test calls a tick, a receive or a pending send itself, so the exact
// microsecond of each event is under its control.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { restart(); }

    // A fresh world and scheduler; the poll timer is off and ticks come from tick().
    void restart() {
        // The old scheduler was built on the bus, port and directory that are overwritten below,
        // so it is destroyed first. The log is global and outlives the fixture, so it has to be
        // emptied here as well or entries of an earlier case would satisfy logged().
        list.reset();
        resetMessageLog();
        bus = Bus{};
        // Replacing the port also drops its data callback. Nothing in the fixture sets that
        // callback, so the port has to be renewed before the scheduler is built on it; done
        // afterwards, receive() would reach nobody.
        port = FakePort{};
        dir = FakeDirectory{};
        list = std::make_unique<PollScheduler>(bus, &port, &dir, false);
        // The lambda reads nowUs at each call, so a test moves time simply by adding to it. The
        // value is not set back by restart(): a new scheduler starts at whatever time the previous
        // case reached, and tests may rely on differences only.
        list->clock = [this] { return nowUs; };
        // Most tests look at one exchange at a time; the clean answers fast send waits for are
        // tested on their own (LateAndRepeatedReplies).
        list->cleanRepliesBeforeFastSend = 0;
        // Events are reduced to plain station and address pairs, since the spans in a ReplyEvent
        // do not own their bytes. stationOf turns the token pointer from the fake directory back
        // into its station number.
        list->onReplyForMain = [this](const ReplyEvent& e) {
            mainEvents.push_back({stationOf(e.device), e.address});
        };
        list->onReplyForWindow = [this](const ReplyEvent& e) {
            workEvents.push_back({stationOf(e.device), e.address});
        };
        mainEvents.clear();
        workEvents.clear();
    }
    // Each tick is 10 ms of the fake clock too.
    void tick(int n = 1) {
        // The clock moves before the tick runs, so the scheduler sees the time at the end of the
        // 10 ms step. Tests that need a due tick at a finer moment add to nowUs and call onTick()
        // directly.
        for (int i = 0; i < n; ++i) {
            nowUs += 10'000;
            list->onTick();
        }
    }
    // Ticks until the poll interval has passed once more (8 ticks at the default 80 ms).
    void dueTick() { tick(list->pollIntervalMs / 10); }
    // The same ticks with the fake clock held (a test that sets the clock itself).
    void dueTickClockHeld() {
        for (int i = 0; i < list->pollIntervalMs / 10; ++i)
            list->onTick();
    }

    Bus& w() { return bus; }
    LinkCounters& counters() { return bus.counters; }
    // Looks for the source alone, whatever the text, count or fault flag. It therefore shows that
    // a kind of event was logged at least once since the last restart, not how often.
    bool logged(const QString& source) {
        for (const auto& m : messageLog().entries)
            if (m->source == source) return true;
        return false;
    }

    Bus bus;
    FakePort port;
    FakeDirectory dir;
    // Declared after the bus, the port and the directory, so it is destroyed before them; it was
    // given references to all three and must not outlive them.
    std::unique_ptr<PollScheduler> list;
    int64_t nowUs = 1'000'000;
    // Filled by the two handlers that restart() installs. A test that puts its own handler in
    // place of one of them finds the matching list empty.
    std::vector<std::pair<uint8_t, uint16_t>> mainEvents, workEvents;
};

// With the default interval of 80 ms, 7 ticks make 70 ms and nothing is due; the 8th tick reaches
// 80 ms. The time-out is counted although no request is outstanding, and the empty queues leave
// nothing to write.
TEST_F(SchedulerTest, FirstDueTickCountsATimeOutBeforeAnythingWasSent) {
    tick(7);
    EXPECT_EQ(counters().timeouts, 0);
    tick();
    EXPECT_EQ(counters().timeouts, 1);
    EXPECT_TRUE(port.written.empty());
}

// The start-up time-out must not be charged to the queued record. With control 0 it has no retry,
// so one charged failure would remove it before it ever reached the line. After sending, the
// record stays in the queue until a reply or its own time-out settles it.
TEST_F(SchedulerTest, OneShotQueuedBeforeTheFirstTickIsSentNotDropped) {
    bus.queueRequest(1, 6, 0x2000, 1, 0);
    dueTick();
    EXPECT_EQ(counters().timeouts, 1);
    ASSERT_EQ(port.written.size(), 1u);
    EXPECT_EQ(w().queues.oneShot.size(), 1u);
}

TEST_F(SchedulerTest, OneShotQueuedWhileIdleAfterATimeOutIsSentNotDropped) {
    bus.queueRequest(1, 6, 0x2000, 1, 0);
    dueTick(); // sent
    dueTick(); // timed out with no retry left: removed, nothing else to send
    ASSERT_TRUE(w().queues.oneShot.empty());
    bus.queueRequest(1, 6, 0x2001, 1, 0);
    // The horizon is 5 x 80 = 400 ms, hence 40 ticks. Sending earlier would let a late answer to
    // 0x2000 meet the request for 0x2001. Index 3 of a frame is the low byte of the register
    // address, which tells the two frames apart.
    tick(list->lateHorizonMs(1) / 10); // station 1 is asked again once its late-reply horizon passed
    ASSERT_EQ(port.written.size(), 2u);
    EXPECT_EQ(port.written[1][3], 0x01);
}

// Six request bytes are followed by the CRC with its low byte first, 84 then 0A. Once the write
// succeeds, the line is marked as awaiting, the sent counter goes up and the time since the send
// starts again at 0.
TEST_F(SchedulerTest, SentFrameCarriesCrcAndBookkeeping) {
    Bytes seen;
    list->onRequestSent = [&](std::span<const uint8_t> request) {
        // The span refers to bytes owned by the scheduler, so the handler copies them to compare
        // them after the call has ended.
        seen.assign(request.begin(), request.end());
    };
    bus.queueRequest(1, 3, 0x0000, 1, 0);
    dueTick();
    ASSERT_EQ(port.written.size(), 1u);
    EXPECT_EQ(port.written[0], (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
    EXPECT_EQ(seen, port.written[0]);
    EXPECT_EQ(w().line.requestControl, 0);
    EXPECT_EQ(counters().sent, 1);
    EXPECT_TRUE(w().line.awaiting);
    EXPECT_TRUE(w().line.unanswered);
    EXPECT_EQ(list->msSinceSend, 0);
}

TEST_F(SchedulerTest, ReplyEventCarriesTheRequestAndItsReply) {
    Bytes request, reply;
    uint16_t address = 0;
    // Takes the place of the fixture's handler, so the request and the reply themselves can be
    // copied. The address has to come from the request, because a read reply holds only station,
    // function, byte count and values.
    list->onReplyForMain = [&](const ReplyEvent& e) {
        request.assign(e.request.begin(), e.request.end());
        reply.assign(e.reply.begin(), e.reply.end());
        address = e.address;
    };
    bus.queueRequest(1, 3, 0x1234, 2, 0);
    dueTick();
    port.receive(readReply(1, 2));
    EXPECT_EQ(request, port.written[0]);
    EXPECT_EQ(reply, readReply(1, 2));
    EXPECT_EQ(address, 0x1234);
}

// The value goes out low word first: 65538 is 0x00010002, so the data bytes are 00 02 and then 00
// 01. Before them come the quantity 00 02 and the byte count 04. Eleven bytes and two of CRC make
// 13.
TEST_F(SchedulerTest, ThirtyTwoBitWriteIsSentAsElevenBytesPlusCrc) {
    bus.queueWrite32(1, 0x1000, 65538, 0);
    dueTick();
    ASSERT_EQ(port.written.size(), 1u);
    EXPECT_EQ(port.written[0].size(), 13u);
    EXPECT_EQ(Bytes(port.written[0].begin() + 4, port.written[0].begin() + 11),
              (Bytes{0x00, 0x02, 0x04, 0x00, 0x02, 0x00, 0x01}));
}

// A control byte of 2 means two more attempts after the first. Sent at tick 8, the request times
// out at tick 16, the station rests for 40 ticks and the retry leaves at 56; the next one leaves
// at 104 and the record is dropped at 112. Running to tick 140 leaves room to notice an unwanted
// fourth send.
TEST_F(SchedulerTest, OneShotWithTwoRetriesIsSentThreeTimesThenDropped) {
    bus.queueRequest(1, 3, 0x10, 1, 2);
    std::vector<int> sendTicks;
    int timeOutsAtFirstSend = -1, timeOutsAtDrop = -1;
    for (int t = 1; t <= 140; ++t) {
        const size_t before = port.written.size();
        tick();
        if (port.written.size() > before) {
            sendTicks.push_back(t);
            if (timeOutsAtFirstSend < 0) timeOutsAtFirstSend = counters().timeouts;
        }
        if (timeOutsAtDrop < 0 && w().queues.oneShot.empty()) timeOutsAtDrop = counters().timeouts;
    }
    // Each time-out keeps the station quiet for its late-reply horizon (5 x 80 ms) before the retry.
    EXPECT_EQ(sendTicks, (std::vector<int>{8, 56, 104}));
    EXPECT_EQ(port.written[0], port.written[2]);
    // The start-up time-out is already in the count at the first send, so the difference holds
    // just the three failed attempts. It also shows that the quiet ticks between attempts add no
    // time-outs.
    EXPECT_EQ(timeOutsAtDrop - timeOutsAtFirstSend, 3);
}

TEST_F(SchedulerTest, TimeOutLineGoesToTheVisibleMonitorOtherwiseToTheLog) {
    QStringList lines;
    bool visible = true;
    // The flag is captured by reference, so changing it later in the test redirects the next
    // time-out without a new handler.
    list->monitorVisible = [&] { return visible; };
    list->onMonitorLine = [&](const QString& l) { lines << l; };
    int outEvents = 0, mainOutEvents = 0;
    list->onTimeoutForWindow = [&] { ++outEvents; };
    list->onTimeoutForMain = [&](std::span<const uint8_t>) { ++mainOutEvents; };
    bus.queueRequest(1, 3, 0x10, 1, 5);
    dueTick();
    dueTick();
    // Eight bytes, as the monitor and the log show the frame with its CRC.
    const QString frame = toSpacedHex(port.written[0].data(), 8);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "out time buf255=0 buf254=0,80Ms," + frame);
    EXPECT_FALSE(logged("outTimePro"));
    visible = false;
    tick(list->lateHorizonMs(1) / 10); // sent again once the station's late-reply horizon passed
    dueTick();
    EXPECT_EQ(lines.size(), 2);
    ASSERT_TRUE(logged("outTimePro"));
    EXPECT_EQ(messageLog().at(0)->text, frame);
    EXPECT_EQ(messageLog().at(0)->showCount, 19);
    // Three time-outs make three events: the start-up one, the one with the monitor visible and
    // the one with it hidden. Both handlers are told in each case; visibility decides only where
    // the text goes.
    EXPECT_EQ(outEvents, 3);
    EXPECT_EQ(mainOutEvents, 3);
}

// The station, function and register stay readable while the two value bytes and the two CRC bytes
// are masked. The CRC is computed over the value too, so showing it would reveal something about
// the number. A change to the log text has to keep all four bytes hidden.
TEST_F(SchedulerTest, TimedOutPasswordWriteIsLoggedWithoutThePassword) {
    list->monitorVisible = [] { return false; };
    bus.queueRequest(1, 6, 0x1F00, 1234, 0);
    dueTick();
    dueTick();
    ASSERT_TRUE(logged("outTimePro"));
    EXPECT_EQ(messageLog().at(0)->text, "01 06 1F 00 ** ** ** ** ");
}

// Runs the scheduler with every request timing out and returns (address, cycle) per frame sent.
std::vector<std::pair<uint16_t, uint16_t>> sendsOverTimeOuts(PollScheduler& list, FakePort& port,
                                                             int dueTicks) {
    // Calls onTick() directly, so the fake clock stands still and the due turns and quiet periods
    // come from counted ticks alone. No replies arrive, so every frame is followed by a time-out.
    std::vector<std::pair<uint16_t, uint16_t>> sends;
    list.onRequestSent = [&](std::span<const uint8_t> request) {
        // The register address is in bytes 2 and 3, high byte first. The cycle number is read at
        // the moment of sending, before a later time-out can start the next cycle.
        sends.push_back({static_cast<uint16_t>((request[2] << 8) | request[3]), list.cycleCount});
    };
    for (int i = 0; i < dueTicks * list.pollIntervalMs / 10; ++i)
        list.onTick();
    (void)port;
    return sends;
}

// The second record should go out in cycles its spacing divides. With control 105 the spacing is
// 5, so it is expected in cycles 0, 5 and 10 and must be missing from 1 to 4. The plain record
// beside it must appear in each cycle, which shows that leaving one record out does not hold up
// the other.
TEST_F(SchedulerTest, SpacedCyclicRecordIsSentOnlyInCyclesDivisibleByItsSpacing) {
    // control byte of the second record, and the spacing in cycles it should get
    const std::pair<uint8_t, int> cases[] = {{89, 1}, {101, 1}, {102, 2}, {105, 5}};
    for (const auto& [control, spacing] : cases) {
        restart();
        bus.queueRequest(1, 3, 0x0001, 1, 89);
        bus.queueRequest(1, 3, 0x0002, 1, control);
        // A frame every 480 ms: each time-out (80 ms) keeps the station quiet for 400 ms.
        const auto sends = sendsOverTimeOuts(*list, port, 300);
        // 300 due turns are 2400 ticks. The first frame leaves at tick 8 and the others follow
        // every 48 ticks, so the 50th leaves at 8 + 49 x 48 = 2360 and a 51st would need tick
        // 2408.
        ASSERT_EQ(sends.size(), 50u);
        std::set<uint16_t> cyclesA, cyclesB;
        for (const auto& [addr, cycle] : sends)
            (addr == 1 ? cyclesA : cyclesB).insert(cycle);
        // The run may end between the two records of the last cycle, so that cycle is left out of
        // the comparison below. The check for at least 10 makes sure that a spacing of 5 is seen
        // more than once.
        const uint16_t last = sends.back().second;
        ASSERT_GE(last, 10);
        for (uint16_t c = 0; c < last; ++c) {
            EXPECT_TRUE(cyclesA.count(c)) << "plain cyclic record missing in cycle " << c;
            EXPECT_EQ(cyclesB.count(c) == 1, c % spacing == 0)
                << "control " << int(control) << " cycle " << c;
        }
    }
}

// Starting at cycle 1, neither spacing of 3 nor of 4 fits until cycle 3. Cycles such as 1, 2 and 5
// have to be passed over within one due turn; if each cost a turn, fewer than 30 frames would go
// out. Here 180 turns are 1440 ticks, and the 30th frame leaves at 8 + 29 x 48 = 1400.
TEST_F(SchedulerTest, OnlySpacedRecordsStillSendOnEveryDueTurn) {
    bus.queueRequest(1, 3, 0x0003, 1, 103);
    bus.queueRequest(1, 3, 0x0004, 1, 104);
    list->cycleCount = 1;
    const auto sends = sendsOverTimeOuts(*list, port, 180);
    ASSERT_EQ(sends.size(), 30u);
    for (const auto& [addr, cycle] : sends)
        EXPECT_EQ(cycle % (addr == 3 ? 3 : 4), 0) << addr << "@" << cycle;
}

// Requests leave on an 80 ms grid, so a record with a 200 ms interval gets its turn at the third
// slot, 240 ms after the last one. That gives about 12 paced frames in 3 seconds, out of some 37
// in all, and leaves about 25 for the plain record; the limits of 10 and 20 allow for the start.
TEST_F(SchedulerTest, RecordWithItsOwnIntervalGoesOutAtThatPaceAmongTheOthers) {
    bus.queueRequest(1, 3, 0x0001, 1, 89);
    ASSERT_TRUE(bus.queueCyclicEvery(2, 4, 0x0010, 2, 200));
    dir.stations = {1, 2};
    std::vector<int> pacedAtMs;
    int plain = 0;
    for (int ms = 0; ms < 3000; ms += 10) {
        const size_t before = port.written.size();
        tick();
        if (port.written.size() == before) continue;
        const auto& f = port.written.back();
        if (f[0] == 2) {
            pacedAtMs.push_back(ms);
            // The reply has to fit the request to be accepted: function 4, a byte count of 4 for
            // two registers. The answer comes at once in both branches, so no time-out or quiet
            // period disturbs the pace.
            port.receive(withCrc({2, 4, 4, 0, 1, 0, 2}));
        } else {
            ++plain;
            port.receive(readReply(1, 1));
        }
    }
    // Every 80 ms a request: the paced one at most every 200 ms, the plain one in between.
    ASSERT_GE(pacedAtMs.size(), 10u);
    for (size_t i = 1; i < pacedAtMs.size(); ++i)
        EXPECT_GE(pacedAtMs[i] - pacedAtMs[i - 1], 200) << i;
    EXPECT_GE(plain, 20);

    // Only its owner removes it: a drive's record of the same register is another record.
    auto& q = w().queues;
    // Removal without an interval does not find the paced record, and a wrong interval of 500 does
    // not either. The record goes only when station, function, address, count and interval are
    // those it was queued with.
    EXPECT_FALSE(bus.removeCyclic(2, 4, 0x0010));
    EXPECT_FALSE(q.removeCyclicEvery(2, 4, 0x0010, 2, 500));
    EXPECT_TRUE(q.hasCyclicEvery(2, 4, 0x0010, 2, 200));
    EXPECT_TRUE(q.removeCyclicEvery(2, 4, 0x0010, 2, 200));
    EXPECT_FALSE(q.hasCyclicEvery(2, 4, 0x0010, 2, 200));
    EXPECT_FALSE(bus.queueCyclicEvery(0, 3, 0, 1, 100)) << "broadcast is never polled";
    EXPECT_FALSE(bus.queueCyclicEvery(1, 3, 0, 1, 0));
}

// The count goes from 10000 to 1 and leaves out 0, the number a fresh scheduler starts with. With
// one cyclic record, each finished attempt ends a cycle, so the time-out of that request is enough
// to cause the step.
TEST_F(SchedulerTest, CycleNumberWrapsFrom10000To1) {
    bus.queueRequest(1, 3, 0x0001, 1, 89);
    list->cycleCount = 10000;
    dueTick(); // sends record 0; the start-up time-out does not advance
    dueTick(); // time-out of the cyclic request: new cycle
    EXPECT_EQ(list->cycleCount, 1);
}

// Cuts a 9-byte read reply and two 8-byte write replies at every inner position. The first part
// must not be counted as a reply, and the second must complete it once. The clock does not move
// between the parts, so they follow each other without silence.
TEST_F(SchedulerTest, ReplySplitAnywhereIsProcessedOnceWhenComplete) {
    struct Case {
        const char* name;
        uint8_t func;
        Bytes reply;
    };
    const Case cases[] = {
        {"read", 3, readReply(1, 2)},
        {"write single", 6, withCrc({1, 6, 0x00, 0x10, 0x12, 0x34})},
        {"write double", 16, withCrc({1, 16, 0x00, 0x10, 0x00, 0x02})},
    };
    for (const auto& c : cases) {
        for (size_t split = 1; split < c.reply.size(); ++split) {
            restart();
            // Function 16 has its own queue call because the 32-bit value needs two registers. For
            // function 6 the value 0x1234 must be the one in the reply, since an echo with another
            // value is refused.
            if (c.func == 16)
                bus.queueWrite32(1, 0x10, 0x12345678, 0);
            else
                bus.queueRequest(1, c.func, 0x10, c.func == 3 ? 2 : 0x1234, 0);
            dueTick();
            port.receive(Bytes(c.reply.begin(), c.reply.begin() + static_cast<long>(split)));
            EXPECT_EQ(counters().received, 0) << c.name << " split " << split;
            port.receive(Bytes(c.reply.begin() + static_cast<long>(split), c.reply.end()));
            EXPECT_EQ(counters().received, 1) << c.name << " split " << split;
            EXPECT_EQ(counters().good, 1) << c.name << " split " << split;
            ASSERT_EQ(dir.decoded.size(), 1u) << c.name << " split " << split;
            EXPECT_EQ(dir.decoded[0].addr, 0x10);
            EXPECT_EQ(dir.decoded[0].len, static_cast<int>(c.reply.size()));
            EXPECT_EQ(mainEvents, (decltype(mainEvents){{1, 0x10}}));
            EXPECT_EQ(workEvents, mainEvents);
            EXPECT_TRUE(w().queues.oneShot.empty());
            EXPECT_FALSE(w().line.awaiting);
            EXPECT_EQ(w().line.lastReply().size(), c.reply.size());
        }
    }
}

// A good reply moves the cyclic index to the next record but keeps both in the list, unlike a
// one-shot record, which is removed. The time-out count stays at the start-up one, so the second
// frame was sent as a normal turn.
TEST_F(SchedulerTest, ReplyToCyclicRequestMovesTheCyclicPosition) {
    bus.queueRequest(1, 3, 0x10, 1, 89);
    bus.queueRequest(1, 3, 0x20, 1, 89);
    dueTick();
    port.receive(readReply(1, 1));
    EXPECT_EQ(w().queues.cyclicIndex, 1);
    EXPECT_EQ(w().queues.cyclic.size(), 2u);
    dueTick(); // no time-out: the reply arrived
    EXPECT_EQ(counters().timeouts, 1);
    EXPECT_EQ(port.written.back()[3], 0x20);
}

// The complete reply is 7 bytes long and only 4 arrive. If these were still in the buffer at the
// second attempt, the new reply would be appended to them and read from the wrong place. The
// single retry in the control byte lets the request go out again.
TEST_F(SchedulerTest, LeftoverOfAnUnfinishedReplyDoesNotSpoilTheNextOne) {
    bus.queueRequest(1, 3, 0x10, 1, 1);
    dueTick();
    const Bytes reply = readReply(1, 1);
    port.receive(Bytes(reply.begin(), reply.begin() + 4)); // the rest never comes
    dueTick();                                             // time-out
    tick(list->lateHorizonMs(1) / 10);                     // sent again after the station's horizon
    ASSERT_EQ(port.written.size(), 2u);
    port.receive(reply);
    EXPECT_EQ(counters().received, 1);
    EXPECT_EQ(counters().good, 1);
    EXPECT_TRUE(w().queues.oneShot.empty());
}

// Station 9 is not in the fake directory, so looking it up gives null. The exchange itself was
// correct: the reply counts as good and settles the record, which would otherwise be repeated or
// time out, but there is no device to decode for or to name in an event.
TEST_F(SchedulerTest, ReplyFromUnknownStationCountsAsGoodButRaisesNoEvents) {
    bus.queueRequest(9, 3, 0x10, 1, 0);
    dueTick();
    port.receive(readReply(9, 1));
    EXPECT_EQ(counters().good, 1);
    EXPECT_TRUE(w().queues.oneShot.empty());
    EXPECT_TRUE(dir.decoded.empty());
    EXPECT_TRUE(mainEvents.empty());
}

// A read reply has 5 bytes besides its registers, so 46 registers give 97 bytes and are decoded,
// while 47 give 99 and are not. The events do not depend on that limit, so listeners still get the
// longer replies.
TEST_F(SchedulerTest, OnlyRepliesShorterThan99BytesAreDecodedButAllRaiseEvents) {
    const std::pair<int, bool> cases[] = {{46, true}, {47, false}, {60, false}, {1, true}};
    for (const auto& [registers, decoded] : cases) {
        restart();
        bus.queueRequest(1, 3, 0x10, static_cast<uint16_t>(registers), 0);
        dueTick();
        port.receive(readReply(1, registers));
        EXPECT_EQ(dir.decoded.size(), decoded ? 1u : 0u) << registers;
        EXPECT_EQ(mainEvents.size(), 1u) << registers;
        EXPECT_EQ(workEvents.size(), 1u) << registers;
    }
}

// The handler runs inside the port's receive call. An exception passing through it would leave by
// way of the code that delivers serial data, so the scheduler has to catch it and write a log
// entry instead.
TEST_F(SchedulerTest, ExceptionInAnEventHandlerIsLoggedNotPropagated) {
    list->onReplyForWindow = [](const ReplyEvent&) { throw std::runtime_error("handler broke"); };
    bus.queueRequest(1, 3, 0x10, 1, 0);
    dueTick();
    EXPECT_NO_THROW(port.receive(readReply(1, 1)));
    ASSERT_TRUE(logged("UartRece"));
    EXPECT_EQ(messageLog().at(0)->showCount, 100);
}

// Receive path: whatever arrives, the gathered count stays within the buffer and nothing
// beyond the line's reply buffer is touched.
TEST_F(SchedulerTest, ReceivePathStaysInBoundsForAnyInput) {
    // The expected gathered count is what remains in the buffer after the last chunk: 0 when the
    // input was consumed or discarded, otherwise the bytes of a reply still incomplete. The
    // expected recNum counts complete replies, including those refused for their CRC or carrying
    // an exception.
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;
        int gathered;
        int recNum;
        const char* logSource; // nullptr: nothing logged
    };
    const Bytes exceptionReply = withCrc({1, 0x83, 0x02});
    Bytes goodWithTail = readReply(1, 1);
    goodWithTail.insert(goodWithTail.end(), {0xAA, 0xBB, 0xCC});
    // Three header bytes, 127 data bytes and two CRC bytes make 132 chunks of one byte. The reply
    // is complete at the last one, and its zero CRC is wrong, so it counts as one received reply
    // with a CRC error.
    std::vector<Bytes> byteByByte{Bytes{1}, Bytes{3}, Bytes{127}};
    byteByByte.resize(3 + 127 + 2, Bytes{0});
    // A read reply is complete at its byte count plus 5. A count of 200 needs 205 bytes and waits
    // with 10; a count of 127 needs 132 and waits with 103. A count of 250 would need 255, more
    // than the 251 in the names of the chunk cases, so it fails at once. In the overflow case 3 +
    // 250 = 253 bytes do not fit, and the new chunk starts the buffer afresh.
    const Case cases[] = {
        {"zero-length chunk", {Bytes{}}, 0, 0, "Recs"},
        {"chunk above 251 bytes is discarded", {Bytes(300, 0x03)}, 0, 0, nullptr},
        {"huge chunk after a partial reply", {Bytes{1, 3}, Bytes(1000, 0x03)}, 0, 0, nullptr},
        {"exactly 251 bytes of garbage", {Bytes(251, 0x00)}, 0, 0, "noFindCMD"},
        {"overflowing chunk restarts the buffer", {Bytes{1, 3, 127}, Bytes(250, 0x03)}, 0, 1, "CRCErr"},
        {"short garbage waits", {Bytes{0x55, 0x03}}, 2, 0, nullptr},
        {"large byte count waits for more", {Bytes{1, 3, 200, 1, 2, 3, 4, 5, 6, 7}}, 10, 0, nullptr},
        {"impossible byte count", {Bytes{1, 3, 250, 1, 2, 3, 4, 5, 6, 7}}, 0, 1, "CRCErr"},
        {"exception reply", {exceptionReply}, 0, 1, "Exception"},
        {"bytes after a complete reply are dropped", {goodWithTail}, 0, 1, nullptr},
        {"byte count waits for more", {Bytes{1, 3, 127}, Bytes(100, 0)}, 103, 0, nullptr},
        {"longest read reply one byte at a time", byteByByte, 0, 1, "CRCErr"},
    };
    for (const auto& c : cases) {
        restart();
        bus.queueRequest(1, 3, 0x10, 1, 0);
        dueTick();
        const LinkCounters before = counters();
        // Goes to the scheduler directly rather than through the port, so an empty chunk can be
        // passed as a null pointer with length 0.
        for (const auto& chunk : c.chunks)
            list->onPortData(chunk.empty() ? nullptr : chunk.data(), static_cast<int>(chunk.size()));
        EXPECT_EQ(w().line.gathered, c.gathered) << c.name;
        EXPECT_LE(w().line.gathered, linkframe::kMaxReply) << c.name;
        EXPECT_EQ(counters().received, c.recNum) << c.name;
        EXPECT_EQ(counters().sent, before.sent) << c.name;
        if (c.logSource) {
            EXPECT_TRUE(logged(c.logSource)) << c.name;
        } else {
            // The start-up time-out has already happened at this point, so an empty log also shows
            // that it leaves no entry.
            EXPECT_EQ(messageLog().count(), 0) << c.name;
        }
    }
}

// Both due ticks log the same text and source, which the message log merges into one entry, so the
// count is 1. The record still has control 0 and is still queued: an attempt that could not be
// made is not charged as a failed one.
TEST_F(SchedulerTest, ClosedPortLogsOnEveryDueTickAndCountsNoTimeOut) {
    bus.queueRequest(1, 3, 0x10, 1, 0);
    port.opened = false;
    dueTick();
    dueTick();
    EXPECT_EQ(counters().timeouts, 0);
    EXPECT_TRUE(port.written.empty());
    ASSERT_EQ(messageLog().count(), 1);
    EXPECT_EQ(messageLog().at(0)->text, "comm Connected fail");
    EXPECT_EQ(messageLog().at(0)->source, "spcomm");
    EXPECT_EQ(w().queues.oneShot[0].control(), 0);
}

// After the first reply nothing is outstanding. A refused write must leave it so: were the line
// marked as awaiting, the scheduler would wait for an answer to a frame that never left. The sent
// counter stays at 1 for the same reason.
TEST_F(SchedulerTest, RefusedWriteKeepsTheAwaitingFlag) {
    bus.queueRequest(1, 3, 0x10, 1, 0);
    bus.queueRequest(1, 3, 0x11, 1, 0);
    dueTick();
    port.receive(readReply(1, 1));
    ASSERT_FALSE(w().line.awaiting);
    port.acceptWrites = false;
    EXPECT_FALSE(list->sendNextRequest());
    EXPECT_FALSE(w().line.awaiting);
    EXPECT_TRUE(logged("spcomm"));
    EXPECT_EQ(counters().sent, 1);
}

// One hundred ticks of 10 ms make a second, so the 99th tick must not count yet.
TEST_F(SchedulerTest, SecTickAndIntervalSeconds) {
    tick(99);
    EXPECT_EQ(counters().secondsTick, 0);
    tick();
    EXPECT_EQ(counters().secondsTick, 1);
    tick(100);
    EXPECT_EQ(counters().secondsTick, 2);

    // When the stamp is greater than the current count, the counter has wrapped since. The
    // expected value is then 65535 - stamp + now: for 3 and 65530 this is 5 + 3 = 8, and for 0 and
    // 65535 it is 0. Equal values give 0.
    const std::tuple<uint16_t, uint16_t, uint16_t> cases[] = {
        // secondsTick, stamp, seconds
        {100, 90, 10}, {5, 5, 0}, {3, 65530, 8}, {0, 65535, 0}, {65535, 0, 65535},
    };
    for (const auto& [now, stamp, seconds] : cases) {
        counters().secondsTick = now;
        EXPECT_EQ(list->secondsSince(stamp), seconds) << now << " " << stamp;
    }
}

// Pausing does not abandon the request already on the line. Two due intervals pass without a
// time-out being counted, and the reply is still accepted afterwards. Only the start-up time-out
// is in the count.
TEST_F(SchedulerTest, StoppedPollingSendsNothingButStillProcessesReplies) {
    bus.queueRequest(1, 3, 0x10, 1, 0);
    dueTick();
    list->setPollingEnabled(false);
    EXPECT_FALSE(list->pollingEnabled());
    dueTick();
    dueTick();
    EXPECT_EQ(port.written.size(), 1u);
    EXPECT_EQ(counters().timeouts, 1);
    port.receive(readReply(1, 1));
    EXPECT_EQ(counters().good, 1);
    list->setPollingEnabled(true);
    EXPECT_TRUE(list->pollingEnabled());
}

// An ordinary one-shot taken while nothing can be sent would move a drive at some later,
// unexpected moment, so it is refused with a reason. Cyclic records only read and are taken in any
// state. An urgent request passes a pause, but not a closed port, where it could not leave at all.
TEST_F(SchedulerTest, CommandsAreRefusedWhenTheyWouldGoOutLateButStopIsNeverHeldBack) {
    struct Case {
        const char* name;
        bool paused;
        bool portOpen;
        QueueRefusal refusal; // of an ordinary one-shot request
        bool urgentTaken;
    };
    const Case cases[] = {
        {"polling", false, true, QueueRefusal::None, true},
        {"paused", true, true, QueueRefusal::PollingPaused, true},
        {"port closed", false, false, QueueRefusal::PortClosed, false},
    };
    for (const auto& c : cases) {
        restart();
        bus.queueRequest(1, 3, 0x10, 1, 89);
        list->setPollingEnabled(!c.paused);
        port.opened = c.portOpen;
        EXPECT_EQ(bus.queueRequest(1, 6, 0x2000, 1, 0), c.refusal == QueueRefusal::None) << c.name;
        // Read directly after the ordinary request, because the calls below may record a result of
        // their own.
        EXPECT_EQ(w().queues.lastRefusal, c.refusal) << c.name;
        EXPECT_EQ(bus.queueWrite32(1, 0x1000, 7, 0), c.refusal == QueueRefusal::None) << c.name;
        EXPECT_EQ(bus.queueRequest(1, 3, 0x11, 1, 89), true) << c.name; // cyclic records are always taken
        EXPECT_EQ(bus.queueRequest(1, 6, 0x2001, 6, 2, Urgency::Urgent), c.urgentTaken) << c.name;
        // With the port closed nothing can be sent, so the rest of the case does not apply.
        if (!c.urgentTaken) continue;
        // The urgent request goes out first, also while polling is paused.
        dueTick();
        ASSERT_EQ(port.written.size(), 1u) << c.name;
        // The low address byte 01 belongs to the urgent request for 0x2001. While polling, 0x2000
        // and the 32-bit write were queued before it, so this shows that it overtook both.
        EXPECT_EQ(port.written[0][3], 0x01) << c.name;
        port.receive(withCrc({1, 6, 0x20, 0x01, 0x00, 0x06}));
        EXPECT_EQ(counters().good, 1) << c.name;
        dueTick();
        EXPECT_EQ(port.written.size(), c.paused ? 1u : 2u) << c.name; // paused: nothing else goes out
    }
}

// An urgent request keeps the full exchange during a pause: it is sent, timed out, retried and
// finally removed. Its retry leaves at the very next due tick, without the 400 ms of quiet an
// ordinary request would have to wait. After the second time-out the queue is empty, and the
// fourth due tick sends nothing.
TEST_F(SchedulerTest, PausedPollingKeepsTheSecondsTickAndTimesOutAnUrgentRequest) {
    list->setPollingEnabled(false);
    tick(100);
    EXPECT_EQ(counters().secondsTick, 1);
    ASSERT_TRUE(bus.queueRequest(1, 6, 0x2000, 6, 1, Urgency::Urgent));
    dueTick();
    ASSERT_EQ(port.written.size(), 1u);
    dueTick(); // time-out: a retry is left, and a stop goes again at once
    EXPECT_EQ(port.written.size(), 2u);
    dueTick(); // the retry's time-out: removed
    dueTick();
    EXPECT_EQ(port.written.size(), 2u);
    EXPECT_EQ(port.written[1], port.written[0]);
}

// The head of the queue is the request whose reply is awaited, and a good reply removes the head.
// Putting the urgent record in front of it would make the reply to 0x2000 remove the stop, so it
// goes to index 1, ahead of the waiting request to station 2.
TEST_F(SchedulerTest, UrgentRequestQueuesBehindTheRecordOnTheLineAheadOfTheRest) {
    bus.queueRequest(1, 6, 0x2000, 1, 0);
    dueTick(); // the head is on the line
    bus.queueRequest(2, 6, 0x2000, 1, 0);
    ASSERT_TRUE(bus.queueRequest(1, 6, 0x2000, 6, 2, Urgency::Urgent));
    const auto& q = w().queues.oneShot;
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FALSE(q[0].urgent);
    EXPECT_TRUE(q[1].urgent);
    EXPECT_EQ(q[2].station(), 2);
    port.receive(withCrc({1, 6, 0x20, 0x00, 0x00, 0x01}));
    ASSERT_EQ(q.size(), 2u);
    EXPECT_TRUE(q[0].urgent);
}

// Seventeen bytes with two of CRC added would be 19 and are refused, while 17 bytes sent as they
// are pass, and an empty frame is refused. Refused frames are not counted, so the sent counter is
// 2 after the next raw frame.
TEST_F(SchedulerTest, RawFrameIsCountedAndItsReplyNeverCompletesAQueuedRequest) {
    const uint8_t frame[] = {1, 3, 0, 0x10, 0, 1};
    uint8_t tooLong[17] = {1, 3};
    EXPECT_FALSE(list->sendRaw(tooLong, 17, true));
    EXPECT_TRUE(list->sendRaw(tooLong, 17, false)); // user-supplied CRC, ends before byte 18
    EXPECT_FALSE(list->sendRaw(tooLong, 0, false));

    bus.queueRequest(1, 3, 0x20, 1, 0);
    ASSERT_TRUE(list->sendRaw(frame, 6, true));
    EXPECT_EQ(port.written.back(), (Bytes{1, 3, 0, 0x10, 0, 1, 0x85, 0xCF}));
    EXPECT_EQ(counters().sent, 2);
    // The reply would fit the queued read of 0x20 as well, one register from station 1. It is
    // matched to the raw frame that was sent, so the event carries 0x10 and the queued request is
    // still there to be sent.
    port.receive(readReply(1, 1));
    EXPECT_EQ(counters().good, 1);
    EXPECT_EQ(w().queues.oneShot.size(), 1u);
    EXPECT_EQ(mainEvents, (decltype(mainEvents){{1, 0x10}}));
}

// The time is 3.5 characters, rounded up to whole microseconds. At 9600 baud with 10 bits it is 35
// / 9600 s = 3645.8, so 3646; with 11 bits it is 4010.4, so 4011. With one and a half stop bits a
// character has 10.5 bits. The two rates above 19200 get the fixed 1750 us.
TEST(SilentInterval, ThreeAndAHalfCharacterTimes) {
    const std::tuple<int, Parity, StopBits, int> cases[] = {
        {9600, Parity::None, StopBits::One, 3646}, // 10 bits
        {9600, Parity::Even, StopBits::One, 4011}, // 11 bits
        {9600, Parity::None, StopBits::Two, 4011}, // 11 bits
        {1200, Parity::None, StopBits::OnePointFive, 30625},
        {19200, Parity::Odd, StopBits::One, 2006},
        {38400, Parity::None, StopBits::One, 1750},
        {115200, Parity::Even, StopBits::Two, 1750},
        {0, Parity::None, StopBits::One, 3646}, // no baud rate set yet: as at 9600
    };
    for (const auto& [baud, parity, stop, us] : cases)
        EXPECT_EQ(PollScheduler::silentIntervalUs(baud, parity, stop), us) << baud;
}

// The reply ends at the current clock value, so the next frame may leave exactly 3646 us later: at
// 3645 the call does nothing, at 3646 it sends. No ticks run in between, so the send can only come
// from the pending fast send, and it restarts the time since the last request like any other send.
TEST_F(SchedulerTest, FastSendWaitsTheSilentIntervalAfterAReply) {
    list->fastSend = true;
    port.baudRate = 9600; // 3646 us
    bus.queueRequest(1, 3, 0x10, 1, 0);
    bus.queueRequest(1, 3, 0x11, 1, 0);
    dueTick();
    ASSERT_EQ(port.written.size(), 1u);
    tick(2); // the drive answers after 20 ms
    port.receive(readReply(1, 1));
    EXPECT_TRUE(list->fastSendPending());
    list->runPendingFastSend();
    EXPECT_EQ(port.written.size(), 1u);
    nowUs += 3645;
    list->runPendingFastSend();
    EXPECT_EQ(port.written.size(), 1u);
    nowUs += 1;
    list->runPendingFastSend();
    ASSERT_EQ(port.written.size(), 2u);
    EXPECT_EQ(port.written[1][3], 0x11);
    EXPECT_FALSE(list->fastSendPending());
    EXPECT_EQ(list->msSinceSend, 0);
}

TEST_F(SchedulerTest, FastSendAlsoLeavesOnTheNextTickOnceTheGapHasPassed) {
    list->fastSend = true;
    bus.queueRequest(1, 3, 0x10, 1, 0);
    bus.queueRequest(1, 3, 0x11, 1, 0);
    dueTick();
    port.receive(readReply(1, 1));
    // Called without moving the clock, so no silence has passed since the reply and the tick must
    // leave the send pending. The next tick brings 10 ms, well over the gap.
    list->onTick(); // at once
    EXPECT_EQ(port.written.size(), 1u);
    tick(); // 10 ms later
    EXPECT_EQ(port.written.size(), 2u);
}

// A fast send follows a settled request. A reply from station 2 settles nothing, so the line must
// stay reserved for station 1. Pausing cancels a send that is already pending; otherwise one more
// frame would slip out after polling was stopped.
TEST_F(SchedulerTest, FastSendIsNotTriggeredByDiscardedRepliesOrStoppedPolling) {
    list->fastSend = true;
    bus.queueRequest(1, 3, 0x10, 1, 0);
    bus.queueRequest(1, 3, 0x11, 1, 0);
    dueTick();
    port.receive(readReply(2, 1)); // another station: discarded, the request keeps waiting
    EXPECT_FALSE(list->fastSendPending());

    port.receive(readReply(1, 1)); // its own reply after all
    ASSERT_TRUE(list->fastSendPending());
    list->setPollingEnabled(false);
    EXPECT_FALSE(list->fastSendPending());
    nowUs += 100'000;
    list->runPendingFastSend();
    EXPECT_EQ(port.written.size(), 1u);
}

// Without fast send too: a reply that comes in just before the next due tick is followed by
// the silent interval, not by a request at once.
TEST_F(SchedulerTest, ADueTickRightAfterAReplyWaitsTheSilentInterval) {
    port.baudRate = 9600; // 3646 us
    bus.queueRequest(1, 3, 0x10, 1, 0);
    bus.queueRequest(1, 3, 0x11, 1, 0);
    bus.queueRequest(1, 3, 0x12, 1, 0);
    dueTick();
    ASSERT_EQ(port.written.size(), 1u);
    tick(7);
    nowUs += 9'900;
    port.receive(readReply(1, 1));
    nowUs += 100;
    list->onTick(); // due: 80 ms since the request, but the reply ended 100 us ago
    EXPECT_EQ(port.written.size(), 1u);
    // The 100 us before the tick count too: 100 + 3545 = 3645 us of silence is one short, and the
    // next microsecond completes 3646.
    nowUs += 3545;
    list->runPendingFastSend();
    EXPECT_EQ(port.written.size(), 1u);
    nowUs += 1;
    list->runPendingFastSend();
    ASSERT_EQ(port.written.size(), 2u);
    EXPECT_EQ(port.written[1][3], 0x11);

    // Bytes that come in while the next request waits (noise, the tail of a late reply) start
    // the silent interval again.
    tick(7);
    nowUs += 9'900;
    port.receive(readReply(1, 1));
    nowUs += 100;
    list->onTick();
    nowUs += 2000;
    // The noise arrives 2100 us after the reply. At the first check below 5745 us have passed
    // since the reply but only 3645 since this byte, so nothing may be sent yet.
    port.receive({0xFF});
    nowUs += 3645;
    list->runPendingFastSend();
    EXPECT_EQ(port.written.size(), 2u);
    nowUs += 1;
    list->runPendingFastSend();
    ASSERT_EQ(port.written.size(), 3u);
    EXPECT_EQ(port.written[2][3], 0x12);
}

// The interval runs from the request, not from the reply: 7 ticks after the send are 70 ms and too
// early, and the 8th makes it due. A good reply does not bring the send forward while fast send is
// off.
TEST_F(SchedulerTest, NormalModeWaitsForTheNextDueTick) {
    bus.queueRequest(1, 3, 0x10, 1, 0);
    bus.queueRequest(1, 3, 0x11, 1, 0);
    dueTick();
    port.receive(readReply(1, 1));
    EXPECT_FALSE(list->fastSendPending());
    tick(7);
    EXPECT_EQ(port.written.size(), 1u);
    tick();
    EXPECT_EQ(port.written.size(), 2u);
}

// Once the last record is dropped, 50 idle ticks must not add time-outs to the counter. They also
// outlast the 400 ms of quiet for station 1 and the poll interval, so the new request leaves on
// the first tick after it is queued, without a time-out of its own.
TEST_F(SchedulerTest, IdleLinkStopsCountingTimeOutsOnceNothingIsLeftToSend) {
    bus.queueRequest(1, 3, 0x10, 1, 0);
    dueTick(); // start-up time-out, then the request is sent
    dueTick(); // its time-out: dropped, nothing else queued
    const int timeOuts = counters().timeouts;
    tick(50);
    EXPECT_EQ(counters().timeouts, timeOuts);
    bus.queueRequest(1, 3, 0x11, 1, 0);
    tick();
    ASSERT_EQ(port.written.size(), 2u);
    EXPECT_EQ(counters().timeouts, timeOuts);
}

// ---- Reply matching: a reply is accepted only while a request is outstanding and only when it
// answers that request; anything else is discarded and the request keeps waiting. ----

namespace {

// One value for each shape of reply: a read carries data, a 06 write is echoed whole, and a 16
// write is answered with address and quantity only. Each kind asks station 1 for register 0x10, so
// the same event is expected for all of them.
enum class Kind { Read2, Write06, Write16 };

// The control byte is the number of retries left, and the tests read it back to see whether an
// attempt was charged.
void queueKind(Bus& bus, Kind k, uint8_t control) {
    switch (k) {
    case Kind::Read2:
        bus.queueRequest(1, 3, 0x10, 2, control);
        break;
    case Kind::Write06:
        bus.queueRequest(1, 6, 0x10, 0x1234, control);
        break;
    case Kind::Write16:
        bus.queueWrite32(1, 0x10, 0x12345678, control);
        break;
    }
}

// Has to agree with queueKind: two registers for the read, 0x1234 for the single write and a
// quantity of 2 for the 32-bit write. A change to one side alone turns the right reply into a
// mismatch.
Bytes rightReply(Kind k) {
    switch (k) {
    case Kind::Read2:
        return readReply(1, 2);
    case Kind::Write06:
        return withCrc({1, 6, 0x00, 0x10, 0x12, 0x34});
    case Kind::Write16:
        return withCrc({1, 16, 0x00, 0x10, 0x00, 0x02});
    }
    return {};
}

} // namespace

// A reply with a good CRC that does not fit is counted as received but not as good, and has no
// other effect on the request: no retry is used, the line stays reserved and no second frame is
// sent. Treating it as a failure would send again while the real answer may still be on its way.
TEST_F(SchedulerTest, ReplyThatDoesNotAnswerTheOutstandingRequestIsDiscarded) {
    struct Case {
        const char* name;
        Kind kind;
        Bytes wrong;
    };
    const Case cases[] = {
        {"wrong station (a listed one)", Kind::Read2, readReply(2, 2)},
        {"wrong function", Kind::Read2, withCrc({1, 6, 0x00, 0x10, 0x00, 0x02})},
        {"wrong byte count, fewer registers", Kind::Read2, readReply(1, 1)},
        {"wrong byte count, more registers", Kind::Read2, readReply(1, 3)},
        {"exception of another function", Kind::Read2, withCrc({1, 0x86, 0x02})},
        {"exception from another station", Kind::Read2, withCrc({2, 0x83, 0x02})},
        {"06 echo with another address", Kind::Write06, withCrc({1, 6, 0x00, 0x11, 0x12, 0x34})},
        {"06 echo with another value", Kind::Write06, withCrc({1, 6, 0x00, 0x10, 0x12, 0x35})},
        {"06 reply from another station", Kind::Write06, withCrc({2, 6, 0x00, 0x10, 0x12, 0x34})},
        {"16 echo with another address", Kind::Write16, withCrc({1, 16, 0x00, 0x11, 0x00, 0x02})},
        {"16 echo with another quantity", Kind::Write16, withCrc({1, 16, 0x00, 0x10, 0x00, 0x01})},
        {"16 request answered as 06", Kind::Write16, withCrc({1, 6, 0x00, 0x10, 0x00, 0x02})},
    };
    for (const bool fast : {false, true}) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (fast ? " (fast send)" : "");
            restart();
            list->fastSend = fast;
            queueKind(bus, c.kind, 1);
            dueTick();
            ASSERT_EQ(port.written.size(), 1u) << name;
            port.receive(c.wrong);
            EXPECT_EQ(counters().received, 1) << name;
            EXPECT_EQ(counters().good, 0) << name;
            EXPECT_TRUE(logged("ReplyMismatch")) << name;
            EXPECT_TRUE(dir.decoded.empty()) << name;
            EXPECT_TRUE(mainEvents.empty()) << name;
            EXPECT_FALSE(list->fastSendPending()) << name;
            ASSERT_EQ(w().queues.oneShot.size(), 1u) << name;
            EXPECT_EQ(w().queues.oneShot[0].control(), 1) << name; // no retry used
            EXPECT_TRUE(w().line.awaiting) << name;
            // The request still takes its own reply.
            tick(3);
            port.receive(rightReply(c.kind));
            EXPECT_EQ(counters().received, 2) << name;
            EXPECT_EQ(counters().good, 1) << name;
            EXPECT_TRUE(w().queues.oneShot.empty()) << name;
            EXPECT_EQ(mainEvents, (decltype(mainEvents){{1, 0x10}})) << name;
            EXPECT_EQ(port.written.size(), 1u) << name; // never sent twice
            EXPECT_EQ(counters().timeouts, 1) << name;  // only the start-up one
        }
    }
}

// A read reply does not say which register it answers, so a late answer to 0x10 looks just like an
// answer to 0x20. The content cannot separate them; only keeping the station quiet until the late
// answer has passed can. With another station on the line the content is enough.
TEST_F(SchedulerTest, LateReplyIsNeverTakenForTheAnswerOfAnotherRequest) {
    for (const bool fast : {false, true}) {
        // Nothing outstanding: the one-shot request timed out and nothing else is queued.
        restart();
        list->fastSend = fast;
        bus.queueRequest(1, 3, 0x10, 2, 0);
        dueTick();
        dueTick(); // time-out: removed
        ASSERT_TRUE(w().queues.oneShot.empty());
        port.receive(readReply(1, 2));
        EXPECT_EQ(counters().received, 1);
        EXPECT_EQ(counters().good, 0);
        EXPECT_TRUE(logged("LateReply"));
        EXPECT_TRUE(dir.decoded.empty());
        EXPECT_TRUE(mainEvents.empty());
        EXPECT_FALSE(list->fastSendPending());

        // A late reply of the very shape of the next request (same station, function and count)
        // arrives while the station is kept quiet after its time-out.
        restart();
        list->fastSend = fast;
        bus.queueRequest(1, 3, 0x10, 2, 89);
        bus.queueRequest(1, 3, 0x20, 2, 89);
        dueTick(); // 0x10 asked
        dueTick(); // 0x10 timed out; station 1 stays quiet
        ASSERT_EQ(port.written.size(), 1u);
        port.receive(readReply(1, 2)); // late answer to 0x10
        EXPECT_TRUE(logged("LateReply"));
        EXPECT_EQ(counters().lateReplies, 1);
        dueTick();
        EXPECT_EQ(port.written.size(), 1u); // still within the late-reply horizon
        // The quiet period has partly run by now, so the loop waits for the frame itself rather
        // than a computed tick. The limit of 100 ticks ends the test if the frame never comes.
        for (int i = 0; i < 100 && port.written.size() < 2; ++i)
            tick();
        ASSERT_EQ(port.written.size(), 2u); // 0x20 asked
        port.receive(readReply(1, 2));
        ASSERT_EQ(dir.decoded.size(), 1u);
        EXPECT_EQ(dir.decoded[0].addr, 0x20);

        // The next request (station 2, another shape) is outstanding when station 1's late reply comes.
        restart();
        list->fastSend = fast;
        bus.queueRequest(1, 3, 0x10, 2, 89);
        bus.queueRequest(2, 3, 0x20, 1, 89);
        dueTick(); // station 1 asked
        // The quiet applies to the station that timed out, not to the bus, so station 2 is asked
        // within the same due tick.
        dueTick(); // station 1 timed out; station 2 is asked at once
        ASSERT_EQ(port.written.size(), 2u);
        ASSERT_EQ(port.written[1][0], 2);
        port.receive(readReply(1, 2)); // late
        EXPECT_TRUE(logged("ReplyMismatch"));
        EXPECT_TRUE(dir.decoded.empty());
        port.receive(readReply(2, 1));
        ASSERT_EQ(dir.decoded.size(), 1u);
        EXPECT_EQ(dir.decoded[0].station, 2);
        EXPECT_EQ(dir.decoded[0].addr, 0x20);
        EXPECT_EQ(counters().received, 2);
        EXPECT_EQ(counters().good, 1);
    }
}

// An exception is an answer, so waiting for the time-out would gain nothing. The attempt is
// charged, the awaiting flag is cleared and the window is told as for a time-out, yet the time-out
// counter stays as it was. The function byte is the request's with the top bit set: 0x83 for 3,
// 0x86 for 6 and 0x90 for 16.
TEST_F(SchedulerTest, ExceptionReplyFailsTheAttemptAtOnce) {
    struct Case {
        const char* name;
        Kind kind;
        uint8_t func;
        uint8_t code;
        const char* meaning;
    };
    const Case cases[] = {
        {"read", Kind::Read2, 0x83, 0x02, "illegal data address"},
        {"write single", Kind::Write06, 0x86, 0x03, "illegal data value"},
        {"write double", Kind::Write16, 0x90, 0x01, "illegal function"},
        {"busy", Kind::Read2, 0x83, 0x06, "slave device busy"},
    };
    for (const bool fast : {false, true}) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (fast ? " (fast send)" : "");
            restart();
            list->fastSend = fast;
            queueKind(bus, c.kind, 1);
            dueTick();
            const int timeOuts = counters().timeouts;
            int failedEvents = 0;
            // Installed after the first due tick so that the start-up time-out is not counted as a
            // failed event.
            list->onTimeoutForWindow = [&] { ++failedEvents; };
            port.receive(withCrc({1, c.func, c.code}));
            EXPECT_EQ(counters().received, 1) << name;
            EXPECT_EQ(counters().good, 0) << name;
            EXPECT_EQ(counters().timeouts, timeOuts) << name;
            EXPECT_EQ(failedEvents, 1) << name;
            ASSERT_TRUE(logged("Exception")) << name;
            EXPECT_TRUE(messageLog().at(0)->text.contains(c.meaning))
                << name << ": " << messageLog().at(0)->text.toStdString();
            EXPECT_TRUE(dir.decoded.empty()) << name;
            EXPECT_TRUE(mainEvents.empty()) << name;
            ASSERT_EQ(w().queues.oneShot.size(), 1u) << name;
            EXPECT_EQ(w().queues.oneShot[0].control(), 0) << name; // one retry used
            EXPECT_FALSE(w().line.awaiting) << name;
            // Sent again without waiting for a time-out: at once with fast send, else at the next due tick.
            if (fast) {
                ASSERT_TRUE(list->fastSendPending()) << name;
                nowUs += 10'000;
                list->runPendingFastSend();
            } else {
                // The next due tick is enough, as a station that answered with an exception is not
                // kept quiet; no late reply is to be expected from it.
                dueTick();
            }
            ASSERT_EQ(port.written.size(), 2u) << name;
            EXPECT_EQ(port.written[1], port.written[0]) << name;
            EXPECT_EQ(counters().timeouts, timeOuts) << name;
            // The last attempt fails too: the request is dropped.
            port.receive(withCrc({1, c.func, c.code}));
            EXPECT_TRUE(w().queues.oneShot.empty()) << name;
        }
    }
}

// A damaged reply settles the attempt like an exception does: the one-shot record loses a retry
// and the cyclic one passes its turn on. The run of 12 requests shows that the bus never stops
// waiting for a better copy, since the time-out count stays at the start-up one.
TEST_F(SchedulerTest, BadCrcIsAFailedAttemptAndTheBusGoesOn) {
    struct Case {
        const char* name;
        uint8_t control; // of station 1's record; station 2 has a cyclic record
        int sendsOfStation1;
    };
    // Every reply of station 1 is damaged; station 2 answers well.
    const Case cases[] = {
        {"cyclic record", 89, -1},
        {"one-shot record, no retry", 0, 1},
        {"one-shot record, two retries", 2, 3},
    };
    for (const bool fast : {false, true}) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (fast ? " (fast send)" : "");
            restart();
            list->fastSend = fast;
            bus.queueRequest(2, 3, 0x20, 1, 89);
            bus.queueRequest(1, 3, 0x10, 1, c.control);
            std::vector<uint8_t> asked;
            list->onRequestSent = [&](std::span<const uint8_t> request) { asked.push_back(request[0]); };
            tick(); // start-up time-out comes at the first due tick
            // Twelve sends at the normal pace of 8 ticks need about 96 ticks, so 200 is a generous
            // limit. It ends the loop when the scheduler no longer sends, which the size check
            // below then reports.
            for (int i = 0; i < 200 && asked.size() < 12; ++i) {
                const size_t before = asked.size();
                tick();
                if (fast && list->fastSendPending()) {
                    nowUs += 10'000;
                    list->runPendingFastSend();
                }
                if (asked.size() == before) continue;
                Bytes reply = readReply(asked.back(), 1);
                // Changing the last byte spoils the CRC but not the length, so the frame is still
                // complete and counts as received.
                if (asked.back() == 1) reply.back() ^= 0x5A;
                port.receive(reply);
            }
            ASSERT_EQ(asked.size(), 12u) << name << ": the bus stalled";
            const auto ones = std::count(asked.begin(), asked.end(), 1);
            const auto twos = std::count(asked.begin(), asked.end(), 2);
            if (c.sendsOfStation1 >= 0) {
                EXPECT_EQ(ones, c.sendsOfStation1) << name;
                EXPECT_TRUE(w().queues.oneShot.empty()) << name;
            } else {
                // Both records are cyclic and each attempt is settled at once, so the 12 sends
                // split evenly. With a one-shot record, station 2 gets the remaining sends: 11
                // without a retry, 9 with two.
                EXPECT_EQ(ones, 6) << name; // station 1 and 2 take turns
            }
            EXPECT_EQ(twos, 12 - ones) << name;
            EXPECT_EQ(counters().received, 12) << name;
            EXPECT_EQ(counters().good, twos) << name;
            EXPECT_EQ(counters().timeouts, 1) << name; // only the start-up one
            EXPECT_TRUE(logged("CRCErr")) << name;
            for (const auto& d : dir.decoded)
                EXPECT_EQ(d.station, 2) << name;
            if (fast) {
                // With fast send nothing waits for a due tick after a damaged reply.
                EXPECT_LT(port.written.size(), 200u);
            }
        }
    }
}

// A raw frame stands outside the queue, so neither its mismatch nor its exception may change the
// waiting request for 0x20. The exception still raises the main event, so that someone who typed a
// frame sees the answer, while the window event is kept for good replies.
TEST_F(SchedulerTest, RawFrameIsMatchedAgainstWhatWasTypedAndItsReplyReachesThePanel) {
    const uint8_t frame[] = {1, 3, 0, 0x10, 0, 2};
    bus.queueRequest(1, 3, 0x20, 1, 1);
    ASSERT_TRUE(list->sendRaw(frame, 6, true));
    port.receive(readReply(1, 1)); // one register where two were asked for
    EXPECT_TRUE(logged("ReplyMismatch"));
    EXPECT_TRUE(mainEvents.empty());
    port.receive(readReply(1, 2));
    EXPECT_EQ(counters().good, 1);
    EXPECT_EQ(mainEvents, (decltype(mainEvents){{1, 0x10}}));
    ASSERT_EQ(w().queues.oneShot.size(), 1u);
    EXPECT_EQ(w().queues.oneShot[0].control(), 1);

    mainEvents.clear();
    ASSERT_TRUE(list->sendRaw(frame, 6, true));
    port.receive(withCrc({1, 0x83, 0x02}));
    EXPECT_TRUE(logged("Exception"));
    EXPECT_EQ(mainEvents, (decltype(mainEvents){{1, 0x10}})); // shown in the panel
    EXPECT_TRUE(workEvents.size() == 1u);                     // only the first, good reply
    ASSERT_EQ(w().queues.oneShot.size(), 1u);
    EXPECT_EQ(w().queues.oneShot[0].control(), 1); // the queued request is not touched
}

// The read request ends in AA BB and the 06 request has no CRC at all, and both are matched: the
// comparison does not look at the request's CRC. It depends on the request and reply alone, with
// no scheduler needed.
TEST(ReplyMatching, TableOfRequestsAndReplies) {
    const Bytes read{1, 3, 0x00, 0x10, 0x00, 0x02, 0xAA, 0xBB};
    const Bytes write6{1, 6, 0x20, 0x00, 0x00, 0x01};
    const Bytes write16{1, 16, 0x00, 0x10, 0x00, 0x02, 0x04, 1, 2, 3, 4};
    struct Case {
        const char* name;
        Bytes request, reply;
        ReplyMatch expected;
    };
    // Reads of registers are judged by two bytes each, reads of coils by eight to a byte, so 10
    // coils need 2 bytes. Writes must return the address and the value or quantity. An exception
    // must have exactly 5 bytes with its CRC, so one byte more is a mismatch. A function the
    // matcher does not know is a mismatch, even when the reply looks well formed.
    const Case cases[] = {
        {"read answered", read, readReply(1, 2), ReplyMatch::Answers},
        {"read, other count", read, readReply(1, 1), ReplyMatch::Mismatch},
        {"read, other station", read, readReply(3, 2), ReplyMatch::Mismatch},
        {"read exception", read, withCrc({1, 0x83, 4}), ReplyMatch::Exception},
        {"read exception, too long", read, withCrc({1, 0x83, 4, 0}), ReplyMatch::Mismatch},
        {"06 echoed", write6, withCrc({1, 6, 0x20, 0x00, 0x00, 0x01}), ReplyMatch::Answers},
        {"06 other value", write6, withCrc({1, 6, 0x20, 0x00, 0x00, 0x02}), ReplyMatch::Mismatch},
        {"16 echoed", write16, withCrc({1, 16, 0x00, 0x10, 0x00, 0x02}), ReplyMatch::Answers},
        {"16 other count", write16, withCrc({1, 16, 0x00, 0x10, 0x00, 0x03}), ReplyMatch::Mismatch},
        {"request too short", Bytes{1, 3}, readReply(1, 2), ReplyMatch::Mismatch},
        {"unknown function", Bytes{1, 0x11, 0, 0, 0, 0}, withCrc({1, 0x11, 2, 0, 0}), ReplyMatch::Mismatch},
        {"input registers", Bytes{1, 4, 0, 0, 0, 1}, withCrc({1, 4, 2, 0, 0}), ReplyMatch::Answers},
        {"input registers, other count", Bytes{1, 4, 0, 0, 0, 2}, withCrc({1, 4, 2, 0, 0}),
         ReplyMatch::Mismatch},
        {"coils: 10 bits in 2 bytes", Bytes{1, 1, 0, 0, 0, 10}, withCrc({1, 1, 2, 0xFF, 3}),
         ReplyMatch::Answers},
        {"coils, a byte short", Bytes{1, 1, 0, 0, 0, 10}, withCrc({1, 1, 1, 0xFF}), ReplyMatch::Mismatch},
        {"one coil written", Bytes{1, 5, 0, 7, 0xFF, 0}, withCrc({1, 5, 0, 7, 0xFF, 0}), ReplyMatch::Answers},
        {"one coil, another value echoed", Bytes{1, 5, 0, 7, 0xFF, 0}, withCrc({1, 5, 0, 7, 0, 0}),
         ReplyMatch::Mismatch},
        {"coils written", Bytes{1, 15, 0, 8, 0, 3, 1, 5}, withCrc({1, 15, 0, 8, 0, 3}), ReplyMatch::Answers},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchReply(c.request, c.reply), c.expected) << c.name;
    EXPECT_STREQ(exceptionName(2), "illegal data address");
    EXPECT_STREQ(exceptionName(0x7F), "unknown exception");
}

TEST_F(SchedulerTest, OneShotRequestThatWaitedTooLongIsDroppedNeverSentLate) {
    struct Case {
        const char* name;
        bool portClosed; // held back by a closed port, otherwise by paused polling
        int64_t waitedMs;
        bool sent;
    };
    const Case cases[] = {
        {"paused, just within the limit", false, PollScheduler::kOneShotExpiryMs, true},
        {"paused, beyond the limit", false, PollScheduler::kOneShotExpiryMs + 10, false},
        {"closed port, beyond the limit", true, 60'000, false},
    };
    for (const auto& c : cases) {
        restart();
        bus.queueRequest(1, 3, 0x10, 1, 89); // a cyclic record is never dropped
        // Both commands are queued before the port is closed or polling is paused, since either
        // state would refuse them.
        ASSERT_TRUE(bus.queueRequest(1, 6, 0x2000, 1, 2));
        ASSERT_TRUE(bus.queueWrite32(1, 0x1000, 7, 0));
        if (c.portClosed)
            port.opened = false;
        else
            list->setPollingEnabled(false);
        // Ticks pass while nothing can be sent, and the clock is held so that the wait is exactly
        // waitedMs. Ordinary ticks would add 80 ms and push the first case over the limit it is
        // meant to touch: a wait equal to the limit still passes, 10 ms more does not.
        dueTickClockHeld();
        nowUs += c.waitedMs * 1000;
        port.opened = true;
        list->setPollingEnabled(true);
        dueTickClockHeld();
        ASSERT_EQ(port.written.size(), 1u) << c.name;
        if (c.sent) {
            EXPECT_EQ(port.written[0][1], 6) << c.name;
            // The command just sent stays queued until its reply, and the 32-bit write waits
            // behind it, so there are two.
            EXPECT_EQ(w().queues.oneShot.size(), 2u) << c.name;
            EXPECT_FALSE(logged("CmdExpired")) << c.name;
        } else {
            EXPECT_EQ(port.written[0][1], 3) << c.name; // the cyclic request; the commands are gone
            // Both commands expire in the same turn, and that turn still goes to the cyclic
            // request instead of being lost.
            EXPECT_TRUE(w().queues.oneShot.empty()) << c.name;
            EXPECT_TRUE(logged("CmdExpired")) << c.name;
        }
    }
}

} // namespace

// ---- Late and repeated replies, noise before a reply: a drive on the fake port, run in
// simulated time. Nothing is ever decoded as the answer to another request. ----

namespace {

// Adds a drive to the fixture whose answers can be checked for truth, not just for form. A test
// that runs several cases has to call SetUp() for each: restart() alone would put back the base
// handler and the threshold of 0, and would leave old answers waiting for delivery.
class LineTest : public SchedulerTest {
protected:
    // The drive answers every read with the register address as the first value, delayMs after
    // the request (late: beyond the time-out), and once more repeatMs after that (< 0: never).
    // repliesLateUntilMs: only requests sent before this line time are answered late.
    struct Drive {
        uint8_t station = 1;
        int delayMs = 3;
        int repeatMs = -1;
    };

    void SetUp() override {
        // Comes first because it builds the scheduler that the lines below adjust.
        SchedulerTest::SetUp();
        answers.clear();
        lateReports.clear();
        due.clear();
        seen = 0;
        elapsedMs = 0;
        // Puts back the scheduler's own threshold, which restart() sets to 0, since these tests
        // are about when fast send may begin.
        list->cleanRepliesBeforeFastSend = PollScheduler::kCleanRepliesBeforeFastSend;
        list->onReplyForMain = [this](const ReplyEvent& e) {
            // Bytes 3 and 4 are the first register value, high byte first. The answer is stored
            // next to the address the scheduler assigned to it, so the two can be compared later.
            answers.push_back({e.reply[0], e.address, uint16_t((e.reply[3] << 8) | e.reply[4])});
        };
        list->onLateStation = [this](uint8_t station, int) { lateReports.push_back(station); };
    }

    // The first value repeats the register address, which makes each answer recognisable. The
    // request 01 03 00 10 00 02 gives 01 03 04 00 10 00 00 and the CRC. Only the low byte of the
    // count is used, so requests must stay small.
    static Bytes answerTo(const Bytes& request) {
        const int count = request[5];
        Bytes f{request[0], 3, static_cast<uint8_t>(count * 2), request[2], request[3]};
        for (int i = 1; i < count; ++i) {
            f.push_back(0);
            f.push_back(0);
        }
        return withCrc(f);
    }

    // Runs the bus for ms milliseconds of simulated time, 1 ms at a time.
    void run(int ms, const std::vector<Drive>& drives) {
        // Each millisecond runs in a fixed order: new requests are picked up, answers that are due
        // are delivered, a pending send gets its chance and every tenth step is a tick. A frame
        // written in one step is noticed in the next, so delays count from there.
        for (int i = 0; i < ms; ++i) {
            nowUs += 1000;
            ++elapsedMs;
            for (; seen < port.written.size(); ++seen) {
                const Bytes& request = port.written[seen];
                for (const Drive& d : drives) {
                    if (d.station != request[0]) continue;
                    due.push_back({elapsedMs + d.delayMs, answerTo(request)});
                    if (d.repeatMs >= 0)
                        due.push_back({elapsedMs + d.delayMs + d.repeatMs, answerTo(request)});
                }
            }
            for (size_t k = 0; k < due.size();) {
                if (due[k].first <= elapsedMs) {
                    // The bytes are copied and the entry is erased before delivery. The index
                    // stays put after an erase, because the next entry has moved into its place.
                    const Bytes bytes = due[k].second;
                    due.erase(due.begin() + static_cast<std::ptrdiff_t>(k));
                    port.receive(bytes);
                } else {
                    ++k;
                }
            }
            list->runPendingFastSend();
            if (elapsedMs % 10 == 0) list->onTick();
        }
    }

    int answersFrom(uint8_t station) const {
        return int(std::count_if(answers.begin(), answers.end(),
                                 [&](const Answer& a) { return a.station == station; }));
    }
    // Holds because answerTo sends the address as the value. An answer to 0x10 credited to 0x20
    // shows up as a value of 0x10 against an address of 0x20.
    void expectEveryAnswerTrue(const std::string& name) const {
        for (const Answer& a : answers)
            EXPECT_EQ(a.value, a.address)
                << name << ": station " << int(a.station) << " register " << a.address;
    }

    struct Answer {
        uint8_t station;
        uint16_t address;
        uint16_t value;
    };
    std::vector<Answer> answers;
    std::vector<uint8_t> lateReports;
    // Line time of delivery and the frame to deliver. Entries outlast a call of run(), so an
    // answer promised in one run can arrive in the next, with other drives.
    std::vector<std::pair<int64_t, Bytes>> due;
    // Index of the first written frame the drive has not yet looked at. It has to go back to 0
    // together with a new port, or the first requests would get no answer.
    size_t seen = 0;
    int64_t elapsedMs = 0;
};

TEST_F(LineTest, LateRepliesAreNeverTakenForTheNextAnswer) {
    // Station 1 answers late (a multiple of the 80 ms time-out); station 2 answers at once. Both
    // registers of station 1 have the same shape, so only the station's quiet keeps them apart.
    for (const double factor : {1.5, 2.5, 5.0}) {
        for (const bool fast : {false, true}) {
            const std::string name = "late x" + std::to_string(factor) + (fast ? " fast" : "");
            restart();
            SetUp();
            list->fastSend = fast;
            bus.queueRequest(1, 3, 0x10, 2, 89);
            bus.queueRequest(1, 3, 0x20, 2, 89);
            bus.queueRequest(2, 3, 0x30, 2, 89);
            // The factors give delays of 120, 200 and 400 ms; the last is as long as the
            // late-reply horizon of 5 x 80 ms. All are past the time-out, so no answer of station
            // 1 may be accepted, while station 2 answers after 3 ms and keeps its turns.
            run(5000, {{1, int(factor * list->pollIntervalMs), -1}, {2, 3, -1}});
            expectEveryAnswerTrue(name);
            EXPECT_EQ(answersFrom(1), 0) << name;
            EXPECT_GT(answersFrom(2), 10) << name; // the bus goes on
            EXPECT_GT(counters().lateReplies, 0) << name;
            EXPECT_EQ(lateReports, std::vector<uint8_t>{1}) << name; // said once
        }
    }
}

TEST_F(LineTest, ADriveThatAnsweredLateOnceIsBelievedAgainWhenItIsPrompt) {
    bus.queueRequest(1, 3, 0x10, 2, 89);
    bus.queueRequest(1, 3, 0x20, 2, 89);
    // The request leaves at 80 ms, so its answer falls due after this run has ended and is
    // delivered in the next one. By then the drive is prompt, and the single late reply must not
    // keep the station silent for good.
    run(100, {{1, 200, -1}}); // the first request's answer comes 200 ms late
    run(3000, {{1, 3, -1}});
    expectEveryAnswerTrue("late, then prompt");
    EXPECT_GT(answersFrom(1), 10);
    EXPECT_EQ(counters().lateReplies, 1);
}

// A second copy of the answer to 0x10 has the same form as the answer to 0x20. If the next request
// were already out, the copy would be taken for its answer, so a station that repeats itself must
// not be asked at the fast pace.
TEST_F(LineTest, RepeatedRepliesAreNeverTakenForTheNextAnswer) {
    for (const int repeatMs : {1, 5, 20}) {
        for (const bool fast : {false, true}) {
            const std::string name =
                "repeat after " + std::to_string(repeatMs) + " ms" + (fast ? " fast" : "");
            restart();
            SetUp();
            list->fastSend = fast;
            bus.queueRequest(1, 3, 0x10, 2, 89);
            bus.queueRequest(1, 3, 0x20, 2, 89);
            run(3000, {{1, 3, repeatMs}});
            expectEveryAnswerTrue(name);
            EXPECT_GT(answersFrom(1), 5) << name; // the bus goes on
            EXPECT_GT(counters().dupReplies, 0) << name;
            EXPECT_FALSE(list->fastSendPending()) << name;
        }
    }
}

TEST_F(LineTest, FastSendStartsOnceTheStationsAnswersAreClean) {
    list->fastSend = true;
    bus.queueRequest(1, 3, 0x10, 2, 89);
    bus.queueRequest(1, 3, 0x20, 2, 89);
    run(1000, {{1, 3, -1}});
    expectEveryAnswerTrue("clean");
    // Three answers at the normal pace (80 ms each), then one every few milliseconds.
    EXPECT_GT(answersFrom(1), 50); // at the normal pace it would be 12
    EXPECT_EQ(counters().dupReplies, 0);
}

// Some of the noise looks like the start of a reply: 01 is the station asked, and 01 03 F0
// announces 240 data bytes, for which a receiver could wait until the time-out. The reply must be
// found behind it, whether silence separates the two or they arrive in one chunk, where only the
// content can help.
TEST_F(LineTest, NoiseBeforeAReplyIsDroppedAndTheReplyTaken) {
    const std::vector<Bytes> junk = {
        {0x55}, {0x00}, {0x01}, {0x03}, {0x01, 0x03, 0xF0}, {0xFF, 0xFF, 0x01, 0x86}};
    for (const bool separate : {false, true}) {
        for (const Bytes& noise : junk) {
            restart();
            SetUp();
            bus.queueRequest(1, 3, 0x10, 2, 0);
            dueTick();
            ASSERT_EQ(port.written.size(), 1u);
            const Bytes reply = answerTo(port.written[0]);
            if (separate) {
                port.receive(noise); // then 10 ms of silence
                tick();
                port.receive(reply);
            } else {
                Bytes both = noise;
                both.insert(both.end(), reply.begin(), reply.end());
                port.receive(both);
            }
            const std::string name = toSpacedHex(noise.data(), int(noise.size())).toStdString();
            ASSERT_EQ(answers.size(), 1u) << name << (separate ? " apart" : " together");
            EXPECT_EQ(answers[0].value, 0x10) << name;
            EXPECT_EQ(counters().good, 1) << name;
        }
    }
}

} // namespace
