// Drive models: commands per family, ramps and live values, refused commands, set-point sources,
// faults with their history, factory defaults and self-learning. Time is advanced by hand.

#include "SimTestUtil.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kSec = 1000000;

class SimDriveTest : public ::testing::Test {
protected:
    SimDrive& add(uint8_t st, const char* type, bool commissioned = true) {
        SimDrive& d = engine.addDrive(st, type);
        d.setAcceleration(10.0); // Hz per second
        if (commissioned) d.commissionForCommunication();
        return d;
    }
    // Runs the clock to t seconds, reading the register at that moment.
    int at(double t, uint8_t st, uint16_t addr) {
        return reg(engine, st, addr, static_cast<int64_t>(t * kSec));
    }
    bool cmd(double t, uint8_t st, uint16_t value, uint16_t addr = 0x2000) {
        return writeOk(engine, st, addr, value, static_cast<int64_t>(t * kSec));
    }
    SimEngine engine;
};

TEST_F(SimDriveTest, DefaultFamilyRampsToItsSetPointAndStops) {
    add(1, "TB20");
    ASSERT_EQ(at(0, 1, 0x3000), 3);    // stopped
    EXPECT_EQ(at(0, 1, 0x7001), 5000); // the set frequency shows at standstill too
    EXPECT_EQ(at(0, 1, 0x7000), 0);
    ASSERT_TRUE(cmd(0, 1, 1));
    EXPECT_EQ(at(1, 1, 0x7000), 1000); // 10.00 Hz after one second at 10 Hz/s
    EXPECT_EQ(at(1, 1, 0x3000), 1);
    EXPECT_EQ(at(1, 1, 0x1000), 1000); // reading 0x1000 gives the running frequency too
    EXPECT_EQ(at(1, 1, 0x7001), 5000); // set frequency: the preset 50.00 Hz
    EXPECT_EQ(at(10, 1, 0x7000), 5000);

    // Plausible electrical values while running at 50 Hz.
    const int busV = at(10, 1, 0x7002), outV = at(10, 1, 0x7003), amps = at(10, 1, 0x7004),
              kw = at(10, 1, 0x7005);
    EXPECT_GT(busV, 5000); // 0.1 V
    EXPECT_LT(busV, 5600);
    EXPECT_EQ(outV, 380);
    EXPECT_GT(amps, 0);
    EXPECT_LE(amps, 1500 * 1.3); // 0.01 A, rated 15.0 A
    EXPECT_GT(kw, 0);

    // Set-point in frequency units at register 10 while the source is digital.
    ASSERT_TRUE(cmd(10, 1, 3000, 10));
    EXPECT_EQ(at(11, 1, 0x7000), 4000);
    EXPECT_EQ(at(13, 1, 0x7000), 3000);

    ASSERT_TRUE(cmd(13, 1, 6)); // stop: ramp down
    EXPECT_EQ(at(14, 1, 0x7000), 2000);
    EXPECT_EQ(at(14, 1, 0x3000), 1);
    EXPECT_EQ(at(16.5, 1, 0x7000), 0);
    EXPECT_EQ(at(16.5, 1, 0x3000), 3);
    EXPECT_EQ(at(16.5, 1, 0x7004), 0);
}

TEST_F(SimDriveTest, RunIsIgnoredUnlessTheCommandSourceIsTheLink) {
    add(1, "TB20", false);
    add(2, "KR31E", false);
    EXPECT_TRUE(cmd(0, 1, 1)); // the drive acknowledges the write ...
    EXPECT_TRUE(cmd(0, 2, 10));
    EXPECT_EQ(at(5, 1, 0x7000), 0); // ... but does not run
    EXPECT_EQ(at(5, 1, 0x3000), 3);
    EXPECT_EQ(at(5, 2, 2), 0);
    EXPECT_EQ(at(5, 2, 28), 1);

    ASSERT_TRUE(cmd(5, 1, 2, 0xF002));
    ASSERT_TRUE(cmd(5, 2, 2, 102));
    ASSERT_TRUE(cmd(5, 1, 1));
    ASSERT_TRUE(cmd(5, 2, 10));
    EXPECT_EQ(at(6, 1, 0x7000), 1000);
    EXPECT_EQ(at(6, 2, 2), 1000);
    EXPECT_EQ(at(6, 2, 28), 2);
}

TEST_F(SimDriveTest, LiveValuesAtTheRegistersOfEachFamily) {
    add(1, "TB20");
    add(2, "KR31E");
    add(3, "WQ20E");
    ASSERT_TRUE(cmd(0, 1, 1));
    ASSERT_TRUE(cmd(0, 2, 10));
    ASSERT_TRUE(cmd(0, 3, 1));
    const struct {
        uint8_t station;
        uint16_t addr;
        int value;
        const char* what;
    } cases[] = {
        {1, 0x7000, 5000, "running frequency"},
        {1, 0x7001, 5000, "set frequency"},
        {1, 0x7003, 380, "output voltage"},
        {1, 0x7008, 1, "relay output: running"},
        {1, 0x7013, 500, "feedback speed, 0.1"},
        {1, 0x701B, 1, "state word"},
        {1, 0x701C, 0, "fault code"},
        {2, 0, 1, "running"},
        {2, 1, 5000, "set frequency"},
        {2, 2, 5000, "running frequency"},
        {2, 4, 380, "output voltage"},
        {2, 6, 300, "set pressure"},
        {2, 7, 300, "feedback pressure reached"},
        {2, 8, 1, "pumps running"},
        {2, 28, 2, "state"},
        {3, 0, 2, "WQ state: running"},
        {3, 2, 5000, "WQ running frequency"},
        {3, 0x3000, 2, "WQ state word"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(10, c.station, c.addr), c.value) << c.what;
    EXPECT_GT(at(10, 2, 3), 0); // current, 0.1 A
    EXPECT_GT(at(10, 3, 3), 0);
}

struct SourceCase {
    const char* what;
    const char* type;
    std::vector<std::pair<uint16_t, uint16_t>> writes;
    int expectedHzRaw; // running value after 10 s
};

TEST_F(SimDriveTest, SetPointFollowsTheFrequencySource) {
    const SourceCase cases[] = {
        {"digital: register 10", "TB20", {{10, 2500}}, 2500},
        {"GX90E: register 8", "GX90E", {{8, 2000}}, 2000},
        {"link: 0x1000 as a percentage (main source 9)", "TB20", {{0xF003, 9}, {0x1000, 5000}}, 2500},
        {"link: 0x1000 as a percentage (auxiliary 9)", "TB20", {{0xF004, 9}, {0x1000, 2000}}, 1000},
        {"analogue source: nothing wired", "TB20", {{0xF004, 3}, {10, 2500}}, 0},
        {"0.1 Hz units below a maximum of 2000", "TB20", {{0xF00C, 500}, {10, 300}}, 300},
        {"K digital: register 100", "KR31E", {{100, 3000}}, 3000},
        {"K link: 0x2001", "KR31E", {{101, 5}, {0x2001, 1500}}, 1500},
        {"K other source", "KR31E", {{101, 2}}, 0},
    };
    for (const auto& c : cases) {
        engine = SimEngine();
        SimDrive& d = add(1, c.type);
        const bool k = d.family() == SimFamily::K;
        for (const auto& [a, v] : c.writes)
            ASSERT_TRUE(writeOk(engine, 1, a, v, 0)) << c.what << " " << a;
        ASSERT_TRUE(cmd(0, 1, k ? 10 : 1)) << c.what;
        EXPECT_EQ(at(10, 1, k ? 2 : 0x7000), c.expectedHzRaw) << c.what;
    }
}

TEST_F(SimDriveTest, ReverseJogAndFreeStop) {
    add(1, "TB20");
    ASSERT_TRUE(cmd(0, 1, 2));
    EXPECT_EQ(at(1, 1, 0x3000), 2);
    EXPECT_EQ(at(1, 1, 0x7000), 1000);
    // Forward while running in reverse: down through zero, then up.
    ASSERT_TRUE(cmd(1, 1, 1));
    EXPECT_EQ(at(2, 1, 0x7000), 0);
    EXPECT_EQ(at(3, 1, 0x7000), 1000);
    EXPECT_EQ(at(3, 1, 0x3000), 1);
    ASSERT_TRUE(cmd(3, 1, 5)); // free stop: output off at once
    EXPECT_EQ(at(3, 1, 0x7000), 0);
    EXPECT_EQ(at(3, 1, 0x3000), 3);
    ASSERT_TRUE(cmd(3, 1, 4)); // jog reverse at the jog frequency
    EXPECT_EQ(at(10, 1, 0x7000), 500);
    EXPECT_EQ(at(10, 1, 0x3000), 2);
    ASSERT_TRUE(cmd(10, 1, 6));
    EXPECT_EQ(at(11, 1, 0x3000), 3);
}

TEST_F(SimDriveTest, CompressorGoesThroughItsStates) {
    SimDrive& ac = add(3, "AC60E");
    ac.setAcceleration(100.0);
    EXPECT_EQ(at(0, 3, 10), 11); // ready
    ASSERT_TRUE(cmd(0, 3, 10));
    EXPECT_EQ(at(3, 3, 10), 0); // start delay (star-delta, 6 s)
    EXPECT_EQ(at(3, 3, 2), 0);
    EXPECT_EQ(at(6.5, 3, 10), 1); // load delay, main motor at its minimum frequency
    EXPECT_EQ(at(6.5, 3, 2), 3000);
    ASSERT_TRUE(cmd(7, 3, 32)); // load
    EXPECT_EQ(at(7.5, 3, 10), 2);
    EXPECT_EQ(at(8.5, 3, 2), 10000);
    EXPECT_GT(at(8.5, 3, 3), 0);
    EXPECT_GT(at(30, 3, 0), 45); // pressure builds up
    ASSERT_TRUE(cmd(30, 3, 1));  // stop: stop delay, then ready
    EXPECT_EQ(at(35, 3, 10), 10);
    EXPECT_EQ(at(41, 3, 10), 11);
    EXPECT_EQ(at(41, 3, 2), 0);
    // Without a load command it loads by itself after the load delay.
    ASSERT_TRUE(cmd(50, 3, 10));
    EXPECT_EQ(at(56.5, 3, 10), 1);
    EXPECT_EQ(at(58.6, 3, 10), 2);
}

TEST_F(SimDriveTest, CompressorLiveValuesAtTheirRegisters) {
    SimDrive& ac = add(3, "AC60E");
    ac.setAcceleration(100.0);
    ASSERT_TRUE(cmd(0, 3, 10));
    ASSERT_TRUE(cmd(7, 3, 32));
    const int pressure = at(20, 3, 0);
    const struct {
        uint16_t addr;
        int low, high;
        const char* what;
    } cases[] = {
        {1, 26, 60, "air end temperature, warming"},
        {2, 10000, 10000, "motor frequency, loaded"},
        {3, 1, 400, "motor current, 0.1 A"},
        {4, 0, 0, "fan current: the fan starts at 85 degrees"},
        {5, 1, 200, "power, 0.1 kW"},
        {6, 0, 0, "running hours"},
        {7, 0, 0, "loaded hours"},
        {8, pressure - 4, pressure - 2, "supply pressure, a little below the exhaust"},
        {9, 520, 545, "bus voltage"},
        {10, 2, 2, "state: running loaded"},
        {11, 1, 1, "emergency stop circuit closed"},
        {12, 3, 3, "outputs: running and loaded"},
        {13, 0, 0, "spare"},
        {14, 0, 0, "fault code"},
        {20, 0, 0, "last register of the block"},
    };
    for (const auto& c : cases) {
        const int v = at(20, 3, c.addr);
        EXPECT_GE(v, c.low) << c.what;
        EXPECT_LE(v, c.high) << c.what;
    }
    ac.raiseFault(5);
    EXPECT_EQ(at(20, 3, 11), 0);      // a fault opens the circuit
    EXPECT_EQ(at(20, 3, 12) & 1, 0);  // not running
    EXPECT_EQ(at(20, 3, 0x2000), 32); // the last command reads back
}

struct FaultCase {
    const char* type;
    uint16_t runCmd, resetAddr, resetValue;
    uint16_t stateReg, faultReg, runReg;
    int faultState;
};

TEST_F(SimDriveTest, FaultStopsTheDriveAndIsRecorded) {
    const FaultCase cases[] = {
        {"TB20", 1, 0x2000, 7, 0x3000, 0x8000, 0x7000, 8},
        {"WQ20E", 1, 0x0D01, 1, 0x3000, 0x8000, 0x7000, 3},
        {"KR31E", 10, 0x2000, 16, 28, 27, 2, 8},
        {"AC60E", 10, 0x2000, 16, 10, 14, 2, 8},
    };
    for (const auto& c : cases) {
        engine = SimEngine();
        SimDrive& d = add(1, c.type);
        ASSERT_TRUE(cmd(0, 1, c.runCmd)) << c.type;
        if (d.family() == SimFamily::Compressor) {
            ASSERT_TRUE(cmd(6.5, 1, 32)); // load once the start delay is over
        }
        EXPECT_GT(at(8, 1, c.runReg), 0) << c.type;
        d.raiseFault(14);
        EXPECT_EQ(at(8, 1, c.stateReg), c.faultState) << c.type;
        EXPECT_EQ(at(8, 1, c.faultReg), 14) << c.type;
        EXPECT_EQ(at(9, 1, c.runReg), 0) << c.type;
        ASSERT_EQ(d.faultHistory().size(), 1u);
        EXPECT_GT(d.faultHistory()[0].data[0], 0) << c.type; // running frequency at that moment
        // A run command is not obeyed while the fault stands.
        ASSERT_TRUE(cmd(9, 1, c.runCmd));
        EXPECT_EQ(at(10, 1, c.runReg), 0) << c.type;
        ASSERT_TRUE(cmd(10, 1, c.resetValue, c.resetAddr)) << c.type;
        EXPECT_EQ(at(10, 1, c.faultReg), 0) << c.type;
        EXPECT_NE(at(10, 1, c.stateReg), c.faultState) << c.type;
    }
}

TEST_F(SimDriveTest, FaultHistoryRegistersHoldTheLastThreeRecords) {
    SimDrive& d = add(1, "TB20");
    ASSERT_TRUE(cmd(0, 1, 1));
    at(3, 1, 0x7000);
    d.raiseFault(7);
    ASSERT_TRUE(cmd(3, 1, 7));
    ASSERT_TRUE(cmd(3, 1, 1));
    at(5, 1, 0x7000);
    d.raiseFault(5);
    d.raiseFault(2);
    d.raiseFault(9); // the oldest of four falls out
    EXPECT_EQ(at(6, 1, 0xF910), 9);
    EXPECT_EQ(at(6, 1, 0xF90F), 2);
    EXPECT_EQ(at(6, 1, 0xF90E), 5);
    EXPECT_EQ(at(6, 1, 0xF91B), 0);    // record 2 was raised at standstill
    EXPECT_EQ(at(6, 1, 0xF925), 2000); // record 3 at 20.00 Hz
    EXPECT_GT(at(6, 1, 0xF927), 5000); // bus voltage, 0.1 V
    const Bytes all = ask(engine, read03(1, 0xF90E, 31), 6 * kSec);
    EXPECT_EQ(all.size(), 3u + 62 + 2);

    SimDrive& k = add(2, "KR31E");
    ASSERT_TRUE(cmd(6, 2, 10));
    at(8, 2, 2);
    k.raiseFault(12);
    EXPECT_EQ(at(8, 2, 10), 12);
    EXPECT_EQ(at(8, 2, 13), 2000);
    EXPECT_EQ(ask(engine, read03(2, 10, 9), 8 * kSec).size(), 3u + 18 + 2);
}

TEST_F(SimDriveTest, FactoryDefaultsNeedThePassword) {
    SimDrive& d = add(1, "TB20");
    d.setPassword(1234);
    ASSERT_TRUE(cmd(0, 1, 9, 0xF003));
    ASSERT_TRUE(cmd(0, 1, 30, 0xF201)); // motor nameplate: kept by a restore
    EXPECT_EQ(ask(engine, write06(1, 0x1F01, 1)), withCrc({1, 0x86, 3})); // not unlocked
    EXPECT_EQ(ask(engine, write06(1, 0x1F00, 1111)), withCrc({1, 0x86, 3}));
    EXPECT_EQ(at(0, 1, 0xF003), 9);
    ASSERT_TRUE(cmd(0, 1, 1234, 0x1F00));
    ASSERT_TRUE(cmd(0, 1, 1, 0x1F01));
    EXPECT_EQ(at(0, 1, 0xF003), 0);
    EXPECT_EQ(at(0, 1, 0xF201), 30);
    EXPECT_EQ(at(0, 1, 0x1F00), 0); // the password does not read back
    // The unlock is used up by one command.
    EXPECT_EQ(ask(engine, write06(1, 0x1F01, 1)), withCrc({1, 0x86, 3}));

    // Clear records empties the fault history.
    d.raiseFault(7);
    ASSERT_TRUE(cmd(0, 1, 7));
    ASSERT_TRUE(cmd(0, 1, 1234, 0x1F00));
    ASSERT_TRUE(cmd(0, 1, 2, 0x1F01));
    EXPECT_EQ(at(0, 1, 0xF910), 0);

    // Family K: register 117, no password.
    add(2, "KR31E");
    ASSERT_TRUE(cmd(0, 2, 3000, 100));
    ASSERT_TRUE(cmd(0, 2, 8, 117));
    EXPECT_EQ(at(0, 2, 100), 5000);
    EXPECT_EQ(at(0, 2, 102), 0);
}

TEST_F(SimDriveTest, SelfLearningRunsAndClearsTheSelection) {
    struct {
        const char* type;
        uint16_t base;
        int tuneSecs;
        bool rotates;
    } cases[] = {{"TB20", 0xF200, 3, false}, {"GX90E", 0xF100, 8, true}};
    for (const auto& c : cases) {
        engine = SimEngine();
        SimDrive& d = add(1, c.type);
        EXPECT_EQ(d.motorBase(), c.base);
        const int before = at(0, 1, c.base + 6);
        ASSERT_TRUE(cmd(0, 1, c.rotates ? 2 : 1, c.base + 37));
        ASSERT_TRUE(cmd(0, 1, 1));
        EXPECT_EQ(at(1, 1, 0x3000), 1) << c.type;
        EXPECT_EQ(at(1, 1, 0x7000) > 0, c.rotates) << c.type;
        EXPECT_EQ(at(c.tuneSecs + 0.1, 1, 0x3000), 3) << c.type;
        EXPECT_EQ(at(c.tuneSecs + 0.1, 1, c.base + 37), 0) << c.type;
        EXPECT_NE(at(c.tuneSecs + 0.1, 1, c.base + 6), before) << c.type;
    }
}

} // namespace
