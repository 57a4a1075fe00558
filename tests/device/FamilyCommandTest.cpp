// Families, state texts, control commands and status decoding.

#include "DeviceFamilies.h"
#include "DeviceTestUtil.h"
#include "Language.h"

#include <functional>

namespace {

// Checks how a device's type code steers its behaviour: which family lists it belongs to, which
// register writes its commands put in the bus's one-shot queue, how its state number reads in two
// languages, and how replies turn into fault, state and running value. Most tests walk a table,
// build a new device per case, act on it and compare the return value with what ends up in the
// queue or the device. Membership is a case-sensitive substring match, so "KR31PE" is in kK and
// "kr31e" is not; an empty type is rejected, although an empty string is a substring of anything.
TEST(Families, TypeIsASubstringOfTheList) {
    struct Case {
        const char* type;
        const char* list;
        bool member;
    };
    const Case cases[] = {
        {"MV3", family::kK, true},       {"KR31", family::kK, true},
        {"KR31PE", family::kK, true},    {"AC60E", family::kK, false},
        {"AC60E", family::kKPlus, true}, {"AC60", family::kAC, true},
        {"TB20", family::kKPlus, false}, {"WQ20E", family::kWQ, true},
        {"WQ80E", family::kWQ, false},   {"WQ80E", family::kDecimalKeys, true},
        {"KR32E", family::kKR32, true},  {"", family::kK, false},
        {"kr31e", family::kK, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isInFamily(QString::fromLatin1(c.type), c.list), c.member) << c.type << " in " << c.list;
}

using Cmd = std::function<bool(Device&)>;

// The return value and the queue are checked separately because they can disagree: addLoad on TB20
// returns true and queues nothing, while FWDJog on KR31E returns false and queues nothing.
struct CommandCase {
    const char* type;
    const char* command;
    Cmd run;
    bool result;
    int addr, value, control; // addr -1: nothing queued
};

class Commands : public DeviceWorld {};

// The same command is encoded differently per family. Stop on KR31E writes 1 to 0x2000 with
// control 1, on TB20 it writes 6 with control 2. Reset can even change register: WQ20E writes 1 to
// 0x0D01 where the other types in the table write to 0x2000.
TEST_F(Commands, EachFamilyQueuesItsRegisterValueAndControl) {
    const Cmd runRev = [](Device& d) { return d.runReverse(); };
    const Cmd stop = [](Device& d) { return d.stop(); };
    const Cmd stopFree = [](Device& d) { return d.freeStop(); };
    const Cmd fwdJog = [](Device& d) { return d.jogForward(); };
    const Cmd revJog = [](Device& d) { return d.jogReverse(); };
    const Cmd reset = [](Device& d) {
        // A reset is only queued while a fault is present, so one has to be set first; the value
        // 12 itself does not matter.
        d.fault = 12;
        const bool r = d.resetFault();
        // Folds two checks into one result: the command was accepted and the device cleared its
        // fault at once, without waiting for a reply.
        return r && d.fault == 0;
    };
    const Cmd load = [](Device& d) { return d.loadCompressor(); };
    const CommandCase cases[] = {
        {"KR31E", "RunRev", runRev, true, 0x2000, 6, 0},
        {"AC60E", "RunRev", runRev, true, 0x2000, 6, 0},
        {"TB20", "RunRev", runRev, true, 0x2000, 2, 0},
        {"KR31E", "Stop", stop, true, 0x2000, 1, 1},
        {"AC60E", "Stop", stop, true, 0x2000, 1, 1},
        {"TB20", "Stop", stop, true, 0x2000, 6, 2},
        {"WQ20E", "Stop", stop, true, 0x2000, 6, 2},
        {"MV5E", "StopFree", stopFree, true, 0x2000, 1, 0},
        {"TB20", "StopFree", stopFree, true, 0x2000, 5, 0},
        {"KR31E", "FWDJog", fwdJog, false, -1, 0, 0},
        {"AC60E", "FWDJog", fwdJog, false, -1, 0, 0},
        {"TB20", "FWDJog", fwdJog, true, 0x2000, 3, 2},
        {"KR31E", "REVJog", revJog, false, -1, 0, 0},
        {"TB20", "REVJog", revJog, true, 0x2000, 4, 2},
        {"KR31E", "Reset", reset, true, 0x2000, 16, 0},
        {"AC60E", "Reset", reset, true, 0x2000, 16, 0},
        {"WQ20E", "Reset", reset, true, 0x0D01, 1, 0},
        {"TB20", "Reset", reset, true, 0x2000, 7, 0},
        {"AC60E", "addLoad", load, true, 0x2000, 32, 0},
        {"TB20", "addLoad", load, true, -1, 0, 0},
        {"KR31E", "addLoad", load, true, -1, 0, 0},
    };
    for (const auto& c : cases) {
        // The bus is shared by all devices of the test, so a record left from the previous case
        // would show up in this one's queue.
        resetLink();
        auto d = device(QString::fromLatin1(c.type), 7);
        EXPECT_EQ(c.run(*d), c.result) << c.type << " " << c.command;
        std::vector<Queued> want;
        // Station 7 and function 6 are the same for every queued command; register, value and
        // control come from the table.
        if (c.addr >= 0) want.push_back({7, 6, c.addr, c.value, c.control});
        EXPECT_EQ(queued(), want) << c.type << " " << c.command;
    }
}

TEST_F(Commands, ResetWithoutFaultQueuesNothing) {
    auto d = device(QStringLiteral("WQ20E"));
    EXPECT_FALSE(d->resetFault());
    EXPECT_TRUE(queued().empty());
}

// Before a forward run is queued, the parameter that selects the run source must hold 2: register
// 102 for KR31E and MV3, 0xF002 for TB20 and WQ20E. AC60E runs without such a check. An empty
// returned text means the run was queued, any other text tells the user why it was not. An unread
// value blocks the run too: MV3 reports it like a wrong setting, TB20 asks to try again later.
TEST_F(Commands, RunChecksTheRunSourceParameter) {
    struct Case {
        const char* type;
        uint16_t reg;     // precondition register (0: none)
        uint16_t value;   // its value; kNoValue: not read
        const char* text; // returned text
        int runValue;     // queued value, -1 none
    };
    const Case cases[] = {
        {"KR31E", 102, 2, "", 10},
        {"KR31E", 102, 1, "Please set P102 = 2", -1},
        {"MV3", 102, kNoValue, "Please set P102 = 2", -1},
        {"AC60E", 0, 0, "", 10},
        {"TB20", 0xF002, 2, "", 1},
        {"TB20", 0xF002, kNoValue, "尚未从变频器读到命令源（P0.02），请稍后再试", -1}, // waits for the read
        {"WQ20E", 0xF002, 0, "Please set P0.02 = 2", -1},
    };
    for (const auto& c : cases) {
        resetLink();
        auto d = device(QString::fromLatin1(c.type), 3);
        // With reg 0 the value list stays empty, which shows that AC60E needs no parameter to have
        // been read.
        if (c.reg) d->values.push_back(entry(c.reg, c.value));
        EXPECT_EQ(d->runForward(), QString::fromUtf8(c.text)) << c.type;
        std::vector<Queued> want;
        if (c.runValue >= 0) want.push_back({3, 6, 0x2000, c.runValue, 2});
        EXPECT_EQ(queued(), want) << c.type;
    }
}

// A false result has two meanings that commandRefused() tells apart: the queue turned the command
// down, or the command did not apply and was never offered to it. The flag describes the latest
// command, so the accepted stop clears what the duplicate run had set.
TEST_F(Commands, RefusedCommandIsReportedNotQueued) {
    auto d = device(QStringLiteral("TB20"));
    EXPECT_TRUE(d->runReverse());
    EXPECT_FALSE(d->commandRefused());
    EXPECT_FALSE(d->runReverse()); // a duplicate of the pending one (at the head): refused by the queue
    EXPECT_TRUE(d->commandRefused());
    EXPECT_EQ(bus().queues.lastRefusal, QueueRefusal::Duplicate);
    EXPECT_EQ(queued().size(), 1u);
    // A stop is never refused as a duplicate.
    EXPECT_TRUE(d->stop());
    EXPECT_TRUE(d->stop());
    EXPECT_FALSE(d->commandRefused());
    // A command that does not apply is not a refusal.
    EXPECT_FALSE(d->resetFault());
    // The fault is still 0 here, so resetFault() returns false without touching the queue.
    EXPECT_FALSE(d->commandRefused());
    // A refused reset keeps the fault.
    d->fault = 3;
    // Fills the queue up to its limit. The address changes with each request so that none is a
    // duplicate of another.
    for (int i = 0; i < kMaxOneShot; ++i)
        bus().queueRequest(9, 3, uint16_t(i), 1, 0);
    EXPECT_FALSE(d->resetFault());
    EXPECT_TRUE(d->commandRefused());
    // The fault may only be cleared once the reset is queued; otherwise the device would look
    // healthy although no reset is on its way.
    EXPECT_EQ(d->fault, 3);
}

// A stop must not wait behind other traffic, nor be followed by a run that was queued before it
// and would start the drive again. Requests of other stations stay in the queue, only moved back
// by one.
TEST_F(Commands, StopGoesFirstAndCancelsACommandStillWaiting) {
    auto d = device(QStringLiteral("TB20"), 3);
    // Run source 2 satisfies the check in runForward(), so the run really is queued and there is
    // something to cancel.
    d->storeValue(0xF002, 2, 0);
    bus().queueRequest(7, 3, 0x1000, 1, 0); // another station's request at the head
    EXPECT_EQ(d->runForward(), QString());
    EXPECT_TRUE(d->stop());
    // The run record of station 3 (value 1) is gone, and the stop stands ahead of station 7's
    // request.
    const std::vector<Queued> want{{3, 6, 0x2000, 6, 2}, {7, 3, 0x1000, 1, 0}};
    EXPECT_EQ(queued(), want);
}

// A state number means nothing without the type: 3 is "ReleasePressure" on AC60E, "REV" on KR31E,
// a fault on WQ20E and "Stop" on TB20. The WQ20E texts are the same in both languages.
TEST_F(DeviceWorld, StateTextsPerFamily) {
    struct Case {
        const char* type;
        uint16_t state;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {"AC60E", 0, "startDelay", "启动延时"},
        {"AC60E", 3, "ReleasePressure", "卸压中"},
        {"AC60E", 12, "RestartDelay", "重启延时"},
        {"AC60E", 9, "fault", "故障中"},
        {"KR31E", 0, "Stop", "停机"},
        {"KR31E", 1, "Stop", "停机"},
        {"KR31E", 2, "Running", "正转"},
        {"KR31E", 3, "REV", "反转"},
        {"KR31E", 8, "fault", "故障"},
        {"KR31E", 9, "off-line", "断线"},
        {"WQ20E", 0, "未就绪", "未就绪"},
        {"WQ20E", 2, "运行", "运行"},
        {"WQ20E", 3, "故障", "故障"},
        {"WQ20E", 9, "断线", "断线"},
        {"TB20", 1, "Running", "运行"},
        {"TB20", 2, "REV", "反转"},
        {"TB20", 3, "Stop", "停机"},
        {"TB20", 8, "fault", "故障"},
        {"TB20", 9, "off-line", "断线"},
        {"", 0, "Running", "运行"},
    };
    for (const auto& c : cases) {
        auto d = device(QString::fromLatin1(c.type));
        d->state = c.state;
        applyLanguage(true);
        EXPECT_EQ(d->stateText(), QString::fromUtf8(c.english)) << c.type << " " << c.state;
        // The language is switched on the same device, so the text has to be looked up on each
        // call and not kept from the first one.
        applyLanguage(false);
        EXPECT_EQ(d->stateText(), QString::fromUtf8(c.chinese)) << c.type << " " << c.state;
    }
}

struct StatusCase {
    const char* what;
    const char* type;
    std::vector<std::pair<uint16_t, uint16_t>> regs; // (address, value) in the list
    uint16_t replyAddr;
    // Sum of what changed: 1 fault, 2 state, 4 start or stop. For example 3 means fault and state.
    int bits;
    int fault, state, runHz; // afterwards
};

// The reply address selects which registers are looked up in the value list, and the family
// decides whether they count. A reply at 19 makes KR31E take its fault from 27 and its state from
// 28, giving bits 3, while AC60E ignores the same registers at 20. Registers that are absent or
// unread leave the device as it was.
TEST_F(DeviceWorld, StatusDecodingPerReplyAddress) {
    // Start: Fault 0, State 9 (off-line), runningValue 0.
    std::vector<std::pair<uint16_t, uint16_t>> acRegs;
    // Fills registers 0 to 14 with zeros except running value 500 in 2, state 11 in 10 and fault 5
    // in 14, so a read from a wrong register would show up as 0.
    for (uint16_t a = 0; a <= 14; ++a)
        acRegs.push_back({a, a == 2 ? 500 : a == 10 ? 11 : a == 14 ? 5 : 0});
    const StatusCase cases[] = {
        {"AC: run, state, fault from registers 2, 10, 14", "AC60E", acRegs, 1, 7, 5, 11, 500},
        {"others: only the running value", "TB20", {{2, 300}, {10, 4}}, 0, 4, 0, 1, 300},
        {"register 2 absent", "TB20", {{3, 300}}, 2, 0, 0, 9, 0},
        {"fault and state from 27, 28", "KR31E", {{27, 16}, {28, 8}}, 19, 3, 16, 8, 0},
        {"19-28 is not decoded for AC", "AC60E", {{27, 16}, {28, 8}}, 20, 0, 0, 9, 0},
        {"running value at 0x1000", "TB20", {{0x1000, 1000}}, 0x1000, 4, 0, 1, 1000},
        {"state at 0x3000", "TB20", {{0x3000, 3}}, 0x3000, 2, 0, 3, 0},
        {"running value at 0x7000", "KR31E", {{0x7000, 250}}, 0x7000, 4, 0, 1, 250},
        {"fault at 0x8000", "WQ20E", {{0x8000, 9}}, 0x8000, 1, 9, 9, 0},
        {"unread status register is not known", "TB20", {{0x8000, kNoValue}}, 0x8000, 0, 0, 9, 0},
        {"other address", "TB20", {{0x8000, 9}}, 0x8001, 0, 0, 9, 0},
    };
    for (const auto& c : cases) {
        auto d = device(QString::fromLatin1(c.type));
        for (const auto& [a, v] : c.regs)
            d->values.push_back(entry(a, v));
        EXPECT_EQ(d->decodeStatus(c.replyAddr), c.bits) << c.what;
        EXPECT_EQ(d->fault, c.fault) << c.what;
        EXPECT_EQ(d->state, c.state) << c.what;
        EXPECT_EQ(d->runningValue, c.runHz) << c.what;
    }
}

// When the running value drops from 500 to 0, the state moves to 3 although no state register was
// read. The result is 4, not 6: a state implied by a stop is not reported as a state change.
TEST_F(DeviceWorld, StopAfterRunningSetsStopState) {
    auto d = device(QStringLiteral("TB20"));
    d->runningValue = 500;
    d->state = 0;
    d->values.push_back(entry(0x7000, 0));
    EXPECT_EQ(d->decodeStatus(0x7000), 4);
    EXPECT_EQ(d->state, 3);
    EXPECT_EQ(d->runningValue, 0);
}

// An argument of -1 means unknown and leaves its field alone. The running value is applied before
// the explicit state: from state 9, a start implies state 1, so an explicit 2 still counts as a
// change (4 + 2 = 6), while an explicit 1 does not (4).
TEST_F(DeviceWorld, IsStateChangeBits) {
    struct Case {
        const char* what;
        uint16_t state0, runHz0, fault0;
        int fault, state, run;
        // Bit 4 marks only a change between zero and non-zero: going from 500 to 400 returns 0,
        // yet the new value is stored.
        int bits;
        uint16_t state1, runHz1, fault1;
    };
    const Case cases[] = {
        {"nothing known", 9, 0, 0, -1, -1, -1, 0, 9, 0, 0},
        {"start from off-line reads as running", 9, 0, 0, -1, -1, 500, 4, 1, 500, 0},
        {"start keeps a state of 2 or below", 2, 0, 0, -1, -1, 500, 4, 2, 500, 0},
        {"stop", 0, 500, 0, -1, -1, 0, 4, 3, 0, 0},
        {"change while running", 0, 500, 0, -1, -1, 400, 0, 0, 400, 0},
        {"explicit state overrides the start", 9, 0, 0, -1, 2, 500, 6, 2, 500, 0},
        {"explicit state equal to the implied one", 9, 0, 0, -1, 1, 500, 4, 1, 500, 0},
        {"fault", 3, 0, 0, 14, -1, -1, 1, 3, 0, 14},
        {"fault cleared", 3, 0, 14, 0, -1, -1, 1, 3, 0, 0},
        {"all at once", 9, 0, 0, 2, 8, 0, 3, 8, 0, 2},
    };
    for (const auto& c : cases) {
        Device d;
        d.state = c.state0;
        d.runningValue = c.runHz0;
        d.fault = c.fault0;
        EXPECT_EQ(d.applyStatus(c.fault, c.state, c.run), c.bits) << c.what;
        EXPECT_EQ(d.state, c.state1) << c.what;
        EXPECT_EQ(d.runningValue, c.runHz1) << c.what;
        EXPECT_EQ(d.fault, c.fault1) << c.what;
    }
}

} // namespace
