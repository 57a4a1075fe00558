#include "ScopeLink.h"

#include "LinkWorld.h"

namespace {
constexpr uint8_t kReadFunction = 3;
constexpr uint16_t kMonitorBlock = 0x7000;
constexpr uint16_t kStatusRegister = 1;

bool fewCyclic() {
    return linkWorld().queues.cyclic.size() < 2;
}
} // namespace

uint16_t recordingAddress(const QString& typeCode) {
    static const QString kWaterSupply = QStringLiteral("KR31E MV3E KR31PE MV5E");
    static const QString kCompressor = QStringLiteral("AC60E");
    return kWaterSupply.contains(typeCode) || kCompressor.contains(typeCode) ? kStatusRegister
                                                                             : kMonitorBlock;
}

bool trimCyclicForRecording(uint8_t station, const QString& typeCode) {
    if (!fewCyclic()) return false;
    linkWorld().queues.keepOnlyCyclic(station, kReadFunction, recordingAddress(typeCode));
    return true;
}

bool clearCyclicAfterRecording() {
    if (!fewCyclic()) return false;
    CommandQueues& q = linkWorld().queues;
    q.cyclic.clear();
    q.cyclicIndex = 0;
    return true;
}
