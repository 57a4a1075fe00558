// Polls per second on a simulated line: drivesim emulates the wire time at the baud rate and a
// turnaround; our scheduler reads 12 registers from one station with fast send. The limit is
// what the line allows for the same frames (request and reply on the wire, the turnaround and
// the silent interval); a libmodbus master loop on the same line is measured in the same run.

#include "LinkWorld.h"
#include "PollScheduler.h"
#include "QtCommPort.h"
#include "SimLine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <modbus.h>

namespace {

constexpr int kTurnaroundMs = 1;
constexpr uint16_t kAddr = 0xF002;
constexpr int kCount = 12;

struct Figures {
    double ours = 0, limit = 0, libmodbus = 0;
};
std::map<int, Figures> gFigures;

class Sim {
public:
    explicit Sim(int baud) {
        proc_.start(QStringLiteral(DRIVESIM_PATH),
                    {"--drive", "1:TB20", "--baud", QString::number(baud), "--emulate-line", "--turnaround",
                     QString::number(kTurnaroundMs)});
        QByteArray out;
        while (!out.contains('\n') && proc_.waitForReadyRead(5000))
            out += proc_.readAllStandardOutput();
        path = QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
    }
    ~Sim() {
        proc_.terminate();
        proc_.waitForFinished(3000);
    }
    QString path;

private:
    QProcess proc_;
};

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double measureOurs(const QString& path, int baud, int ms) {
    resetLinkWorld();
    QtCommPort port;
    port.portName = path;
    port.baudRate = baud;
    if (!port.open()) return 0;
    double rate = 0;
    {
        PollScheduler list(&port);
        list.fastSend = true;
        list.pollIntervalMs = 200; // only bounds the wait for a reply
        queueRequest(1, 3, kAddr, kCount, 89);
        spin(400); // first tick, start-up time-out, settle
        const uint16_t before = linkWorld().counters.good;
        QElapsedTimer t;
        t.start();
        spin(ms);
        const uint16_t got = static_cast<uint16_t>(linkWorld().counters.good - before);
        rate = got * 1000.0 / static_cast<double>(t.elapsed());
        list.setPollingEnabled(false);
    }
    port.close();
    return rate;
}

double measureLibmodbus(const QString& path, int baud, int ms) {
    modbus_t* ctx = modbus_new_rtu(path.toLocal8Bit().constData(), baud, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) return 0;
    modbus_set_slave(ctx, 1);
    // A reply to our scheduler's last request may still be on its way: let it land and drop it.
    QThread::msleep(100);
    modbus_flush(ctx);
    uint16_t regs[kCount];
    for (int i = 0; i < 3; ++i)
        modbus_read_registers(ctx, kAddr, kCount, regs);
    QElapsedTimer t;
    t.start();
    int ok = 0;
    while (t.elapsed() < ms)
        ok += modbus_read_registers(ctx, kAddr, kCount, regs) == kCount;
    const double rate = ok * 1000.0 / static_cast<double>(t.elapsed());
    modbus_close(ctx);
    modbus_free(ctx);
    return rate;
}

double lineLimit(int baud) {
    SimLineConfig line;
    line.baud = baud;
    const int64_t us = line.wireUs(8) + int64_t{kTurnaroundMs} * 1000 + line.wireUs(5 + 2 * kCount) +
                       PollScheduler::silentIntervalUs(baud, Parity::None, StopBits::One);
    return 1.0e6 / static_cast<double>(us);
}

void BM_BusFastSend(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const int ms = baud < 19200 ? 4000 : 3000;
    Figures f;
    for (auto _ : state) {
        Sim sim(baud);
        if (sim.path.isEmpty()) {
            state.SkipWithError("drivesim did not start");
            return;
        }
        f.ours = measureOurs(sim.path, baud, ms);
        f.libmodbus = measureLibmodbus(sim.path, baud, ms);
        f.limit = lineLimit(baud);
    }
    gFigures[baud] = f;
    state.counters["ours_per_s"] = f.ours;
    state.counters["limit_per_s"] = f.limit;
    state.counters["libmodbus_per_s"] = f.libmodbus;
    state.counters["ours_vs_limit"] = f.limit > 0 ? f.ours / f.limit : 0;
}

BENCHMARK(BM_BusFastSend)->Arg(9600)->Arg(115200)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nBus throughput, 12 registers from one station, 8N1, turnaround %d ms, fast send\n",
                kTurnaroundMs);
    std::printf("%8s %12s %12s %14s %12s %16s\n", "baud", "ours/s", "limit/s", "libmodbus/s", "ours/limit",
                "ours/libmodbus");
    for (const auto& [baud, f] : gFigures) {
        std::printf("%8d %12.1f %12.1f %14.1f %12.3f %16.3f\n", baud, f.ours, f.limit, f.libmodbus,
                    f.limit > 0 ? f.ours / f.limit : 0, f.libmodbus > 0 ? f.ours / f.libmodbus : 0);
    }
    std::printf("target: ours >= 0.9 x limit at both baud rates\n");
    return 0;
}
