// The parameter list window on the shipped data set: showing the largest group of the largest
// type (TB20, group P9: 31 rows) and handling one read-pass reply of 12 registers (the device
// decodes it, the window refreshes the rows it covers). Targets: under 5 ms and under 100 us.
#include "Bus.h"
#include "Device.h"
#include "ParamDb.h"
#include "ParameterListWindow.h"
#include "PollScheduler.h"
#include "Preferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    Fixture() {
        QDir().mkpath(dir.filePath("Lst"));
        QFile::copy(QStringLiteral(DD_BENCH_LST "/InverterD.jpg"), dir.filePath("Lst/InverterD.jpg"));
        resetParamDb();
        setParamDbProgramDir(dir.path() + '/');
        dev.setStation(1);
        loadParamList(dev);
    }
    QTemporaryDir dir;
    Device dev{QStringLiteral("bench")};
    ParameterListWindow window{nullptr};
};

void BM_ShowLargestGroup(benchmark::State& state) {
    Fixture f;
    f.window.openFor(&f.dev);
    for (auto _ : state) {
        f.window.showGroup(QStringLiteral("P9"));
        benchmark::DoNotOptimize(f.window.rows().size());
    }
    state.counters["rows"] = double(f.window.rows().size());
}
BENCHMARK(BM_ShowLargestGroup)->Unit(benchmark::kMicrosecond);

void BM_ReadPassReply(benchmark::State& state) {
    Fixture f;
    f.window.openFor(&f.dev);
    f.window.showGroup(QStringLiteral("P9"));
    const uint16_t addr = 0xF900;
    const uint8_t request[8] = {1, 3, 0xF9, 0x00, 0, 12, 0, 0};
    uint8_t reply[3 + 24 + 2] = {1, 3, 24};
    uint16_t v = 0;
    for (auto _ : state) {
        for (int k = 0; k < 12; ++k)
            reply[4 + 2 * k] = uint8_t(v + k); // values change each time, so every cell is refreshed
        ++v;
        f.dev.decodeReply(addr, reply, sizeof reply);
        f.window.onReply(ReplyEvent{&f.dev, addr, request, reply});
    }
}
BENCHMARK(BM_ReadPassReply)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
