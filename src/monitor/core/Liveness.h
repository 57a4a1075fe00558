#pragma once
// When a station counts as off-line: it has not answered for the time-out of its cyclic
// requests, three poll cycles long. Pure rules on the link's seconds tick (the scheduler's
// secondsTick) and a device's lastReplyTick; the windows only show the outcome.

#include <cstdint>

// Poll cycles a station may stay silent before it is shown off-line.
constexpr int kOfflineCycles = 3;
// Never mark a station off-line sooner than this (the seconds tick is coarse).
constexpr int kMinOfflineSeconds = 3;

// Seconds from stamp to now on the 16-bit seconds tick (wrapping like the scheduler's).
int secondsBetween(uint16_t stamp, uint16_t now);

// Time-out in seconds of a station's cyclic requests: kOfflineCycles cycles of cycleRequests
// requests at pollIntervalMs each, stretched by the station's every-n-th-cycle spacing (1 when
// it is polled every cycle), rounded up, plus one second for the tick's granularity; at least
// kMinOfflineSeconds.
int offlineTimeoutSeconds(int cycleRequests, int pollIntervalMs, int stationEveryNth = 1);

// True when a station whose last reply was decoded at lastReplyTick has been silent longer
// than timeoutSeconds at now. A station that never answered has lastReplyTick 0, so it is
// off-line once the time-out has passed after the seconds tick started.
bool stationOffline(uint16_t lastReplyTick, uint16_t now, int timeoutSeconds);
