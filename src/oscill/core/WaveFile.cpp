/*
 * Converts a recording into the bytes of a wave file and back, and words the message for a file
 * that is refused. encode lays out the header and the sample blocks in one buffer, which save
 * passes on to an atomic writer. Both readers, decode for bytes in memory and read for a path, go
 * through decodeHeader first, because the sample count and record indexes it finds decide how
 * takeBlocks walks the data. Each reader fills a local Wave and moves it to the caller only on
 * success, so a refused file leaves the caller's Wave as it was.
 */
#include "WaveFile.h"

#include "SafeFile.h"
#include <QCoreApplication>

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace wavefile {
namespace {

// at must have room for kRecordSize bytes, and name may be at most 7 characters, because the value
// begins at offset 8. "CH1" with filler 'e' becomes 3, C, H, 1, e and three zero bytes, followed
// by the value.
void putRecord(char* at, const char* name, int value, char filler) {
    const auto len = std::strlen(name);
    std::memset(at, 0, kRecordSize);
    at[0] = char(len);
    std::copy_n(name, len, at + 1);
    if (len < 7) at[1 + len] = filler;
    qToLittleEndian<qint32>(value, at + 8);
}

// The record's name as its length byte gives it (at most 7 characters; bytes after it are filler).
QByteArray recordName(const char* at) {
    // The length is read as an unsigned byte and cut to 7, so a byte of 200 cannot carry the name
    // into the value or past the record.
    const int len = std::min<int>(uint8_t(at[0]), 7);
    return QByteArray(at + 1, len);
}

} // namespace

QByteArray encode(const ScopeRecording& rec, const std::array<bool, scope::kChannels>& present,
                  const std::array<int, scope::kChannels>& records) {
    const int n = rec.storedCount();
    int blocks = 0;
    for (bool p : present)
        blocks += p ? 1 : 0;
    // Two present channels of 1000 samples give 72 + 2 × 1000 × 2 = 4072 bytes.
    QByteArray out(kHeaderSize + blocks * n * 2, '\0');
    char* d = out.data();
    // Stored in tenths of a millisecond and rounded: a period of 32.0 ms is written as 320.
    putRecord(d, "Time", int(std::lround(rec.periodMs() * 10.0)), '\0');
    putRecord(d + kRecordSize, "Type", kTypeValue, '\0');
    static const char* const kNames[scope::kChannels] = {"CH1", "CH2", "CH3", "CH4"};
    for (size_t c = 0; c < size_t(scope::kChannels); ++c)
        putRecord(d + (2 + c) * kRecordSize, kNames[c], present[c] ? records[c] : kAbsent, 'e');
    char* at = d + kHeaderSize;
    for (int c = 0; c < scope::kChannels; ++c) {
        if (!present[size_t(c)]) continue;
        // at runs on from one channel to the next, so the blocks lie without gaps and an absent
        // channel takes no space.
        for (int i = 0; i < n; ++i, at += 2)
            qToLittleEndian<quint16>(rec.storedSample(c, i), at);
    }
    return out;
}

bool save(const QString& path, const QByteArray& bytes, QString* error) {
    return saveFileAtomically(path, bytes, error);
}

// header must hold kHeaderSize readable bytes, while fileSize is the size of the whole file. *wave
// is written only when the result is None.
ReadError decodeHeader(const char* header, qint64 fileSize, int channelCount, Wave* wave) {
    if (fileSize < kHeaderSize) return ReadError::TooShort;
    Wave w;
    w.fileSize = fileSize;
    // Records are recognised by name and not by place, and unknown names are passed over. If a
    // name occurs twice, the later record counts; without a "Time" record the period keeps its
    // default.
    for (int pos = 0; pos + kRecordSize <= kHeaderSize; pos += kRecordSize) {
        const QByteArray name = recordName(header + pos);
        const int value = qFromLittleEndian<qint32>(header + pos + 8);
        if (name == "Time") {
            w.periodMs = value / 10.0;
        } else if (name.size() == 3 && name.startsWith("CH") && name[2] >= '1' && name[2] <= '4') {
            const auto c = size_t(name[2] - '1');
            // The absent mark is tested before the range, so 99 means absent however long the
            // channel list is. A negative value, or one from channelCount up to 89, refuses the
            // whole file.
            if (value > kLastIndex) {
                w.record[c] = -1;
            } else if (value < 0 || value >= channelCount) {
                return ReadError::BadRecordIndex;
            } else {
                w.record[c] = value;
            }
        }
    }
    int present = 0;
    for (int r : w.record)
        present += r >= 0 ? 1 : 0;
    if (present == 0) return ReadError::NoChannel;
    const qint64 body = fileSize - kHeaderSize;
    // Checked on the 64-bit size first: a file of many gigabytes must not reach an allocation.
    if (body / present / 2 > scope::kRingSize) return ReadError::TooManySamples;
    // With two channels a body of 4002 bytes leaves 2 over when divided by 4 and is refused; 4000
    // bytes give blocks of 2000 bytes, 1000 samples each. An empty body passes with 0 samples.
    if (body % (2 * qint64(present)) != 0) return ReadError::PartialSamples;
    w.blockBytes = int(body / present);
    w.samples = w.blockBytes / 2;
    // A period outside 2 … 200 ms does not refuse the file; its samples are kept and get the
    // fallback period of 30 ms.
    if (w.periodMs > kMaxPeriodMs || w.periodMs < kMinPeriodMs) w.periodMs = scope::kFallbackPeriodMs;
    *wave = std::move(w);
    return ReadError::None;
}

namespace {
// at must point to 2 × samples bytes for each present channel. The pointer moves only for present
// channels, which matches the gapless order written by encode.
void takeBlocks(const char* at, Wave* w) {
    for (size_t c = 0; c < size_t(scope::kChannels); ++c) {
        if (w->record[c] < 0) continue;
        auto& block = w->blocks[c];
        block.resize(size_t(w->samples));
        for (int i = 0; i < w->samples; ++i, at += 2)
            block[size_t(i)] = qFromLittleEndian<quint16>(at);
    }
}
} // namespace

ReadError decode(const QByteArray& bytes, int channelCount, Wave* wave) {
    if (bytes.size() < kHeaderSize) return ReadError::TooShort;
    Wave w;
    const ReadError e = decodeHeader(bytes.constData(), bytes.size(), channelCount, &w);
    if (e != ReadError::None) return e;
    takeBlocks(bytes.constData() + kHeaderSize, &w);
    *wave = std::move(w);
    return ReadError::None;
}

ReadError read(const QString& path, int channelCount, Wave* wave, QString* ioError) {
    // A FIFO or device is refused before it is opened for reading (it could block for ever); the
    // header then bounds what is read.
    ReadFailure why;
    if (!checkReadable(path, readlimit::kAnySize, &why)) {
        if (ioError) *ioError = why.text;
        return ReadError::Unreadable;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ioError) *ioError = f.errorString();
        return ReadError::Unreadable;
    }
    const QByteArray header = f.read(kHeaderSize);
    if (header.size() < kHeaderSize) return ReadError::TooShort;
    Wave w;
    const ReadError e = decodeHeader(header.constData(), f.size(), channelCount, &w);
    if (e != ReadError::None) return e;
    const qint64 body = f.size() - kHeaderSize;
    const QByteArray samples = f.read(body);
    if (samples.size() != body) {
        // The file shrank or failed while it was read.
        if (ioError) *ioError = f.errorString();
        return ReadError::Unreadable;
    }
    takeBlocks(samples.constData(), &w);
    *wave = std::move(w);
    return ReadError::None;
}

// ioError is used for Unreadable alone, and None gives an empty string. The file name comes first,
// as in "a.dll: not opened, the header names no recorded channel".
QString errorText(ReadError error, const QString& fileName, const QString& ioError) {
    QString why;
    switch (error) {
    case ReadError::TooShort:
        why = QCoreApplication::translate("WaveFile", "the file is shorter than its 72-byte header");
        break;
    case ReadError::NoChannel:
        why = QCoreApplication::translate("WaveFile", "the header names no recorded channel");
        break;
    case ReadError::BadRecordIndex:
        why =
            QCoreApplication::translate("WaveFile", "a channel refers to a record outside the channel list");
        break;
    case ReadError::PartialSamples:
        why =
            QCoreApplication::translate("WaveFile", "the data do not divide into whole samples per channel");
        break;
    case ReadError::TooManySamples:
        why = QCoreApplication::translate("WaveFile", "a channel holds more than 170000 samples");
        break;
    case ReadError::Unreadable:
        why = QCoreApplication::translate("WaveFile", "it could not be read: ") + ioError;
        break;
    case ReadError::None:
        return {};
    }
    return fileName + QCoreApplication::translate("WaveFile", ": not opened, ") + why;
}

} // namespace wavefile
