// Fuzz target for the oscilloscope's files from outside: a wave file is either refused or
// loaded into the ring within its bounds (and saved again to the same samples), and a channel
// file parses without reading past anything.
#include "ChannelList.h"
#include "WaveFile.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    wavefile::Wave w;
    if (wavefile::decode(bytes, 20, &w) == wavefile::ReadError::None) {
        if (w.samples < 0 || w.samples > scope::kRingSize) std::abort();
        static ScopeRecording rec;
        rec.loadSamples(w.blocks, w.samples, w.periodMs);
        std::array<bool, scope::kChannels> present{};
        for (size_t c = 0; c < present.size(); ++c)
            present[c] = w.record[c] >= 0;
        const QByteArray again = wavefile::encode(rec, present, w.record);
        if (again.mid(wavefile::kHeaderSize) != bytes.mid(wavefile::kHeaderSize)) std::abort();
    }
    ChannelList list;
    QString error;
    (void)channelfile::parse(bytes, &list, &error);
    return 0;
}
