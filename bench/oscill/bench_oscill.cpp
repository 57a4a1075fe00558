// The oscilloscope's costs: one sample per dispatched reply (targets: under 200 ns, no
// allocation), one drawing tick at a visible width of 5000 with four curves including the
// chart's replot into its offscreen buffer (under 20 ms median), and a full wave file of
// 4 × 170000 samples written and read (under 30 ms each).

#include "Device.h"
#include "ScopeChart.h"
#include "ScopeRecording.h"
#include "WaveFile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialized, so allocations made while other statics are being set up are counted
// correctly too.
std::atomic<long> g_allocations{0};
} // namespace

// Counts every ordinary allocation in the program, including those made inside the recording and
// chart code linked into it. A request for zero bytes becomes one byte, since malloc(0) may return
// null without having failed.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form must be replaced as well, because the compiler may call it for memory that came
// from malloc above.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// A drive whose value list holds a monitoring block and a parameter group, as after polling.
void fillValues(Device& dev) {
    // Registers 0x7000 to 0x7027 get the values 100 to 139, which covers the four addresses that
    // recordChannels picks.
    for (uint16_t a = 0; a < 40; ++a)
        dev.storeValue(uint16_t(0x7000 + a), uint16_t(100 + a), 0);
    for (uint16_t a = 0; a < 60; ++a)
        dev.storeValue(uint16_t(0xF000 + a), a, 0);
    dev.storeValue(0x3000, 1, 0);
}

void recordChannels(ScopeRecording& rec) {
    // All four lie in the monitoring block, but 0x7004 comes before 0x7002, so the channels are
    // not one ascending run. The array must have at least kChannels entries.
    const uint16_t addrs[4] = {0x7000, 0x7001, 0x7004, 0x7002};
    for (int c = 0; c < scope::kChannels; ++c)
        rec.setChannel(c, true, addrs[c], 100.0);
}

void BM_OneSample(benchmark::State& state) {
    Device dev;
    fillValues(dev);
    ScopeRecording rec;
    recordChannels(rec);
    rec.start(0);
    // Taken after start, so memory obtained during set-up is left out.
    const long before = g_allocations.load();
    for (auto _ : state) {
        rec.sample(dev);
        benchmark::DoNotOptimize(rec.writeIndex());
    }
    // The total for the whole run, not an average: even a single allocation in any iteration shows
    // up.
    state.counters["allocations"] = double(g_allocations.load() - before);
}
BENCHMARK(BM_OneSample);

void BM_DrawTickWidth5000(benchmark::State& state) {
    Device dev;
    fillValues(dev);
    ScopeRecording rec;
    recordChannels(rec);
    rec.requestWidth(5000);
    ScopeChart chart;
    chart.resize(950, 420);
    chart.show();
    chart.setBottomAxis(rec.width(), rec.periodMs(), 0);
    scope::LeftAxis axis;
    chart.setLeftAxis(axis);
    rec.start(0);
    int64_t now = 0;
    // Stores a new value for the first channel only, then samples and moves the simulated clock on
    // by 32 ms. The value climbs by 37 and wraps at 1000; as i starts again with each call, 16
    // samples run from 0 to 555.
    auto takeSamples = [&](int n) {
        for (int i = 0; i < n; ++i) {
            dev.storeValue(0x7000, uint16_t((i * 37) % 1000), 0);
            rec.sample(dev);
            now += 32;
        }
    };
    // More samples than the visible width of 5000, so the timed ticks work on a full window rather
    // than a growing one.
    takeSamples(6000);
    rec.drawTick(chart, now); // grow to the full width
    for (int c = 0; c < scope::kChannels; ++c)
        chart.setShown(c, true);
    for (auto _ : state) {
        state.PauseTiming();
        takeSamples(16); // 500 ms of replies at 32 ms
        state.ResumeTiming();
        rec.drawTick(chart, now);
        // Draws at once within the timed part; a queued replot would be left to the event loop and
        // escape the measurement.
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
    state.counters["points"] = double(chart.pointCount(0));
}
// Five repetitions reported as aggregates give the median that the target is stated in.
BENCHMARK(BM_DrawTickWidth5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Filled once, on first use, and shared by the write and read benchmarks. Callers get a reference
// to the same object and must leave its samples unchanged.
ScopeRecording& fullRecording() {
    static ScopeRecording rec = [] {
        ScopeRecording r;
        Device dev;
        fillValues(dev);
        recordChannels(r);
        r.start(0);
        // One sample per ring position fills the recording completely. The stored value is cut to
        // 16 bits, so it starts again from 0 at sample 65536.
        for (int i = 0; i < scope::kRingSize; ++i) {
            dev.storeValue(0x7000, uint16_t(i), 0);
            r.sample(dev);
        }
        r.stop();
        return r;
    }();
    return rec;
}

void BM_WriteFullWave(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wave.dll"));
    // Fetched before the loop, so filling the recording is not timed.
    ScopeRecording& rec = fullRecording();
    for (auto _ : state) {
        QString error;
        // Encoding is done afresh in each iteration, so the time covers building the file contents
        // as well as writing them.
        if (!wavefile::save(path, wavefile::encode(rec, {true, true, true, true}, {0, 1, 2, 3}), &error))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteFullWave)->Unit(benchmark::kMillisecond);

void BM_ReadFullWave(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wave.dll"));
    QString error;
    // Written once outside the loop; the timed part opens, reads and decodes the file and loads
    // the samples into a recording.
    wavefile::save(path, wavefile::encode(fullRecording(), {true, true, true, true}, {0, 1, 2, 3}), &error);
    // Reused by all iterations, so each load after the first replaces the samples of the one
    // before.
    ScopeRecording target;
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) state.SkipWithError("read failed");
        wavefile::Wave w;
        if (wavefile::decode(f.readAll(), 16, &w) != wavefile::ReadError::None)
            state.SkipWithError("refused");
        target.loadSamples(w.blocks, w.samples, w.periodMs);
    }
}
BENCHMARK(BM_ReadFullWave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    // It overrides a value from the environment, so the chart needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
