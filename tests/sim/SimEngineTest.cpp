// The RTU slave engine: replies and exception replies per function, silence where a drive keeps
// quiet, frame boundaries by length and by silence, and the faults it injects into replies.

#include "SimTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Feeds raw request bytes with a time in microseconds to an engine holding one drive of each
// family, and checks the bytes and send times that come back. A frame of known length is answered
// straight from receive, while one of unknown length waits for poll after the silent interval.
// Each test gets a fresh engine, but the steps within a test share its registers, fault settings
// and clock, so their order counts and times move forward. Later tests change the injected faults,
// the line settings and the traffic callback.
class SimEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.addDrive(1, "TB20");
        engine.addDrive(2, "KR31E");
        engine.addDrive(3, "AC60E");
        engine.addDrive(4, "WQ20E");
    }
    SimEngine engine;
};

struct FrameCase {
    const char* what;
    Bytes request;  // without CRC
    Bytes expected; // without CRC; empty: the drive stays silent
};

TEST_F(SimEngineTest, AnswersEachRequestAsADrive) {
    // The rows run in order on one engine. Register 0xF011 is first set to 50 by the write of two
    // parameters, then to 77 by the broadcast, so the 77 read at the end can only come from the
    // broadcast. Exceptions carry the function plus 0x80 and a code: 1 for the function, 2 for the
    // address, 3 for the value. Several values sit just past a limit: 0x1389 is 5001 against a
    // maximum of 5000, and 0x2711 is 10001 against 100.00 %.
    const FrameCase cases[] = {
        {"state of a stopped TB20", {1, 3, 0x30, 0x00, 0, 1}, {1, 3, 2, 0, 3}},
        {"fault register", {1, 3, 0x80, 0x00, 0, 1}, {1, 3, 2, 0, 0}},
        {"maximum frequency", {1, 3, 0xF0, 0x0C, 0, 1}, {1, 3, 2, 0x13, 0x88}},
        {"state of a stopped KR31E", {2, 3, 0, 28, 0, 1}, {2, 3, 2, 0, 1}},
        {"state of a ready compressor", {3, 3, 0, 10, 0, 1}, {3, 3, 2, 0, 11}},
        {"state of a ready WQ20E", {4, 3, 0x30, 0x00, 0, 1}, {4, 3, 2, 0, 1}},
        {"unknown register", {1, 3, 0x50, 0x00, 0, 1}, {1, 0x83, 2}},
        {"read running past the last register", {1, 3, 0x80, 0x00, 0, 2}, {1, 0x83, 2}},
        {"read of zero registers", {1, 3, 0x30, 0x00, 0, 0}, {1, 0x83, 3}},
        {"read of 126 registers", {1, 3, 0xF0, 0x00, 0, 126}, {1, 0x83, 3}},
        {"unknown function", {1, 0x11}, {1, 0x91, 1}},
        {"input registers: the holding registers", {1, 4, 0x30, 0x00, 0, 1}, {1, 4, 2, 0, 3}},
        {"diagnostics function", {1, 8, 0, 0, 0x12, 0x34}, {1, 0x88, 1}},
        {"unknown command value", {1, 6, 0x20, 0x00, 0, 99}, {1, 0x86, 3}},
        {"write to a monitoring value", {1, 6, 0x70, 0x00, 0, 1}, {1, 0x86, 2}},
        {"write to the state register", {1, 6, 0x30, 0x00, 0, 1}, {1, 0x86, 2}},
        {"write to an unknown register", {1, 6, 0x55, 0x55, 0, 1}, {1, 0x86, 2}},
        {"parameter above its maximum", {1, 6, 0xF0, 0x02, 0, 3}, {1, 0x86, 3}},
        {"set-point above the maximum frequency", {1, 6, 0, 10, 0x13, 0x89}, {1, 0x86, 3}},
        {"percentage above 100 %", {1, 6, 0x10, 0x00, 0x27, 0x11}, {1, 0x86, 3}},
        {"reset of a drive without a fault", {1, 6, 0x20, 0x00, 0, 7}, {1, 6, 0x20, 0x00, 0, 7}},
        {"family K has no jog command", {2, 6, 0x20, 0x00, 0, 3}, {2, 0x86, 3}},
        {"compressor cannot reverse", {3, 6, 0x20, 0x00, 0, 6}, {3, 0x86, 3}},
        {"WQ20E resets at 0x0D01 only", {4, 6, 0x20, 0x00, 0, 7}, {4, 0x86, 3}},
        {"write of K status block", {2, 6, 0, 28, 0, 2}, {2, 0x86, 2}},
        {"16 with a byte count that does not match",
         {1, 0x10, 0xF0, 0x08, 0, 1, 4, 0, 1, 0, 2},
         {1, 0x90, 3}},
        {"16 of zero registers", {1, 0x10, 0xF0, 0x08, 0, 0, 0}, {1, 0x90, 3}},
        {"16 of two parameters", {1, 0x10, 0xF0, 0x11, 0, 2, 4, 0, 50, 0, 60}, {1, 0x10, 0xF0, 0x11, 0, 2}},
        {"16 where the second value is refused", {1, 0x10, 0xF0, 0x01, 0, 2, 4, 0, 1, 0, 9}, {1, 0x90, 3}},
        {"station that is not on the bus", {9, 3, 0x30, 0x00, 0, 1}, {}},
        {"broadcast write", {0, 6, 0xF0, 0x11, 0, 77}, {}},
    };
    for (const auto& c : cases) {
        const Bytes reply = ask(engine, withCrc(c.request));
        // Silence is compared with no bytes at all, so the CRC is added only where a reply is
        // expected.
        EXPECT_EQ(reply, c.expected.empty() ? Bytes{} : withCrc(c.expected)) << c.what;
    }
    // A refused 16 changes nothing, not even the registers before the refused one.
    EXPECT_EQ(reg(engine, 1, 0xF001), 0);
    // The broadcast was executed by every drive that has the register.
    EXPECT_EQ(reg(engine, 1, 0xF011), 77);
}

TEST_F(SimEngineTest, ReadsAWholeBlockInOneReply) {
    const Bytes r = ask(engine, read03(1, 0xF002, 12));
    ASSERT_EQ(r.size(), 3u + 24 + 2);
    EXPECT_EQ(r[2], 24);
    EXPECT_EQ((r[3 + 20] << 8) | r[3 + 21], 5000); // 0xF00C, the eleventh register
    // 125 registers is the most one read may ask for; the table above has 126 refused. A single
    // unknown register would refuse the whole read, so all of 0x7000 to 0x707C must answer.
    EXPECT_EQ(ask(engine, read03(1, 0x7000, 125)).size(), 3u + 250 + 2);
}

TEST_F(SimEngineTest, IgnoresFramesWithABadCrc) {
    Bytes f = read03(1, 0x3000, 1);
    // One flipped bit in the last CRC byte is enough. The drive must stay silent rather than send
    // an exception, both on arrival and once the silence has passed.
    f.back() ^= 1;
    EXPECT_TRUE(engine.receive(f.data(), f.size(), 0).empty());
    EXPECT_TRUE(engine.poll(1000000).empty());
    // The next good frame after the silence is answered normally.
    const Bytes good = read03(1, 0x3000, 1);
    EXPECT_EQ(concat(engine.receive(good.data(), good.size(), 2000000)), ask(engine, good));
}

TEST_F(SimEngineTest, FrameBoundaries) {
    const Bytes f = read03(1, 0x3000, 1);
    const Bytes expected = ask(engine, f);
    // Times below are multiples of the engine's own gap, so the test still holds if the default
    // line settings change.
    const int64_t gap = engine.line().gapUs();

    // Chunks arriving within the silent interval make one request.
    EXPECT_TRUE(engine.receive(f.data(), 3, 0).empty());
    EXPECT_EQ(concat(engine.receive(f.data() + 3, f.size() - 3, gap / 2)), expected);

    // A pause longer than the silent interval splits it into two bad frames: silence.
    int64_t t = 10 * gap;
    EXPECT_TRUE(engine.receive(f.data(), 3, t).empty());
    // The three bytes held so far are given up when this chunk arrives after two gaps. The five
    // left over form no valid frame either, which the poll confirms.
    EXPECT_TRUE(engine.receive(f.data() + 3, f.size() - 3, t + 2 * gap).empty());
    EXPECT_TRUE(engine.poll(t + 10 * gap).empty());

    // Two requests in one burst get two replies.
    Bytes two = f;
    const Bytes g = read03(2, 28, 1);
    two.insert(two.end(), g.begin(), g.end());
    // A read request is always eight bytes, so the engine can cut the burst by length with no
    // silence between the two.
    EXPECT_EQ(engine.receive(two.data(), two.size(), 100 * gap).size(), 2u);

    // A function the engine cannot size ends with the silence, then gets its exception.
    const Bytes odd = withCrc({1, 0x2B, 0x0E, 1, 0});
    t = 200 * gap;
    EXPECT_TRUE(engine.receive(odd.data(), odd.size(), t).empty());
    // The deadline tells the caller when to poll. Half a gap is too early, a full gap releases the
    // exception (0x2B + 0x80 = 0xAB), and nothing is left pending after it.
    ASSERT_TRUE(engine.deadline().has_value());
    EXPECT_TRUE(engine.poll(t + gap / 2).empty());
    EXPECT_EQ(concat(engine.poll(t + gap)), withCrc({1, 0xAB, 1}));
    EXPECT_FALSE(engine.deadline().has_value());
}

TEST_F(SimEngineTest, NoiseAndOverlongBurstsNeverCrash) {
    // 600 bytes is more than the 256 an RTU frame can have. The pattern is fixed, so a failure
    // repeats. The good request afterwards shows that no junk is left in front of it: one register
    // makes a 7-byte reply.
    Bytes junk(600);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = uint8_t(i * 37 + 11);
    engine.receive(junk.data(), junk.size(), 0);
    engine.poll(1000000);
    const Bytes f = read03(1, 0x3000, 1);
    EXPECT_EQ(concat(engine.receive(f.data(), f.size(), 2000000)).size(), 7u);
}

struct InjectCase {
    const char* what;
    SimFaultConfig faults;
};

TEST_F(SimEngineTest, InjectedFaultsShapeTheReply) {
    const Bytes f = read03(1, 0xF002, 12);
    // Taken before any fault is set, as the reference for the damaged replies.
    const Bytes clean = ask(engine, f);
    // setFaults gets a whole new configuration each time, so a case does not inherit the fault of
    // the one before.
    auto run = [&](const SimFaultConfig& fc, int64_t t) {
        engine.setFaults(fc);
        return engine.receive(f.data(), f.size(), t);
    };
    int64_t t = 0;
    // Each request comes a full second after the last, far beyond the silent interval, so no two
    // can merge.
    auto next = [&] { return t += 1000000; };

    SimFaultConfig drop;
    drop.drop = 1;
    EXPECT_TRUE(run(drop, next()).empty());

    SimFaultConfig corrupt;
    corrupt.corrupt = 1;
    Bytes got = concat(run(corrupt, next()));
    ASSERT_EQ(got.size(), clean.size());
    // Everything before the last two bytes is intact while the whole differs, so the damage lies
    // in the CRC and the receiver can detect it.
    EXPECT_TRUE(std::equal(clean.begin(), clean.end() - 2, got.begin()));
    EXPECT_NE(got, clean);

    SimFaultConfig split;
    split.split = true;
    // However the reply is cut, the pieces must join to the clean reply and carry strictly rising
    // times, or a receiver could not tell their order.
    for (int i = 0; i < 20; ++i) {
        const auto em = run(split, next());
        ASSERT_GE(em.size(), 2u);
        EXPECT_EQ(concat(em), clean);
        for (size_t k = 1; k < em.size(); ++k)
            EXPECT_GT(em[k].atUs, em[k - 1].atUs);
    }

    SimFaultConfig noise;
    noise.noise = 1;
    got = concat(run(noise, next()));
    ASSERT_GT(got.size(), clean.size());
    // Comparing from the back shows that the extra bytes come before the reply and the reply
    // itself is untouched.
    EXPECT_TRUE(std::equal(clean.rbegin(), clean.rend(), got.rbegin()));

    SimFaultConfig delay;
    delay.delayUs = 30000;
    const int64_t sent = next();
    const auto em = run(delay, sent);
    ASSERT_EQ(em.size(), 1u);
    // With line emulation off, the delay is the only time added.
    EXPECT_EQ(em[0].atUs, sent + 30000);

    // Fractions: about that share of the replies is dropped.
    SimFaultConfig some;
    some.drop = 0.3;
    int dropped = 0;
    for (int i = 0; i < 1000; ++i)
        dropped += run(some, next()).empty();
    // About 300 of 1000 are expected. With independent draws the standard deviation is near 14.5,
    // so these bounds leave almost seven of them on either side.
    EXPECT_GT(dropped, 200);
    EXPECT_LT(dropped, 400);
}

TEST_F(SimEngineTest, EmulatedLineTiming) {
    SimLineConfig line;
    line.baud = 9600;
    line.emulateLine = true;
    line.turnaroundUs = 2000;
    engine.setLine(line);
    // A start bit, eight data bits and one stop bit, without parity.
    EXPECT_EQ(line.bitsPerChar(), 10);
    const Bytes f = read03(1, 0xF002, 12);
    const auto em = engine.receive(f.data(), f.size(), 1000000);
    ASSERT_EQ(em.size(), 1u);
    // Request on the wire, turnaround, then the 29-byte reply on the wire: 10 bits per character.
    EXPECT_EQ(em[0].atUs, 1000000 + line.wireUs(8) + 2000 + line.wireUs(29));
    EXPECT_NEAR(static_cast<double>(line.wireUs(29)), 29 * 10 * 1e6 / 9600, 1.0);

    // Half duplex: a request that comes in while a reply is on the wire is answered after it.
    const auto first = engine.receive(f.data(), f.size(), 2000000);
    const auto second = engine.receive(f.data(), f.size(), 2001000);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The first reply starts at about 2,040,542 us and takes 30,208 us, so the second starts at
    // about 2,070,750 us. On an idle line it would have started at about 2,041,542 us.
    EXPECT_EQ(second[0].atUs, first[0].atUs + line.wireUs(29));

    SimLineConfig even = line;
    even.parity = SimParity::Even;
    even.stopBits = 1;
    EXPECT_EQ(even.bitsPerChar(), 11);
    // The silent interval is 3.5 characters, computed as half of seven and rounded up to stay in
    // whole microseconds.
    EXPECT_EQ(SimLineConfig{}.silentUs(), (SimLineConfig{}.wireUs(7) + 1) / 2);
    SimLineConfig fast;
    fast.baud = 115200;
    // Modbus RTU fixes the interval at 1750 us above 19200 baud; 3.5 characters would last only
    // about 304 us here.
    EXPECT_EQ(fast.silentUs(), 1750);
}

TEST_F(SimEngineTest, TrafficLogNamesEachEvent) {
    std::vector<QString> lines;
    engine.onTraffic = [&](int64_t, const QString& l) { lines.push_back(l); };
    const Bytes f = read03(1, 0x3000, 1);
    engine.receive(f.data(), f.size(), 0);
    Bytes bad = f;
    bad[3] ^= 0xFF;
    engine.receive(bad.data(), bad.size(), 1000000);
    SimFaultConfig drop;
    drop.drop = 1;
    engine.setFaults(drop);
    engine.receive(f.data(), f.size(), 2000000);
    // The good request logs RX and TX, the one with the bad CRC only IGNORE, and the dropped one
    // RX and DROP: five lines in all.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].startsWith("RX 01 03 30 00 00 01"));
    EXPECT_TRUE(lines[1].startsWith("TX 01 03 02 00 03"));
    EXPECT_TRUE(lines[2].startsWith("IGNORE"));
    EXPECT_TRUE(lines[3].startsWith("RX"));
    EXPECT_TRUE(lines[4].startsWith("DROP"));
}

} // namespace
