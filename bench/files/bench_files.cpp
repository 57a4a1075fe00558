// Parameter file timings:
//  - writing and parsing a parameter text file of 1,000 parameters (GB18030, CR LF);
//  - a full first read-out of the largest shipped type (TB20) against drivesim on a pseudo-
//    terminal at 115200 baud with the line's wire time emulated: wall time on the bus, the
//    number of requests and the ratio to the fewest possible (runs of MaxLen).
#include "Bus.h"
#include "Device.h"
#include "DrivesimProcess.h"
#include "ParamDb.h"
#include "ParamTextFile.h"
#include "PollScheduler.h"
#include "QtCommPort.h"
#include "ReadoutRows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

// Longest run of registers one request may cover. The read-out and fewestRequests use the same
// limit, so the reported ratio compares like with like.
constexpr int kMaxLen = 12;

// Builds 1,000 entries with distinct addresses 0xF000 to 0xF3E7. The values wrap at 5000: entry
// 714 gets 4998.00 and entry 715 gets 5.00.
std::vector<TextExportEntry> thousandEntries() {
    std::vector<TextExportEntry> out;
    out.reserve(1000);
    for (int i = 0; i < 1000; ++i)
        out.push_back({QStringLiteral("参数名称%1").arg(i),
                       writeCommand(QString::number(i * 7 % 5000) + ".00", uint16_t(0xF000 + i), 2)});
    return out;
}

void BM_WriteTextFile1000(benchmark::State& state) {
    QTemporaryDir dir;
    const auto entries = thousandEntries();
    const QString path = dir.filePath("set.txt");
    // Taken once before the loop, so reading the clock is not part of the timed write.
    const QDateTime when = QDateTime::currentDateTime();
    for (auto _ : state) {
        // The file is removed outside the timed part, so each timed call has to create it anew.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
        QString error;
        benchmark::DoNotOptimize(writeParamTextFile(path, QStringLiteral("TB20"), when, entries, &error));
    }
}
BENCHMARK(BM_WriteTextFile1000)->Unit(benchmark::kMillisecond);

void BM_ExportIntoExistingTextFile1000(benchmark::State& state) {
    QTemporaryDir dir;
    const auto entries = thousandEntries();
    const QString path = dir.filePath("set.txt");
    QString error;
    // This first, untimed write makes sure that the timed calls meet an existing file, unlike
    // BM_WriteTextFile1000, which removes it each time.
    writeParamTextFile(path, QStringLiteral("TB20"), QDateTime::currentDateTime(), entries, &error);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            writeParamTextFile(path, QStringLiteral("TB20"), QDateTime::currentDateTime(), entries, &error));
}
BENCHMARK(BM_ExportIntoExistingTextFile1000)->Unit(benchmark::kMillisecond);

void BM_ParseTextFile1000(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("set.txt");
    QString error;
    writeParamTextFile(path, QStringLiteral("TB20"), QDateTime::currentDateTime(), thousandEntries(), &error);
    for (auto _ : state) {
        TextLoad load;
        benchmark::DoNotOptimize(loadParamTextFile(path, nullptr, &load, &error));
        // A parser that drops rows would look faster, so a row count other than 1,000 marks the
        // run as failed.
        if (load.rows.size() != 1000) state.SkipWithError("rows lost");
    }
}
BENCHMARK(BM_ParseTextFile1000)->Unit(benchmark::kMillisecond);

// Gives the scheduler a directory with a single drive at station 1. The device is borrowed, not
// owned, so dev must be set before polling and outlive its use here.
class OneDrive : public DeviceDirectory {
public:
    Device* findStation(uint8_t station) override { return station == 1 ? dev : nullptr; }
    void decodeReply(Device* d, uint16_t addr, const uint8_t* recBuf, int len) override {
        d->decodeReply(addr, recBuf, len);
    }
    Device* dev = nullptr;
};

// The fewest requests that read every value the readout reads: a run of at most MaxLen
// consecutive registers starting at each parameter not covered yet (optimal for intervals).
int fewestRequests(const Device& dev) {
    int total = 0;
    size_t coveredUpTo = 0; // entries below this position are covered
    for (size_t i = 0; i < dev.values.size(); ++i) {
        // Entries with a writeProperty of 16 or more never start a request, but they may still lie
        // inside a run started by an earlier entry.
        if (i < coveredUpTo || dev.values[i].writeProperty >= 16) continue;
        ++total;
        size_t j = i + 1;
        // Extends the run while the list has no address gap, up to 12 entries. With 30 consecutive
        // registers the runs are 12, 12 and 6, so the total is 3. This relies on the list being in
        // ascending order, because a lower address would pass the test too.
        while (j < dev.values.size() && j - i < size_t(kMaxLen) &&
               dev.values[j].address <= dev.values[j - 1].address + 1)
            ++j;
        coveredUpTo = j;
    }
    return total;
}

void BM_ReadoutFirstPassAgainstDrivesim(benchmark::State& state) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Lst"));
    QFile::copy(QStringLiteral(DD_BENCH_LST "/InverterD.jpg"), dir.filePath("Lst/InverterD.jpg"));
    setParamDbProgramDir(dir.path() + '/');
    if (!openParamDb()) {
        state.SkipWithError("no parameter database");
        return;
    }
    for (auto _ : state) {
        resetMessageLog();
        DrivesimProcess sim({"--drive", "1:TB20", "--baud", "115200", "--emulate-line"});
        if (!sim.ok()) {
            state.SkipWithError("drivesim did not start");
            return;
        }
        QtCommPort port;
        port.portName = sim.path();
        port.baudRate = 115200;
        QString err;
        if (!port.open(&err)) {
            state.SkipWithError("port");
            return;
        }
        Device dev(QStringLiteral("drive"), QString());
        // Must be 1: drivesim is started with its drive at station 1, OneDrive answers only for
        // that station, and the requests below are queued for it.
        dev.setStation(1);
        dev.typeCode = QStringLiteral("TB20");
        // Each iteration reopens the database from a reset state. The folder is set again after
        // the reset and before opening.
        resetParamDb();
        setParamDbProgramDir(dir.path() + '/');
        openParamDb();
        loadParamList(dev);
        OneDrive drives;
        drives.dev = &dev;
        Bus bus;
        dev.setBus(&bus);
        PollScheduler scheduler(bus, &port, &drives, false);
        scheduler.pollIntervalMs = 10;
        bus.counters.secondsTick = 100;
        int requests = 0;
        QElapsedTimer clock;
        // Started after the simulator, port and parameter list are ready, so bus_s covers only the
        // read-out.
        clock.start();
        // Each pass asks which registers are still to be read. Replies are decoded into dev
        // through OneDrive, so the choice follows from what has already arrived, and the loop ends
        // when nothing is left.
        while (const auto request = readoutRequest(dev, kMaxLen, bus.counters.secondsTick)) {
            // The cap of 1,000 requests ends a read-out that would otherwise go on asking for
            // ever; a request the bus refuses ends it too.
            if (++requests > 1000 || !bus.queueRequest(1, 3, request->address, uint16_t(request->count), 0))
                break;
            // Ticks by hand until the request has left the queue and its reply is no longer
            // awaited. qWaitFor runs the event loop, so port data can be delivered, and returns
            // early once the wait is over. With 200 passes of at most 200 ms, a silent drive holds
            // up one request for about 40 s.
            for (int i = 0; i < 200 && (!bus.queues.oneShot.empty() || bus.line.awaiting); ++i) {
                scheduler.onTick();
                (void)QTest::qWaitFor([&bus] { return !bus.line.awaiting; }, 200);
            }
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const int fewest = fewestRequests(dev);
        state.counters["requests"] = requests;
        state.counters["fewest"] = fewest;
        state.counters["ratio"] = fewest > 0 ? double(requests) / fewest : 0.0;
        state.counters["bus_s"] = seconds;
        // Calculated, not measured: 50 requests would give 10 s, to set beside the bus time in
        // bus_s.
        state.counters["paced_s"] = requests * 0.2; // one request per 200 ms tick
        port.close();
        sim.stop();
    }
}
// One iteration is enough, as it is a whole read-out with its own simulator process.
BENCHMARK(BM_ReadoutFirstPassAgainstDrivesim)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    // Must exist before the benchmarks run, since the port and qWaitFor depend on Qt's event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
