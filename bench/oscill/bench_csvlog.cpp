// Logging for hours: eight hours of the oscilloscope's "Log to file" at 50 samples per second
// and four channels, run as fast as the machine allows on a simulated clock. Each simulated
// second the producer hands over 50 rows and the writer is woken once to write and flush them,
// as its one-second timer does in a real run. Prints the CPU time the whole log cost (producer,
// queue and writer thread) as a share of one core over eight real hours (target: under 2 %),
// the resident memory every simulated hour (target: flat) and the file written.

#include "CsvLogWriter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int kRate = 50; // samples per second
constexpr int kHours = 8;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double residentMb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1.0;
    long pages = 0;
    long resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1.0;
}
} // namespace

int main(int argc, char** argv) {
    // An optional first argument gives the hours; anything else (another benchmark's flags from
    // scripts/bench) leaves the eight.
    int hours = kHours;
    if (argc > 1) {
        char* end = nullptr;
        const long h = std::strtol(argv[1], &end, 10);
        if (end && *end == '\0' && h > 0 && h < 1000) hours = int(h);
    }
    QTemporaryDir dir;
    csvlog::Header header{QStringLiteral("1号变频器"),
                          1,
                          QDateTime::currentDateTimeUtc(),
                          {{QStringLiteral("运行频率"), QStringLiteral("Hz"), 2},
                           {QStringLiteral("输出电流"), QStringLiteral("A"), 2},
                           {QStringLiteral("母线电压"), QStringLiteral("V"), 1},
                           {QStringLiteral("输出电压"), QStringLiteral("V"), 0}}};
    CsvLogWriter log(dir.filePath(QStringLiteral("log.csv")), header);
    QString error;
    if (!log.start(&error)) {
        std::fprintf(stderr, "bench_csvlog: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("CSV log, %d h at %d samples/s x 4 channels on a simulated clock\n", hours, kRate);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::printf("  hour  resident MB\n  %4d  %11.1f\n", 0, residentMb());
    int64_t sample = 0;
    for (int second = 1; second <= hours * 3600; ++second) {
        for (int i = 0; i < kRate; ++i, ++sample) {
            csvlog::Row row;
            row.ms = sample * (1000 / kRate);
            const double phase = double(sample) / 500.0;
            row.values[0] = 5000 + int64_t(200 * std::sin(phase));
            row.values[1] = 1200 + int64_t(300 * std::sin(phase * 3));
            row.values[2] = 5400 + sample % 7;
            row.values[3] = 380;
            log.push(row);
        }
        log.sync(); // the writer's once-a-second wake: write and flush
        if (second % 3600 == 0) std::printf("  %4d  %11.1f\n", second / 3600, residentMb());
    }
    log.stop();
    const double cpu = cpuSeconds() - cpuBefore;
    const double simulated = double(hours) * 3600.0;
    qint64 bytes = 0;
    for (const QString& f : log.files())
        bytes += QFileInfo(f).size();
    std::printf("rows written %lld, lost %lld, %lld files, %.1f MB\n",
                static_cast<long long>(log.writtenRows()), static_cast<long long>(log.lostRows()),
                static_cast<long long>(log.files().size()), double(bytes) / (1024.0 * 1024.0));
    std::printf("CPU %.2f s for %d h logged: %.3f %% of one core (target < 2 %%); wall %.1f s\n", cpu, hours,
                100.0 * cpu / simulated, double(wall.elapsed()) / 1000.0);
    return log.lostRows() == 0 ? 0 : 1;
}
