#pragma once
// drivectl's two output streams: results on standard output, messages on standard error.

#include <QString>
#include <cstdio>

namespace drivectl {

// A message for the user ("drivectl: ..."), on standard error.
inline void say(const QString& text) {
    std::fprintf(stderr, "drivectl: %s\n", qPrintable(text));
}

// One result line on standard output, flushed at once (scripts read it as it comes).
inline void print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace drivectl
