#pragma once
// The wave file: one recording on disk. Little-endian: a 72-byte header of six 12-byte records
// (a length-prefixed name in 8 bytes, then a signed 32-bit value): "Time" (sample period in
// tenths of a millisecond), "Type" (2000), "CH1" … "CH4" (the channel's record index, 99 when
// the channel was not recorded); then one block of N 16-bit samples per recorded channel, in
// channel order, oldest first.
//
// Files come from anywhere, so reading checks everything before the recording is touched.

#include "ScopeRecording.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace wavefile {
constexpr int kHeaderSize = 72;
constexpr int kRecordSize = 12;
constexpr int kTypeValue = 2000;
constexpr int kAbsent = 99;    // written for a channel that was not recorded
constexpr int kLastIndex = 89; // a value above this marks the channel absent when reading
constexpr double kMinPeriodMs = 2.0;
constexpr double kMaxPeriodMs = 200.0;

struct Wave {
    double periodMs = scope::kStartPeriodMs;
    // Record index of each channel, -1 when absent.
    std::array<int, scope::kChannels> record{-1, -1, -1, -1};
    int samples = 0; // per present channel
    std::array<std::vector<uint16_t>, scope::kChannels> blocks;
    qint64 fileSize = 0;
    int blockBytes = 0;
};

// The file's bytes for the channels marked present (their record indexes in records).
QByteArray encode(const ScopeRecording& rec, const std::array<bool, scope::kChannels>& present,
                  const std::array<int, scope::kChannels>& records);
// Writes atomically; false with *error set when it failed.
bool save(const QString& path, const QByteArray& bytes, QString* error);

enum class ReadError {
    None,
    TooShort,
    NoChannel,
    BadRecordIndex,
    PartialSamples,
    TooManySamples,
    Unreadable
};
// Checks the 72-byte header against the file's size: the channels, the period and the number of
// samples per channel, before any sample is read. Fills everything of *wave but the blocks.
ReadError decodeHeader(const char* header, qint64 fileSize, int channelCount, Wave* wave);
// Parses a whole file held in memory; channelCount is the size of the channel list, for the
// record-index check.
ReadError decode(const QByteArray& bytes, int channelCount, Wave* wave);
// Reads a file from disk: the header first, then (only when the sizes agree with it) the at most
// 4 × 170000 samples, so a file of any size costs no more memory than a valid one. *ioError
// receives the system's reason for ReadError::Unreadable.
ReadError read(const QString& path, int channelCount, Wave* wave, QString* ioError);
// The message for a refused file, in the current language, naming the file (ioError: the
// system's reason for ReadError::Unreadable).
QString errorText(ReadError error, const QString& fileName, const QString& ioError = {});
} // namespace wavefile
