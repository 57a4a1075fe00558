// A process that logs rows as fast as one per millisecond until it is killed, for the test that
// a log survives kill -9. Usage: csvlog_child FILE. Prints "pushed N" after every 100 rows.

#include "CsvLogWriter.h"

#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    csvlog::Header header{
        QStringLiteral("A"),
        1,
        QDateTime::currentDateTime(),
        {{QStringLiteral("运行频率"), QStringLiteral("Hz"), 2}, {QStringLiteral("n"), {}, 0}}};
    CsvLogWriter log(QString::fromLocal8Bit(argv[1]), header);
    QString error;
    if (!log.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (int64_t i = 0;; ++i) {
        csvlog::Row row;
        row.ms = i;
        row.values[0] = 5000 + i % 100;
        row.values[1] = i;
        log.push(row);
        if (i % 100 == 99) {
            std::printf("pushed %lld\n", static_cast<long long>(i) + 1);
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
