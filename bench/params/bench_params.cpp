// Parameter database and start-up timings on the shipped data set:
//  - loadParamList of the largest type (TB20), cold (connection opened each time) and warm;
//  - the bare definition query as a peer, to show what the value-list filling costs on top;
//  - the start-up core sequence (settings, type list, device list, request sections) and
//    shutdown with nothing changed.
#include "Bus.h"
#include "CommPort.h"
#include "Device.h"
#include "ParamDb.h"
#include "Preferences.h"
#include "ShellStartup.h"
#include "ShellWorld.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class NullPort : public CommPort {
public:
    bool open(QString* = nullptr) override { return true; }
    void close() override {}
    bool isOpen() const override { return false; }
    bool write(const uint8_t*, int) override { return false; }
    bool allWritten() const override { return true; }
};

struct Fixture {
    Fixture() {
        QDir().mkpath(dir.filePath("Lst"));
        const QDir src(QStringLiteral(DD_BENCH_LST));
        for (const QString& f : src.entryList(QDir::Files))
            QFile::copy(src.filePath(f), dir.filePath("Lst/" + f));
    }
    QString path() const { return dir.path() + '/'; }
    QTemporaryDir dir;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Loads the value list of a TB20 from the database; returns how many entries it has.
size_t loadTb20List() {
    Device dev("bench");
    dev.typeCode = "TB20";
    benchmark::DoNotOptimize(loadParamList(dev));
    return dev.values.size();
}

void BM_LoadParamListCold(benchmark::State& state) {
    size_t entries = 0;
    for (auto _ : state) {
        resetParamDb();
        setParamDbProgramDir(fixture().path());
        entries = loadTb20List();
    }
    state.counters["entries"] = double(entries);
    resetParamDb();
}
BENCHMARK(BM_LoadParamListCold)->Unit(benchmark::kMillisecond);

void BM_LoadParamListWarm(benchmark::State& state) {
    resetParamDb();
    setParamDbProgramDir(fixture().path());
    openParamDb();
    size_t entries = 0;
    for (auto _ : state) {
        paramDbWorld().changed = true; // forces the reload a save would cause
        entries = loadTb20List();
    }
    state.counters["entries"] = double(entries);
    resetParamDb();
}
BENCHMARK(BM_LoadParamListWarm)->Unit(benchmark::kMillisecond);

// Peer: the same statement, stepping through the rows without building a value list.
void BM_DefinitionQueryOnly(benchmark::State& state) {
    resetParamDb();
    setParamDbProgramDir(fixture().path());
    openParamDb();
    for (auto _ : state) {
        QSqlQuery q(paramDb());
        q.setForwardOnly(true);
        q.prepare("SELECT FunctNo, ID, Name, Default1, MaxValue, MinValue, DotPosition, Unit, WriteProperty, "
                  "DetailDesc FROM TB20 WHERE DevType = :t ORDER BY ID");
        q.bindValue(":t", "TB20");
        q.exec();
        int n = 0;
        while (q.next())
            n += q.value(1).toInt() & 1;
        benchmark::DoNotOptimize(n);
    }
    resetParamDb();
}
BENCHMARK(BM_DefinitionQueryOnly)->Unit(benchmark::kMillisecond);

void BM_StartupAndShutdown(benchmark::State& state) {
    NullPort port;
    Bus bus;
    for (auto _ : state) {
        resetMessageLog();
        resetShellWorld();
        resetPreferences();
        bus = Bus{};
        ShellRuntime rt = ShellStartup::run(fixture().path(), bus, &port, false);
        benchmark::DoNotOptimize(rt.devices.get());
        ShellShutdown::run(std::move(rt));
    }
    state.counters["cyclic_requests"] = double(bus.queues.cyclic.size());
}
BENCHMARK(BM_StartupAndShutdown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
