// The whole program against drivesim on a pseudo-terminal behind a fixed path, as a USB adapter
// appears to a user: the simulator killed (the port vanishes) and started again on the same
// path, and polling goes on without a click.
#include "GuiFixture.h"

#include "../integration/DrivesimProcess.h"
#include "DeviceList.h"
#include "LinkWorld.h"
#include "OfflineMarks.h"
#include "QtCommPort.h"

#include <QFile>
#include <QTest>

namespace {

class DrivesimRestartTest : public GuiTest {
protected:
    // Starts drivesim and points the fixed path at its pty.
    std::unique_ptr<DrivesimProcess> startSim(const QString& link) {
        auto sim = std::make_unique<DrivesimProcess>(QStringList{"--drive", "1:TB20"});
        EXPECT_TRUE(sim->ok()) << sim->errorText().toStdString();
        QFile::remove(link);
        EXPECT_TRUE(QFile::link(sim->path(), link));
        return sim;
    }
    static int good() { return linkWorld().counters.good; }
};

TEST_F(DrivesimRestartTest, PollingResumesWhenTheDriveComesBackOnTheSamePath) {
    const QString link = dir.path() + QStringLiteral("/ttyDrive");
    auto sim = startSim(link);
    ASSERT_TRUE(sim->ok());
    writeSettings(QString(), QStringLiteral("COM=%1\nBaudRate=9600\n").arg(link));
    writeDevices({{"A", 1}});
    MainWindowOptions o = options();
    o.startTimers = true;
    o.portFactory = [](const QString&) -> std::unique_ptr<CommPort> {
        return std::make_unique<QtCommPort>();
    };
    start(o);
    ASSERT_TRUE(window->port()->isOpen());
    ASSERT_TRUE(QTest::qWaitFor([] { return good() >= 3; }, 8000)) << good();

    sim.reset(); // killed: its pty goes with it
    QFile::remove(link);
    // The port watch looks every 2 s: the status bar follows within that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->port()->isOpen(); }, 8000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->portStatusText().contains("已关闭"); }, 5000))
        << window->portStatusText().toStdString();

    sim = startSim(link);
    const int before = good();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->port()->isOpen() && good() >= before + 3; }, 10000))
        << "open " << window->port()->isOpen() << ", good " << good() - before;
    EXPECT_TRUE(window->portStatusText().contains("已重新连接")) << window->portStatusText().toStdString();
    EXPECT_FALSE(deviceOffline(window->devices()->at(0), window->scheduler())); // fresh replies
}

} // namespace
