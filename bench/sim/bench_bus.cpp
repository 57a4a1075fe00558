// Polls per second on a simulated line: drivesim emulates the wire time at the baud rate and a
// turnaround; our scheduler reads 12 registers from one station with fast send. The limit is
// what the line allows for the same frames (request and reply on the wire, the turnaround and
// the silent interval); a libmodbus master loop on the same line is measured in the same run.
//
// The same is measured against a slave that shares no code with ours: a libmodbus server on the
// master side of a pseudo-terminal, run by this program in a process of its own
// (`bench_bus --modbus-slave BAUD`, it prints the terminal's path). It holds each reply back
// until the request and the reply would have crossed the wire and the turnaround has passed.
//
// That slave also measures whichever master drives it, the whole drivedesk program included
// (bench/program/program_bus.sh): `bench_bus --modbus-slave BAUD ADDRESS WARMUP_S SECONDS`
// serves ADDRESS.. instead, and after WARMUP_S seconds of traffic counts the replies it gives for
// SECONDS seconds and the silence on the line before each request; it prints "measuring" when it
// starts counting and one line of figures at the end, then goes on serving.
//
// `bench_bus --lean-master PTY BAUD SECONDS` is the master the whole program is held against on
// the same machine: a libmodbus loop on one thread that reads the 12 registers, sleeps the silent
// interval after each reply and asks again. What it reaches is what this machine's wake-ups and
// the slave's own leave for any master.

#include "Bus.h"
#include "PollScheduler.h"
#include "QtCommPort.h"
#include "SimLine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <modbus.h>
#include <numeric>
#include <span>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTurnaroundMs = 1;
constexpr uint16_t kAddr = 0xF002;
constexpr int kCount = 12;

// One measurement of our scheduler on the line.
struct OurRun {
    double perSecond = 0;
    // Gap between the last chunk of a reply arriving and the next request being written, in µs.
    double gapMinUs = 0, gapMedianUs = 0, gapP99Us = 0;
    double cpuUsPerRequest = 0;            // user + system CPU time of this process per request
    double cpuPercent = 0;                 // of one core over the measurement
    int sent = 0, timeouts = 0, stray = 0; // requests, time-outs and stray replies while measured
};

struct Figures {
    OurRun ours;
    double limit = 0, libmodbus = 0, silentUs = 0;
};
std::map<int, Figures> gFigures;
std::map<int, Figures> gSlaveFigures; // against the libmodbus slave
std::map<int, OurRun> gThreeDrives;   // fast send, three drives at 115200
OurRun gNormalPolling;                // normal polling, three drives at 115200

class Sim {
public:
    Sim(int baud, int drives) {
        QStringList args{"--baud", QString::number(baud), "--emulate-line", "--turnaround",
                         QString::number(kTurnaroundMs)};
        const char* types[] = {"TB20", "KR31E", "AC60E"};
        for (int st = 1; st <= drives; ++st)
            args << "--drive" << QStringLiteral("%1:%2").arg(st).arg(QLatin1String(types[(st - 1) % 3]));
        proc_.start(QStringLiteral(DRIVESIM_PATH), args);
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

// The libmodbus slave, started as a second instance of this program.
class ModbusSlave {
public:
    explicit ModbusSlave(int baud) {
        proc_.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--modbus-slave"), QString::number(baud)});
        QByteArray out;
        while (!out.contains('\n') && proc_.waitForReadyRead(5000))
            out += proc_.readAllStandardOutput();
        path = QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
    }
    ~ModbusSlave() {
        proc_.terminate();
        if (!proc_.waitForFinished(1000)) {
            proc_.kill();
            proc_.waitForFinished(1000);
        }
    }
    QString path;

private:
    QProcess proc_;
};

int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void sleepUntilNs(int64_t ns) {
    const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// Bytes of the reply a libmodbus server gives to a read (functions 1 to 4) or a write request.
int replyLength(const uint8_t* request, int len) {
    if (len < 6) return 5;
    const int quantity = request[4] << 8 | request[5];
    switch (request[1]) {
    case 1:
    case 2:
        return 5 + (quantity + 7) / 8;
    case 3:
    case 4:
        return 5 + 2 * quantity;
    default:
        return 8;
    }
}

// The slave process: serves station 1 (kCount holding registers from kAddr) until terminated.
// The pseudo-terminal delivers a request at once; the reply is written when, on a real line,
// its last character would arrive: request on the wire, the turnaround, reply on the wire.
double lineLimit(int baud);
double percentile(std::vector<double> v, double p);
double mean(const std::vector<double>& v);

// What the slave measures of its master: the replies it gives and the silence before each request.
struct SlaveMeasure {
    int baud = 0;
    int64_t warmupNs = -1, measureNs = 0; // < 0: not measuring
    int64_t firstNs = -1, startNs = -1, lastReplyNs = -1;
    int replies = 0;
    std::vector<double> gapsUs; // silence on the line before each request, µs
    std::vector<double> lateUs; // how late the slave's own replies went out, µs

    // The request arrives at once and its reply is written when it would end on the wire: the
    // silence the line had before the request is the time from the start of that write to now.
    // (Taken after the write, a slave preempted between the two would see a silence that was
    // never there.)
    void request(int64_t arrivedNs) {
        if (warmupNs < 0) return;
        if (firstNs < 0) firstNs = arrivedNs;
        if (startNs < 0 && arrivedNs - firstNs >= warmupNs) {
            startNs = arrivedNs;
            std::printf("measuring\n");
            std::fflush(stdout);
        }
        if (startNs >= 0 && lastReplyNs >= 0)
            gapsUs.push_back(static_cast<double>(arrivedNs - lastReplyNs) / 1000.0);
    }
    void replied(bool ok, int64_t writtenNs, int64_t dueNs) {
        lastReplyNs = writtenNs;
        if (startNs < 0) return;
        replies += ok;
        lateUs.push_back(static_cast<double>(lastReplyNs - dueNs) / 1000.0);
        if (lastReplyNs - startNs < measureNs) return;
        print();
        warmupNs = -1;
        startNs = -1;
    }
    void print() const {
        const double wall = static_cast<double>(lastReplyNs - startNs) / 1e9;
        const double rate = replies / wall;
        const double limit = lineLimit(baud);
        const int silent = PollScheduler::silentIntervalUs(baud, Parity::None, StopBits::One);
        const auto under =
            std::count_if(gapsUs.begin(), gapsUs.end(), [silent](double g) { return g < silent; });
        std::printf(
            "baud %d: %.1f replies/s, limit %.1f/s, ratio %.3f | silence before a request, us: "
            "silent %d min %.0f p10 %.0f median %.0f mean %.0f p90 %.0f p99 %.0f max %.0f, %d shorter "
            "| slave's reply late by %.0f us (median), %.0f (p90), %.0f (p99) | %d replies in %.1f s\n",
            baud, rate, limit, rate / limit, silent, percentile(gapsUs, 0), percentile(gapsUs, 0.1),
            percentile(gapsUs, 0.5), mean(gapsUs), percentile(gapsUs, 0.9), percentile(gapsUs, 0.99),
            percentile(gapsUs, 1), static_cast<int>(under), percentile(lateUs, 0.5), percentile(lateUs, 0.9),
            percentile(lateUs, 0.99), replies, wall);
        std::fflush(stdout);
    }
};

int runModbusSlave(int baud, uint16_t address, SlaveMeasure measure) {
    prctl(PR_SET_TIMERSLACK, 1UL); // sleeps end on time, as a drive's own timer would
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
    const char* name = ptsname(master);
    if (!name) return 1;
    // Held open so the master side never reads a hang-up between two openings of the port.
    const int keep = ::open(name, O_RDWR | O_NOCTTY);
    if (keep < 0) return 1;
    termios raw{};
    tcgetattr(keep, &raw);
    cfmakeraw(&raw);
    tcsetattr(keep, TCSANOW, &raw);
    modbus_t* ctx = modbus_new_rtu(name, baud, 'N', 8, 1);
    modbus_mapping_t* map = modbus_mapping_new_start_address(0, 0, 0, 0, address, kCount, 0, 0);
    if (!ctx || !map) return 1;
    for (int i = 0; i < kCount; ++i)
        map->tab_registers[i] = static_cast<uint16_t>(1000 + i);
    modbus_set_socket(ctx, master);
    modbus_set_slave(ctx, 1);
    std::printf("%s\n", name);
    std::fflush(stdout);
    SimLineConfig line;
    line.baud = baud;
    uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        const int len = modbus_receive(ctx, request);
        const int64_t arrivedNs = monotonicNs();
        if (len <= 0) continue; // not for station 1, or a broken frame: no reply, as on a line
        measure.request(arrivedNs);
        const int64_t wireNs = 1000 * (line.wireUs(len) + line.wireUs(replyLength(request, len)));
        const int64_t dueNs = arrivedNs + wireNs + int64_t{kTurnaroundMs} * 1000000;
        sleepUntilNs(dueNs);
        const int64_t writtenNs = monotonicNs();
        measure.replied(modbus_reply(ctx, request, len, map) > 0, writtenNs, dueNs);
    }
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
    return v[std::min(i, v.size() - 1)];
}

// Polls the stations 1..drives (one cyclic read of kCount registers each) for ms milliseconds.
OurRun measureOurs(const QString& path, int baud, int ms, int drives, bool fast) {
    resetMessageLog();
    QtCommPort port;
    port.portName = path;
    port.baudRate = baud;
    OurRun run;
    if (!port.open()) return run;
    Bus bus;
    {
        PollScheduler list(bus, &port);
        list.fastSend = fast;
        list.pollIntervalMs = fast ? 200 : 80; // with fast send it only bounds the wait for a reply
        for (int st = 1; st <= drives; ++st)
            bus.queueRequest(static_cast<uint8_t>(st), 3, st == 1 ? kAddr : 0, kCount, 89);
        QElapsedTimer clock;
        clock.start();
        int64_t lastChunkNs = -1;
        bool measuring = false;
        std::vector<double> gaps;
        const auto receive = port.onData;
        port.onData = [&](const uint8_t* data, int len) {
            lastChunkNs = clock.nsecsElapsed();
            receive(data, len);
        };
        list.onRequestSent = [&](std::span<const uint8_t>) {
            if (measuring && lastChunkNs >= 0)
                gaps.push_back(static_cast<double>(clock.nsecsElapsed() - lastChunkNs) / 1000.0);
            lastChunkNs = -1;
        };
        // First tick, start-up time-out, and the clean answers a station gives at the poll interval
        // before fast send trusts its line; then the steady state is measured.
        spin(400 + list.cleanRepliesBeforeFastSend * list.pollIntervalMs);
        const uint16_t goodBefore = bus.counters.good;
        const uint16_t sentBefore = bus.counters.sent;
        const uint16_t timeoutsBefore = bus.counters.timeouts;
        const int strayBefore = bus.counters.lateReplies + bus.counters.dupReplies;
        const double cpuBefore = cpuSeconds();
        QElapsedTimer t;
        t.start();
        measuring = true;
        spin(ms);
        measuring = false;
        const double wall = static_cast<double>(t.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpuBefore;
        const auto got = static_cast<uint16_t>(bus.counters.good - goodBefore);
        const auto sent = static_cast<uint16_t>(bus.counters.sent - sentBefore);
        run.sent = sent;
        run.timeouts = static_cast<uint16_t>(bus.counters.timeouts - timeoutsBefore);
        run.stray = static_cast<uint16_t>(bus.counters.lateReplies + bus.counters.dupReplies - strayBefore);
        run.perSecond = got / wall;
        run.gapMinUs = percentile(gaps, 0);
        run.gapMedianUs = percentile(gaps, 0.5);
        run.gapP99Us = percentile(gaps, 0.99);
        run.cpuUsPerRequest = sent > 0 ? cpu * 1e6 / sent : 0;
        run.cpuPercent = 100.0 * cpu / wall;
        list.setPollingEnabled(false);
        port.onData = receive;
    }
    port.close();
    return run;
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

int runLeanMaster(const char* path, int baud, int seconds) {
    prctl(PR_SET_TIMERSLACK, 1UL);
    modbus_t* ctx = modbus_new_rtu(path, baud, 'N', 8, 1);
    if (!ctx || modbus_connect(ctx) != 0) return 1;
    modbus_set_slave(ctx, 1);
    const int64_t silentNs =
        1000 * int64_t{PollScheduler::silentIntervalUs(baud, Parity::None, StopBits::One)};
    const int64_t endNs = monotonicNs() + int64_t{seconds} * 1'000'000'000;
    uint16_t regs[kCount];
    while (monotonicNs() < endNs) {
        modbus_read_registers(ctx, kAddr, kCount, regs);
        sleepUntilNs(monotonicNs() + silentNs);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}

double lineLimit(int baud) {
    SimLineConfig line;
    line.baud = baud;
    const int64_t us = line.wireUs(8) + int64_t{kTurnaroundMs} * 1000 + line.wireUs(5 + 2 * kCount) +
                       PollScheduler::silentIntervalUs(baud, Parity::None, StopBits::One);
    return 1.0e6 / static_cast<double>(us);
}

// One fast-send run against the peer at path: ours, a libmodbus master, and the line's limit.
Figures measureFastSend(const QString& path, int baud, int ms) {
    Figures f;
    f.ours = measureOurs(path, baud, ms, 1, true);
    f.libmodbus = measureLibmodbus(path, baud, ms);
    f.limit = lineLimit(baud);
    f.silentUs = PollScheduler::silentIntervalUs(baud, Parity::None, StopBits::One);
    return f;
}

void reportFastSend(benchmark::State& state, const Figures& f) {
    state.counters["ours_per_s"] = f.ours.perSecond;
    state.counters["limit_per_s"] = f.limit;
    state.counters["libmodbus_per_s"] = f.libmodbus;
    state.counters["ours_vs_limit"] = f.limit > 0 ? f.ours.perSecond / f.limit : 0;
    state.counters["gap_min_us"] = f.ours.gapMinUs;
    state.counters["cpu_percent"] = f.ours.cpuPercent;
}

void BM_BusFastSend(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const int ms = baud < 19200 ? 4000 : 3000;
    Figures f;
    for (auto _ : state) {
        Sim sim(baud, 1);
        if (sim.path.isEmpty()) {
            state.SkipWithError("drivesim did not start");
            return;
        }
        f = measureFastSend(sim.path, baud, ms);
    }
    gFigures[baud] = f;
    reportFastSend(state, f);
}

BENCHMARK(BM_BusFastSend)->Arg(9600)->Arg(115200)->Iterations(1)->Unit(benchmark::kSecond);

// Our scheduler against the libmodbus slave, and a libmodbus master against the same slave.
void BM_BusFastSendModbusSlave(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    const int ms = baud < 19200 ? 5000 : 4000;
    Figures f;
    for (auto _ : state) {
        ModbusSlave slave(baud);
        if (slave.path.isEmpty()) {
            state.SkipWithError("the libmodbus slave did not start");
            return;
        }
        f = measureFastSend(slave.path, baud, ms);
    }
    gSlaveFigures[baud] = f;
    reportFastSend(state, f);
}

BENCHMARK(BM_BusFastSendModbusSlave)->Arg(9600)->Arg(115200)->Iterations(1)->Unit(benchmark::kSecond);

// CPU cost of the link with three drives at 115200 baud: fast send and normal polling.
void BM_BusThreeDrivesCpu(benchmark::State& state) {
    const bool fast = state.range(0) != 0;
    OurRun run;
    for (auto _ : state) {
        Sim sim(115200, 3);
        if (sim.path.isEmpty()) {
            state.SkipWithError("drivesim did not start");
            return;
        }
        run = measureOurs(sim.path, 115200, 3000, 3, fast);
    }
    (fast ? gThreeDrives[115200] : gNormalPolling) = run;
    state.counters["per_s"] = run.perSecond;
    state.counters["cpu_percent"] = run.cpuPercent;
    state.SetLabel(fast ? "fast send" : "normal polling");
}

BENCHMARK(BM_BusThreeDrivesCpu)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

void printFigures(const char* slave, const std::map<int, Figures>& figures) {
    std::printf(
        "\nBus throughput against %s, 12 registers from one station, 8N1, turnaround %d ms, fast send\n",
        slave, kTurnaroundMs);
    std::printf("%8s %9s %9s %12s %10s %11s | gap after reply, us: %6s %6s %6s %6s | %10s %6s\n", "baud",
                "ours/s", "limit/s", "libmodbus/s", "ours/limit", "ours/libmb", "silent", "min", "median",
                "p99", "cpu us/req", "cpu %");
    for (const auto& [baud, f] : figures) {
        std::printf("%8d %9.1f %9.1f %12.1f %10.3f %11.3f | %21s %6.0f %6.0f %6.0f %6.0f | %10.1f %6.2f\n",
                    baud, f.ours.perSecond, f.limit, f.libmodbus,
                    f.limit > 0 ? f.ours.perSecond / f.limit : 0,
                    f.libmodbus > 0 ? f.ours.perSecond / f.libmodbus : 0, "", f.silentUs, f.ours.gapMinUs,
                    f.ours.gapMedianUs, f.ours.gapP99Us, f.ours.cpuUsPerRequest, f.ours.cpuPercent);
    }
    for (const auto& [baud, f] : figures)
        std::printf("%8d: %d requests, %d time-outs, %d stray replies while measuring\n", baud, f.ours.sent,
                    f.ours.timeouts, f.ours.stray);
}

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 6) && std::strcmp(argv[1], "--modbus-slave") == 0) {
        SlaveMeasure measure;
        measure.baud = std::atoi(argv[2]);
        uint16_t address = kAddr;
        if (argc == 6) {
            address = static_cast<uint16_t>(std::strtol(argv[3], nullptr, 0));
            measure.warmupNs = static_cast<int64_t>(std::atof(argv[4]) * 1e9);
            measure.measureNs = static_cast<int64_t>(std::atof(argv[5]) * 1e9);
        }
        return runModbusSlave(std::atoi(argv[2]), address, measure);
    }
    if (argc == 5 && std::strcmp(argv[1], "--lean-master") == 0)
        return runLeanMaster(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFigures("drivesim", gFigures);
    printFigures("a libmodbus slave", gSlaveFigures);
    const auto cpuLine = [](const char* what, const OurRun& r) {
        std::printf("%-36s %8.1f requests/s %8.1f us CPU/request %6.2f %% of a core\n", what, r.perSecond,
                    r.cpuUsPerRequest, r.cpuPercent);
    };
    std::printf("\nThree drives at 115200 baud\n");
    if (gThreeDrives.count(115200)) cpuLine("fast send", gThreeDrives[115200]);
    cpuLine("normal polling (80 ms)", gNormalPolling);
    std::printf("targets: ours/limit >= 0.99 at 9600 and >= 0.95 at 115200; gap min >= silent interval;\n"
                "         fast send with three drives under 3 %% of a core\n");
    return 0;
}
