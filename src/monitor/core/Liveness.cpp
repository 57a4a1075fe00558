/*
 * Measures a station's silence on a wrapping 16-bit count of seconds and compares it with a
 * time-out worked out from the polling load.
 */
#include "Liveness.h"

#include <algorithm>

int secondsBetween(uint16_t stamp, uint16_t now) {
    // The cast drops the borrow of a wrapped tick: stamp 65530 and now 4 give 10.
    return static_cast<uint16_t>(now - stamp);
}

int offlineTimeoutSeconds(int cycleRequests, int pollIntervalMs, int stationEveryNth) {
    const int64_t requests = std::max(1, cycleRequests);
    const int64_t every = std::max(1, stationEveryNth);
    const int64_t interval = std::max(10, pollIntervalMs);
    const int64_t ms = kOfflineCycles * requests * every * interval;
    const int64_t seconds = (ms + 999) / 1000 + 1;
    return static_cast<int>(std::clamp<int64_t>(seconds, kMinOfflineSeconds, 30000));
}

bool stationOffline(uint16_t lastReplyTick, uint16_t now, int timeoutSeconds) {
    return secondsBetween(lastReplyTick, now) > timeoutSeconds;
}
