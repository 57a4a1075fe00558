// The device list loader on arbitrary file content, then the look-ups and the image
// accessors on whatever was loaded. The same bytes are also decoded as a reply frame.

#include "LinkWorld.h"
#include "TDeviceList.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keep the process-wide log small; the loader logs every failure.
    if (linkWorld().mess.count() > 500) resetLinkWorld();

    TDeviceList list(QString(), false);
    list.LoadDevFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (int i = 0; i < list.count(); ++i) {
        TDeviceClass* d = list.at(i);
        if (d->DataHex().size() != 2 * kDevDataSize || d->DID != i + 1) __builtin_trap();
        list.GetDeviceInd(d->DevID());
        list.GetNext(d->DevID());
        d->RightToWord(devdata::kMaxHz);
    }
    if (list.count() > 0) list.DeleDeviceInd(list.at(0)->DevID());

    // The same bytes as a reply for the request address in their first two bytes.
    if (size >= 2) {
        TDeviceClass dev;
        const int len = int(std::min<size_t>(size, 255));
        dev.ReceFrame(uint16_t((data[0] << 8) | data[1]), data, len);
        for (size_t i = 1; i < dev.vL.size(); ++i)
            if (dev.vL[i - 1].a >= dev.vL[i].a) __builtin_trap();
        for (int i = 0; i < int(dev.vL.size()); ++i)
            dev.getValStr(i, QString(), false);
    }
    return 0;
}
