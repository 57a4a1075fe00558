// The device list loader on arbitrary file content, then the look-ups and the image
// accessors on whatever was loaded. The same bytes are also decoded as a reply frame.

#include "Bus.h"
#include "DeviceList.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keep the process-wide log small; the loader logs every failure.
    if (messageLog().count() > 500) resetMessageLog();

    DeviceList list(QString(), false);
    list.loadBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (int i = 0; i < list.count(); ++i) {
        Device* d = list.at(i);
        if (d->imageHex().size() != 2 * qsizetype{kDevDataSize} || d->listPosition != i + 1) __builtin_trap();
        list.byStation(d->station());
        list.nextAfter(d->station());
        d->imageWord(devdata::kMaxHz);
    }
    if (list.count() > 0) list.removeStation(list.at(0)->station());

    // The same bytes as a reply for the request address in their first two bytes.
    if (size >= 2) {
        Device dev;
        const int len = int(std::min<size_t>(size, 255));
        dev.decodeReply(uint16_t((data[0] << 8) | data[1]), data, len);
        for (size_t i = 1; i < dev.values.size(); ++i)
            if (dev.values[i - 1].address >= dev.values[i].address) __builtin_trap();
        for (int i = 0; i < int(dev.values.size()); ++i)
            dev.valueText(i, QString(), false);
    }
    return 0;
}
