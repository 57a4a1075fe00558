#pragma once
// drivectl's two output streams: results on standard output, messages on standard error.

#include "SafeFile.h"

#include <QString>
#include <QStringList>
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

// A message for the user ("drivectl: ..."), on standard error. Messages quote file names and
// texts from files, which may hold terminal control sequences: every control character but the
// line break is shown escaped, never sent to the terminal raw.
inline void say(const QString& text) {
    clearProgress();
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = shownFileName(line);
    std::fprintf(stderr, "drivectl: %s\n", qPrintable(lines.join(QLatin1Char('\n'))));
}

// One result line on standard output, flushed at once (scripts read it as it comes).
inline void print(const QString& line) {
    clearProgress();
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace drivectl
