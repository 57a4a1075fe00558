// The main window on a simulated bus of eight polled drives: CPU load while idling, and the cost
// of refreshing a visible monitoring panel (and the desktop labels) for one reply.

#include "Bus.h"
#include "DesktopLabelsFile.h"
#include "DeviceList.h"
#include "Frames.h"
#include "MainWindow.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "ParamDb.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "SelectedDevice.h"
#include "ShellWorld.h"
#include "SimCommPort.h"
#include "SimParams.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kDrives = 8;
const char* const kTypes[3] = {"TB20", "KR31E", "AC60E"};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A program folder with the shipped data and eight enabled drives, two of them with open panels.
struct Bench8 {
    QTemporaryDir dir;
    std::unique_ptr<DriveDeskApp> application; // outlives its main window
    std::unique_ptr<MainWindow> window;

    Bench8() {
        QDir(dir.path()).mkpath("Lst");
        for (const char* f : {"InverterD.jpg", "SysSet.dll"})
            QFile::copy(QStringLiteral(DD_BENCH_LST "/") + f, dir.path() + "/Lst/" + f);
        QString json = "{\"Devs\":[";
        for (int i = 0; i < kDrives; ++i) {
            uint8_t data[60]{};
            data[0] = static_cast<uint8_t>(i + 1);
            data[1] = i < 2 ? 0x03 : 0x00; // first two: expanded, panel open
            data[4] = 0x9F;
            data[5] = static_cast<uint8_t>(i % 3);
            data[28] = 0x88;
            data[29] = 0x13;
            json += QStringLiteral("%1{\"Name\":\"Drive%2\",\"Data\":\"%3\"}")
                        .arg(i ? "," : "")
                        .arg(i + 1)
                        .arg(toHex(data, 60));
        }
        json += "]}\n";
        QFile f(dir.path() + "/Lst/dJSON.dll");
        f.open(QIODevice::WriteOnly);
        f.write(json.toUtf8());
        f.close();

        // Desktop labels: two live values per drive and a title.
        std::vector<DesktopLabel> labels;
        labels.push_back(DesktopLabel{QStringLiteral("Pump room"), kStaticLabelTag, 10, 700, 255, 14, true});
        for (int i = 0; i < kDrives; ++i)
            for (int k = 0; k < 2; ++k)
                labels.push_back(
                    DesktopLabel{k ? QStringLiteral("V bus voltage") : QStringLiteral("Hz output"),
                                 static_cast<uint32_t>(((i + 1) << 24) | ((1 + k) << 16) | (0x7000 + k)),
                                 700 + 90 * k, 480 + 24 * i, 0, 10, false});
        QFile lf(dir.path() + "/Lst/DisplayLab.dll");
        lf.open(QIODevice::WriteOnly);
        lf.write(serializeLabels(labels));
        lf.close();

        resetMessageLog();
        resetShellWorld();
        resetParamDb();
        resetPreferences();
        resetSelectedDevice();
        AppOptions o;
        o.programDir = dir.path();
        o.portOverride = "SIM";
        const QString db = dir.path() + "/Lst/InverterD.jpg";
        o.portFactory = [db](const QString&) -> std::unique_ptr<CommPort> {
            auto engine = std::make_unique<SimEngine>();
            for (int i = 0; i < kDrives; ++i) {
                const QString type = QString::fromLatin1(kTypes[i % 3]);
                engine->addDrive(static_cast<uint8_t>(i + 1), type, loadSimParams(db, type))
                    .commissionForCommunication();
            }
            return std::make_unique<SimCommPort>(std::move(engine));
        };
        application = std::make_unique<DriveDeskApp>(o);
        window = std::make_unique<MainWindow>(*application);
        window->resize(1100, 800);
        window->show();
    }
    ~Bench8() {
        window->close();
        window.reset();
        application.reset();
        resetParamDb();
    }
};

// Runs the event loop as the program does: sleeping until the next timer or reply.
void runEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of the whole process while the program polls eight drives with two panels open.
void BM_IdleCpuEightDrives(benchmark::State& state) {
    Bench8 b;
    runEvents(1500); // start-up, first replies, panels filled
    for (auto _ : state) {
        const uint16_t sentBefore = b.application->bus().counters.sent;
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runEvents(static_cast<int>(state.range(0)));
        const double cpu = cpuSeconds() - cpu0;
        const double secs = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(secs);
        state.counters["cpu_percent"] = 100.0 * cpu / secs;
        state.counters["frames_per_s"] =
            static_cast<uint16_t>(b.application->bus().counters.sent - sentBefore) / secs;
        state.counters["good_replies"] = b.application->bus().counters.good;
    }
}
BENCHMARK(BM_IdleCpuEightDrives)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// One reply's refresh: the main window's receive handler for a station with a visible panel.
void BM_RefreshPanelForOneReply(benchmark::State& state) {
    Bench8 b;
    runEvents(1500);
    Device* dev = b.window->devices()->at(0);
    MonitorPanel* panel = b.window->findPanel("1");
    if (!panel || !panel->isVisible()) {
        state.SkipWithError("panel of station 1 not open");
        return;
    }
    b.window->scheduler()->setPollingEnabled(false); // measure the refresh alone
    const std::array<uint8_t, 29> frame{};
    const ReplyEvent reply{dev, 0x7000, {}, frame};
    uint16_t v = 0;
    for (auto _ : state) {
        // A new value each time, so the cells really change text.
        for (int k = 0; k < 12; ++k)
            dev->storeValue(static_cast<uint16_t>(0x7000 + k), static_cast<uint16_t>(v + k), 0);
        ++v;
        b.window->onReply(reply);
        if (state.range(0)) // 1: include painting what changed (the cells and labels)
            QCoreApplication::processEvents();
    }
    state.SetLabel(state.range(0) ? "refresh+paint" : "refresh");
}
BENCHMARK(BM_RefreshPanelForOneReply)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform warns about every menu; nothing to see here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (!msg.contains("propagateSizeHints"))
            fprintf(stderr, "%s%s\n", type == QtWarningMsg ? "warning: " : "", qPrintable(msg));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
