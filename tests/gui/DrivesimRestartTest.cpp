// The whole program against drivesim on a pseudo-terminal behind a fixed path, as a USB adapter
// appears to a user: the simulator killed (the port vanishes) and started again on the same
// path, and polling goes on without a click; a write the drive refuses is said; a switch to
// another bus forgets what the first one said.
#include "GuiFixture.h"

#include "../integration/DrivesimProcess.h"
#include "Bus.h"
#include "DeviceList.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "OfflineMarks.h"
#include "OperationPanel.h"
#include "QtCommPort.h"
#include "SerialMonitorPanel.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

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
    // The program with one drive (station 1), its timers running, on the real serial port at
    // path; sysExtra: [SYS] lines of the settings.
    void startOnPort(const QString& path, const QString& sysExtra) {
        writeSettings(sysExtra, QStringLiteral("COM=%1\nBaudRate=9600\n").arg(path));
        writeDevices({{"A", 1}});
        AppOptions o = options();
        o.startTimers = true;
        o.portFactory = [](const QString&) -> std::unique_ptr<CommPort> {
            return std::make_unique<QtCommPort>();
        };
        start(o);
    }
    int good() const { return bus().counters.good; }
};

TEST_F(DrivesimRestartTest, PollingResumesWhenTheDriveComesBackOnTheSamePath) {
    const QString link = dir.path() + QStringLiteral("/ttyDrive");
    auto sim = startSim(link);
    ASSERT_TRUE(sim->ok());
    startOnPort(link, QString());
    ASSERT_TRUE(window->port()->isOpen());
    ASSERT_TRUE(QTest::qWaitFor([this] { return good() >= 3; }, 8000)) << good();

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

// The operation panel against a drive on a pseudo-terminal: a value the drive refuses is said
// with the drive's reason and the panel stays open; a value it takes is said quietly.
TEST_F(DrivesimRestartTest, APanelWriteTheDriveRefusesIsSaid) {
    const QString link = dir.path() + QStringLiteral("/ttyDrive");
    auto sim = startSim(link);
    ASSERT_TRUE(sim->ok());
    startOnPort(link, QStringLiteral("English=1\n"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return good() >= 3; }, 8000)) << good();
    QTreeWidgetItem* top = window->tree()->topLevelItem(0);
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; top && i < top->childCount(); ++i)
        if (top->child(i)->text(0) == QStringLiteral("Operate Keyboard")) node = top->child(i);
    ASSERT_TRUE(node);
    window->onTreeDoubleClick(node);
    auto* panel = window->findChild<OperationPanel*>("UpdateParamF");
    ASSERT_TRUE(panel);
    auto* fn = panel->findChild<QLineEdit*>("Ed_Input");
    auto* val = panel->findChild<QLineEdit*>("Ed_Val");
    fn->setText("P0.03");
    panel->onFunctionEntered();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !val->text().isEmpty() && val->text() != "-.-"; }, 5000));
    struct Case {
        const char* value;
        bool refused;
    } cases[] = {{"12", true}, {"1", false}};
    for (const Case& c : cases) {
        messages.clear();
        val->setText(QString::fromLatin1(c.value));
        panel->findChild<QPushButton*>("Bt_Update")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->statusText().startsWith("writing"); }, 5000))
            << c.value << ": " << panel->statusText().toStdString();
        if (c.refused) {
            ASSERT_EQ(messages.size(), 1) << c.value;
            EXPECT_TRUE(messages[0].contains("refused")) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            EXPECT_TRUE(panel->statusText().startsWith("Written")) << panel->statusText().toStdString();
        }
        EXPECT_TRUE(panel->isVisible());
    }
}

// Values read on one bus are never taken for another's: after the user switches the port, the
// panel shows "-.-" until the new drive answers, and the run rule waits for that drive's own
// command source (the first drive took commands from the bus, the second does not).
TEST_F(DrivesimRestartTest, ASwitchToAnotherBusForgetsWhatTheFirstOneSaid) {
    DrivesimProcess fromBus({"--drive", "1:TB20", "--commissioned"});
    DrivesimProcess fromKeypad({"--drive", "1:TB20"});
    ASSERT_TRUE(fromBus.ok() && fromKeypad.ok());
    startOnPort(fromBus.path(), QStringLiteral("English=1\n"));
    bus().queueRequest(1, 3, 0xF002, 1, kCyclicControl); // the command source, polled
    Device* dev = window->devices()->at(0);
    MonitorPanel* panel = window->showPanelOf(dev);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dev->valueOf(0xF002) == 2; }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->frame()->cellText(1, 1) != "-.-"; }, 5000));

    auto* serial = window->findChild<SerialMonitorPanel*>();
    ASSERT_TRUE(serial);
    serial->onOpenClose(); // closed
    serial->findChild<QComboBox*>("CB_Port")->setEditText(fromKeypad.path());
    serial->onOpenClose(); // the other bus
    ASSERT_TRUE(window->port()->isOpen());
    EXPECT_EQ(dev->valueOf(0xF002), kNoValue);
    EXPECT_EQ(panel->frame()->cellText(1, 1), "-.-");
    messages.clear();
    panel->frame()->onRunForward(); // nothing read from this drive yet: no run
    EXPECT_TRUE(messages.value(0).contains("has not been read")) << messages.join('|').toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return dev->valueOf(0xF002) != kNoValue; }, 8000));
    EXPECT_NE(dev->valueOf(0xF002), 2);
    messages.clear();
    panel->frame()->onRunForward();
    EXPECT_EQ(messages.value(0), "Please set P0.02 = 2");
}

} // namespace
