#pragma once
// drivectl's two output streams: results on standard output, messages on standard error.

#include <QString>
#include <cstdio>
#include <unistd.h>

namespace drivectl {

// Whether a progress line stands on the terminal now.
inline bool& progressShown() {
    static bool shown = false;
    return shown;
}

// Clears the progress line, so that what comes next starts on a clean line.
inline void clearProgress() {
    if (!progressShown()) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown() = false;
}

// A progress line on a terminal ("reading 12 of 204"), redrawn in place; nothing when standard
// error is no terminal. Messages and results clear it first and never print over it.
inline void progress(const QString& text) {
    if (::isatty(STDERR_FILENO) == 0) return;
    std::fprintf(stderr, "\r%s\033[K", qPrintable(text));
    std::fflush(stderr);
    progressShown() = true;
}

// A message for the user ("drivectl: ..."), on standard error.
inline void say(const QString& text) {
    clearProgress();
    std::fprintf(stderr, "drivectl: %s\n", qPrintable(text));
}

// One result line on standard output, flushed at once (scripts read it as it comes).
inline void print(const QString& line) {
    clearProgress();
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace drivectl
