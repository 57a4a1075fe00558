/*
 * Shortens the cyclic poll list for a recording and empties it afterwards. Both changes go through
 * the same test, so a list of two or more requests is left alone and the caller gets false.
 */
#include "ScopeLink.h"

#include "Bus.h"

namespace {
constexpr uint8_t kReadFunction = 3;
constexpr uint16_t kMonitorBlock = 0x7000;
constexpr uint16_t kStatusRegister = 1;

bool fewCyclic(const CommandQueues& queues) {
    return queues.cyclic.size() < 2;
}
} // namespace

uint16_t recordingAddress(const QString& typeCode) {
    static const QString kWaterSupply = QStringLiteral("KR31E MV3E KR31PE MV5E");
    static const QString kCompressor = QStringLiteral("AC60E");
    return kWaterSupply.contains(typeCode) || kCompressor.contains(typeCode) ? kStatusRegister
                                                                             : kMonitorBlock;
}

bool trimCyclicForRecording(CommandQueues& queues, uint8_t station, const QString& typeCode) {
    if (!fewCyclic(queues)) return false;
    queues.keepOnlyCyclic(station, kReadFunction, recordingAddress(typeCode));
    return true;
}

bool clearCyclicAfterRecording(CommandQueues& queues) {
    if (!fewCyclic(queues)) return false;
    queues.cyclic.clear();
    // Reset together with the list, so the index does not point past the requests queued next.
    queues.cyclicIndex = 0;
    return true;
}
