// The parameter workbook with 1,000 parameters of 10 columns each (the default layout): export
// into the shipped template and read back. Target: under 50 ms each way (median).

#include "Workbook.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times the export of generated rows into a copy of the template layout and the reading back of
// such a file, as two separate benchmarks. Both take their rows from one generator and work in a
// temporary directory of their own, so neither needs the other to have run.
const QString kTemplate = QStringLiteral(DD_BENCH_LST "/parametersStyle.bin");
constexpr int kParameters = 1000;

std::vector<QStringList> parameterRows() {
    std::vector<QStringList> rows;
    rows.reserve(kParameters);
    for (int i = 0; i < kParameters; ++i) {
        // The index splits into group and two-digit number: 205 gives F2.05, and the last one,
        // 999, gives F9.99.
        rows.push_back({QStringLiteral("F%1.%2").arg(i / 100).arg(i % 100, 2, 10, QLatin1Char('0')),
                        QStringLiteral("Parameter name %1 参数").arg(i), QStringLiteral("%1.00").arg(i),
                        QStringLiteral("50.00"), QStringLiteral("Hz"), QStringLiteral("600.00"),
                        QStringLiteral("0.00"), QStringLiteral("RW"), QStringLiteral("√"),
                        QString::number(i)});
    }
    return rows;
}

void exportWorkbook(benchmark::State& state) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("parameters.bin"));
    // Built before the loop so that the timing covers the export alone.
    const std::vector<QStringList> rows = parameterRows();
    for (auto _ : state) {
        const QString error = workbook::exportRows(kTemplate, out, 4, rows);
        if (!error.isEmpty()) state.SkipWithError(qPrintable(error));
    }
}

void readWorkbook(benchmark::State& state) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("parameters.bin"));
    if (!workbook::exportRows(kTemplate, out, 4, parameterRows()).isEmpty()) {
        state.SkipWithError("export failed");
        return;
    }
    for (auto _ : state) {
        QString error;
        const std::optional<workbook::Sheet> sheet = workbook::readFirstSheet(out, &error);
        // Rows are written from row 4, so 1000 of them end at row 1003, which is kParameters + 3.
        if (!sheet || sheet->usedRows != kParameters + 3) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(sheet);
    }
}

} // namespace

BENCHMARK(exportWorkbook)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(readWorkbook)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
