// The wave file byte for byte, its round trip, and the checks on files from outside.

#include "WaveFile.h"
#include "Device.h"
#include "Language.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

constexpr int kChannelCount = 16; // size of the channel list the files are checked against

// A recording of n samples: channel c holds 100 × (c + 1) + i.
ScopeRecording recorded(int n, double periodMs) {
    ScopeRecording rec;
    Device dev;
    for (int c = 0; c < scope::kChannels; ++c)
        rec.setChannel(c, true, uint16_t(c), 1.0);
    rec.start(0);
    for (int i = 0; i < n; ++i) {
        // Registers 0 and up serve as the channels, and they are stored before the sample is taken
        // so that sample i sees the values of step i. Values are cut to 16 bits, so in long
        // recordings they start again from 0 after 65535.
        for (int c = 0; c < scope::kChannels; ++c)
            dev.storeValue(uint16_t(c), uint16_t(100 * (c + 1) + i), 0);
        rec.sample(dev);
    }
    rec.stop();
    // No drawTick() runs here to measure a period, so the one given by the test is what encode()
    // saves.
    rec.setPeriodMs(periodMs);
    return rec;
}

// Builds a header from 12-byte records: a length byte, the name, zero filler up to byte 8, then
// the value as a little-endian 32-bit integer. {"CH1", 3} becomes 03 43 48 31 00 00 00 00 03 00 00
// 00. Names may have at most 7 characters, or they would run into the value.
QByteArray header(std::initializer_list<std::pair<QByteArray, int>> records) {
    QByteArray h;
    for (const auto& [name, value] : records) {
        QByteArray r(12, '\0');
        r[0] = char(name.size());
        r.replace(1, name.size(), name);
        qToLittleEndian<qint32>(value, r.data() + 8);
        h += r;
    }
    // Six records fill the 72 bytes; with fewer, the rest stays zero, which lets the tests leave
    // records out.
    return h.leftJustified(wavefile::kHeaderSize, '\0');
}

TEST(WaveFile, HeaderForChannelsOneAndThreeByteForByte) {
    const ScopeRecording rec = recorded(3, 31.6);
    // The first list selects the channels and the second gives their record indexes. The indexes 1
    // and 2 of the unselected channels must not reach the file, where 99 stands instead. The
    // samples follow channel by channel, not interleaved.
    const QByteArray bytes = wavefile::encode(rec, {true, false, true, false}, {5, 1, 7, 2});
    const QByteArray expected = QByteArray::fromHex("0454696d65000000"
                                                    "3c010000" // 316
                                                    "0454797065000000"
                                                    "d0070000" // 2000
                                                    "0343483165000000"
                                                    "05000000"
                                                    "0343483265000000"
                                                    "63000000" // 99: not recorded
                                                    "0343483365000000"
                                                    "07000000"
                                                    "0343483465000000"
                                                    "63000000"
                                                    "640065006600"   // channel 1: 100, 101, 102
                                                    "2c012d012e01"); // channel 3: 300, 301, 302
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(WaveFile, ReopensTheChannelsThePeriodAndTheSamples) {
    const ScopeRecording rec = recorded(1000, 31.6);
    wavefile::Wave w;
    ASSERT_EQ(
        wavefile::decode(wavefile::encode(rec, {true, false, true, false}, {5, 1, 7, 2}), kChannelCount, &w),
        wavefile::ReadError::None);
    EXPECT_DOUBLE_EQ(w.periodMs, 31.6);
    // The 99 of a channel that was not recorded comes back as -1.
    EXPECT_EQ(w.record, (std::array<int, 4>{5, -1, 7, -1}));
    EXPECT_EQ(w.samples, 1000);
    // Blocks are indexed by channel, not by their place in the file: channel 3 is the second block
    // stored but is found at index 2, and the unrecorded channel 2 has an empty block.
    EXPECT_EQ(w.blocks[2][999], 300 + 999);
    EXPECT_TRUE(w.blocks[1].empty());

    ScopeRecording back;
    back.loadSamples(w.blocks, w.samples, w.periodMs);
    EXPECT_EQ(back.writeIndex(), 1000);
    EXPECT_EQ(back.elapsedMs(), 31600); // shown as "31.6s"
    EXPECT_EQ(back.ring(0)[10], 110);
    EXPECT_TRUE(back.canScroll());
}

TEST(WaveFile, AWrappedRecordingIsSavedOldestFirst) {
    const ScopeRecording rec = recorded(scope::kRingSize + 7, 30.0);
    const QByteArray bytes = wavefile::encode(rec, {true, false, false, false}, {0, 0, 0, 0});
    ASSERT_EQ(bytes.size(), wavefile::kHeaderSize + 2 * scope::kRingSize);
    // Reads sample i of the single stored channel, two bytes each, directly behind the 72-byte
    // header.
    const auto at = [&](int i) {
        return qFromLittleEndian<quint16>(bytes.constData() + 72 + 2 * qsizetype(i));
    };
    EXPECT_EQ(at(0), uint16_t(100 + 7)); // the eighth sample is the oldest left
    // The newest sample was taken at step kRingSize + 6. With a ring of 170000 samples that gives
    // 100 + 170006 = 170106, which is stored in 16 bits as 39034; the cast repeats that wrap.
    EXPECT_EQ(at(scope::kRingSize - 1), uint16_t(100 + scope::kRingSize + 6));
}

TEST(WaveFile, NamesAreComparedByTheirLengthAndOutOfRangePeriodsFallBack) {
    // "CH2x" has length 4 and so must not pass for "CH2", and "CH3" is absent, so both channels
    // come back as -1. With one channel left, the four bytes of data are two samples.
    QByteArray file = header({{"Time", 5000}, {"Type", 2000}, {"CH1", 3}, {"CH2x", 4}, {"CH4", 99}});
    // The third record begins at byte 24, and its length byte and three letters end at byte 27.
    // Byte 28 is thus the first filler byte, which the reader must ignore because the length says
    // where the name ends.
    file[12 * 2 + 4] = 'Z'; // filler after "CH1"
    file += QByteArray::fromHex("01000200");
    wavefile::Wave w;
    ASSERT_EQ(wavefile::decode(file, kChannelCount, &w), wavefile::ReadError::None);
    EXPECT_EQ(w.record, (std::array<int, 4>{3, -1, -1, -1}));
    EXPECT_EQ(w.samples, 2);
    EXPECT_DOUBLE_EQ(w.periodMs, 30.0); // 500 ms is not a sample period
}

TEST(WaveFile, FilesFromOutsideAreCheckedBeforeAnythingIsUsed) {
    using E = wavefile::ReadError;
    // A valid header with one recorded channel, so the cases built on it can fail through their
    // data alone.
    const QByteArray one = header({{"Time", 300}, {"CH1", 0}, {"CH2", 99}, {"CH3", 99}, {"CH4", 99}});
    const QByteArray big(2 * qsizetype(scope::kRingSize + 1), '\0');
    struct Case {
        const char* what;
        QByteArray file;
        E error;
    };
    // The cases sit close to the limits: 71 bytes is one short of the header, and kChannelCount is
    // the first index past the list. "ab" is one complete sample, so those files fail through
    // their header. Six bytes divide evenly into samples, but not into two equal blocks of whole
    // samples.
    const Case cases[] = {
        {"shorter than the header", one.left(71), E::TooShort},
        {"no channel", header({{"Time", 300}, {"CH1", 99}, {"CH2", 99}, {"CH3", 99}, {"CH4", 99}}) + "ab",
         E::NoChannel},
        {"no channel records at all", header({{"Time", 300}}), E::NoChannel},
        {"index beyond the list", header({{"CH1", kChannelCount}}) + "ab", E::BadRecordIndex},
        {"negative index", header({{"CH1", -1}}) + "ab", E::BadRecordIndex},
        {"odd byte count", one + "abc", E::PartialSamples},
        {"blocks of unequal length",
         header({{"CH1", 0}, {"CH2", 1}, {"CH3", 99}, {"CH4", 99}}) + QByteArray(6, '\0'), E::PartialSamples},
        {"more samples than the ring", one + big, E::TooManySamples},
    };
    // The prefix compared below is English text, so the language is set before errorText() is
    // called.
    applyLanguage(true);
    for (const Case& c : cases) {
        wavefile::Wave w;
        // An unlikely value set beforehand shows whether a failed decode() has written to the
        // result.
        w.samples = -5;
        EXPECT_EQ(wavefile::decode(c.file, kChannelCount, &w), c.error) << c.what;
        EXPECT_EQ(w.samples, -5) << c.what; // nothing handed out
        EXPECT_TRUE(wavefile::errorText(c.error, "x.dll").startsWith("x.dll: not opened, ")) << c.what;
    }
    // The counterpart to the case with one sample too many: exactly a full ring is accepted.
    wavefile::Wave w;
    EXPECT_EQ(wavefile::decode(one + QByteArray(2 * qsizetype(scope::kRingSize), '\0'), kChannelCount, &w),
              E::None);
}

// Files on disk are read header first: a file far larger than any recording is refused from its
// size alone, before anything is allocated for it.
TEST(WaveFile, FilesOnDiskAreMeasuredAgainstTheHeaderBeforeReading) {
    using E = wavefile::ReadError;
    QTemporaryDir dir;
    const QByteArray one = header({{"Time", 316}, {"CH1", 2}, {"CH2", 99}, {"CH3", 99}, {"CH4", 99}});
    struct Case {
        const char* what;
        qint64 size; // the file is the header, then zeros up to this size (sparse)
        E error;
    };
    // The two large sizes also catch a size held in 32 bits: 40 GB is a multiple of 2^32 and would
    // become 0, and 2.5 GB would turn negative in a signed integer. The last three cases lie
    // around the exact limit, header included.
    const Case cases[] = {
        {"40 GB", 40LL << 30, E::TooManySamples},
        {"2.5 GB", 2500LL << 20, E::TooManySamples},
        {"one sample too many", 72 + 2LL * (scope::kRingSize + 1), E::TooManySamples},
        {"an odd byte", 72 + 7, E::PartialSamples},
        {"a full ring", 72 + 2LL * scope::kRingSize, E::None},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath("w.dll");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(one);
        // Extends the file to the wanted size with zeros without writing them out, so the huge
        // cases need little disk space where sparse files are supported.
        ASSERT_TRUE(f.resize(c.size)) << c.what;
        f.close();
        wavefile::Wave w;
        QString ioError;
        EXPECT_EQ(wavefile::read(path, kChannelCount, &w, &ioError), c.error) << c.what;
        if (c.error == E::None) {
            EXPECT_EQ(w.samples, scope::kRingSize);
            EXPECT_EQ(w.record[0], 2);
            EXPECT_DOUBLE_EQ(w.periodMs, 31.6);
            EXPECT_EQ(int(w.blocks[0].size()), scope::kRingSize);
        }
        QFile::remove(path);
    }
    wavefile::Wave w;
    QString ioError;
    // For a file that cannot be opened the reason comes back in ioError, which errorText() must
    // repeat.
    EXPECT_EQ(wavefile::read(dir.filePath("none.dll"), kChannelCount, &w, &ioError), E::Unreadable);
    EXPECT_TRUE(wavefile::errorText(E::Unreadable, "none.dll", ioError).contains(ioError));
    // Needed beside the check above, because contains() is true for an empty string and would pass
    // without a reason.
    EXPECT_FALSE(ioError.isEmpty());
}

TEST(WaveFile, SavedAtomically) {
    QTemporaryDir dir;
    const QString path = dir.filePath("wave.dll");
    QString error;
    ASSERT_TRUE(wavefile::save(path, "new", &error));
    // The directory does not exist, so this save must fail and say why. The file from the first
    // save is then read back to show that it still holds its content.
    EXPECT_FALSE(wavefile::save(dir.filePath("missing/wave.dll"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new");
}

} // namespace
