#include "GuiFixture.h"

#include "Bus.h"
#include "DeviceList.h"
#include "DeviceTree.h"
#include "FaultBanner.h"
#include "Language.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "OperationPanel.h"
#include "PortSwitch.h"
#include "SelectedDevice.h"
#include "ShellWorld.h"
#include "SimCommPort.h"
#include "SimDrive.h"
#include "SimEngine.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

QStringList childTexts(QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

TEST_F(GuiTest, TreeFollowsSwitchesAndExpansionBits) {
    writeSettings(QStringLiteral("inParam=0\nkeyBoard=0\noscill=0\nfault=0\n"));
    writeDevices({{"A", 1}, {"B", 2}, {"C", 3, 0x01}});
    MainWindow& w = start();
    QTreeWidget* tree = w.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        EXPECT_EQ(childTexts(node), QStringList({"实时监控", "参数列表"}));
        EXPECT_EQ(node->isExpanded(), i == 2) << i;
    }
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "C_3");
    ASSERT_TRUE(selectedDevice());
    EXPECT_EQ(selectedDevice()->station(), 3); // building the tree leaves the last device selected
}

TEST_F(GuiTest, AllSwitchesInEnglishGiveSixNodesWithLaterWindowsDisabled) {
    writeSettings(QStringLiteral("English=1\n"));
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    QTreeWidgetItem* node = w.tree()->topLevelItem(0);
    ASSERT_TRUE(node);
    EXPECT_EQ(childTexts(node), QStringList({"Real-time Monitoring", "Parameter List", "upload Parameters",
                                             "Operate Keyboard", "Oscilloscope", "Fault Log"}));
    // Every node has its window.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(node->child(i)->data(0, Qt::UserRole).toBool()) << i;
    EXPECT_EQ(w.findChild<QAction*>("N8")->text(), "Monitor Serial Port");
    EXPECT_EQ(w.findChild<QAction*>("N14")->text(), "Left Menu Bar");
    EXPECT_EQ(w.statusText(StatusSlot::SentCaption), "serial send");
    for (const char* item : {"N2", "N3", "N5", "N13", "N17", "N10", "N11"})
        EXPECT_TRUE(w.findChild<QAction*>(item)->isEnabled()) << item;
}

// A narrow stored tree width must not cut the English node captions: the tree grows when a
// node with longer children is expanded.
TEST_F(GuiTest, TreeGrowsToShowExpandedNodesWhole) {
    writeSettings(QStringLiteral("English=1\nTreeWidth=60\n"));
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    QTreeWidget* tree = w.tree();
    QTreeWidgetItem* node = tree->topLevelItem(0);
    ASSERT_TRUE(node);
    node->setExpanded(true);
    const int textWidth = tree->fontMetrics().horizontalAdvance(QStringLiteral("Real-time Monitoring"));
    EXPECT_GE(tree->viewport()->width(), textWidth + 2 * tree->indentation());
}

TEST_F(GuiTest, HiddenTreeIsBuiltWhenShown) {
    writeSettings(QStringLiteral("ShowTree=0\n"));
    writeDevices({{"A", 1}, {"B", 2}});
    MainWindow& w = start();
    EXPECT_EQ(w.tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(selectedDevice());
    w.findChild<QAction*>("N14")->trigger();
    EXPECT_EQ(w.tree()->topLevelItemCount(), 2);
    ASSERT_TRUE(selectedDevice());
    EXPECT_EQ(selectedDevice()->station(), 2);
    EXPECT_TRUE(shellWorld().settings.mainWindow.isChanged());
}

TEST_F(GuiTest, NodeTextSelectsItsStation) {
    writeSettings();
    writeDevices({{"Pump_2", 7}, {"Fan", 9}});
    MainWindow& w = start();
    QTreeWidgetItem* pump = w.tree()->topLevelItem(0);
    EXPECT_EQ(pump->text(0), "Pump_2_7");
    for (QTreeWidgetItem* item : {pump, pump->child(0), pump->child(1)}) {
        w.tree()->setCurrentItem(w.tree()->topLevelItem(1));
        w.tree()->setCurrentItem(item);
        ASSERT_TRUE(selectedDevice()) << item->text(0).toStdString();
        EXPECT_EQ(selectedDevice()->station(), 7);
    }
    // A node naming no known station leaves nothing selected.
    pump->setText(0, "Pump_x");
    w.tree()->setCurrentItem(w.tree()->topLevelItem(1));
    w.tree()->setCurrentItem(pump);
    EXPECT_FALSE(selectedDevice());
}

TEST_F(GuiTest, MonitorNodeTwiceShowsOnePanel) {
    writeSettings();
    writeDevices({{"A", 1}, {"B", 2}});
    MainWindow& w = start();
    QTreeWidgetItem* b = w.tree()->topLevelItem(1);
    w.tree()->setCurrentItem(b->child(0));
    w.onTreeDoubleClick(b->child(0));
    w.onTreeDoubleClick(b->child(0));
    ASSERT_EQ(w.panels().size(), 1);
    MonitorPanel* p = w.panels().first();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->stationKey(), "2");
    EXPECT_EQ(p->Text(), "B  Addr=2");
    EXPECT_EQ(w.findPanel("2"), p);
    EXPECT_EQ(w.findPanel("1"), nullptr);
    EXPECT_TRUE(w.devices()->at(1)->imageByte(1) & 0x02); // panel-open bit

    // Closing hides the panel and clears the bit; showing it again reuses it.
    p->closePanel();
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(w.devices()->at(1)->imageByte(1) & 0x02);
    w.onTreeDoubleClick(b->child(0));
    EXPECT_EQ(w.panels().size(), 1);
    EXPECT_TRUE(p->isVisible());

    // The import node opens the batch write window, once, for the selected device.
    QTreeWidgetItem* import = nullptr;
    for (int i = 0; i < b->childCount(); ++i)
        if (b->child(i)->text(0) == QStringLiteral("导入参数")) import = b->child(i);
    ASSERT_TRUE(import);
    EXPECT_TRUE(import->data(0, Qt::UserRole).toBool());
    w.onTreeDoubleClick(import);
    auto* batch = w.findChild<QWidget*>(QStringLiteral("DebugF"));
    ASSERT_TRUE(batch);
    EXPECT_TRUE(batch->isVisible());
    batch->close();
    w.onTreeDoubleClick(import);
    EXPECT_EQ(w.findChildren<QWidget*>(QStringLiteral("DebugF")).size(), 1);
    EXPECT_EQ(w.panels().size(), 1);
}

TEST_F(GuiTest, RememberedPanelsReopenAtStart) {
    writeSettings();
    writeDevices({{"A", 1, 0x02}, {"B", 2}, {"C", 3, 0x02}});
    MainWindow& w = start();
    ASSERT_EQ(w.panels().size(), 2);
    EXPECT_EQ(w.panels()[0]->stationKey(), "1");
    EXPECT_EQ(w.panels()[1]->stationKey(), "3");
    EXPECT_EQ(w.panels()[0]->pos(), QPoint(0, 0));
    // Queued one-time reads: 12 registers from 0xF002 for both TB20 drives.
    int reads = 0;
    for (const auto& rec : bus().queues.oneShot)
        if (rec.function() == 3 && rec.address() == 0xF002) ++reads;
    EXPECT_EQ(reads, 2);
}

TEST_F(GuiTest, BannerAlternatesAndHides) {
    writeSettings();
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    QWidget* banner = w.findChild<QWidget*>("Panel3");
    auto* label = w.findChild<QLabel*>("La_Fault");
    ASSERT_TRUE(banner && label);
    resetMessageLog();
    application->onSecondTick();
    EXPECT_FALSE(banner->isVisible());
    logMessage("first", "a", 0, 3);
    logMessage("second", "b", 0, 3);
    QStringList shown;
    for (int i = 0; i < 12 && (i == 0 || banner->isVisible()); ++i) {
        application->onSecondTick();
        if (banner->isVisible()) shown << label->text();
    }
    EXPECT_FALSE(banner->isVisible());
    ASSERT_GE(shown.size(), 4);
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_NE(shown[i], shown[i - 1]) << i;
    EXPECT_TRUE(shown.contains("first") && shown.contains("second"));
}

TEST_F(GuiTest, CountersAndIdleClosingInStatusBar) {
    writeSettings();
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    auto& c = bus().counters;
    c.sent = 12;
    c.good = 10;
    c.timeouts = 2;
    application->onSecondTick();
    EXPECT_EQ(w.statusText(StatusSlot::SentCount), "12");
    EXPECT_EQ(w.statusText(StatusSlot::ReceivedCount), "10");
    EXPECT_EQ(w.statusText(StatusSlot::TimeoutCount), "2");
    EXPECT_EQ(w.statusText(StatusSlot::SentCaption), "串口发送");
    // The settings file opened at start closes after at most 21 idle ticks.
    for (int i = 0; i < 21 && shellWorld().file.isOpen(); ++i)
        application->onSecondTick();
    EXPECT_FALSE(shellWorld().file.isOpen());
    EXPECT_TRUE(w.statusText(StatusSlot::Notice).startsWith("SysSet file Close "));
}

TEST_F(GuiTest, SimulatedBusFillsThePanel) {
    writeSettings();
    writeDevices({{"Drive", 1, 0x02}});
    MainWindow& w = start(true);
    ASSERT_EQ(w.panels().size(), 1);
    MonitorFrame* fr = w.panels().first()->frame();
    // The first monitored value and the state come from the simulated drive's replies.
    // Until the drive's state is read the panel says off-line ("断线").
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fr->cellText(1, 1) != "-.-" && fr->stateBarText(1) != "断线"; }, 10000));
    EXPECT_FALSE(fr->cellText(1, 0).isEmpty());
    EXPECT_EQ(fr->stateBarText(1), "停机");
    EXPECT_GT(bus().counters.good, 0);

    // Running the drive from its panel makes the running frequency ramp up.
    Device* dev = fr->device();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dev->valueOf(0xF002) == 2 && dev->valueOf(0xF004) != 17779; }, 10000));
    fr->findChild<QLineEdit*>("Ed_Hz")->setText("30");
    fr->findChild<QPushButton*>("But_Hz")->click();
    fr->findChild<QPushButton*>("Button1")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fr->cellText(1, 1).toDouble() > 1.0; }, 15000))
        << fr->cellText(1, 1).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fr->stateBarText(1) == "运行"; }, 5000))
        << fr->stateBarText(1).toStdString();
}

// The device model decodes every status reply whatever is open: with no panel shown, a drive that
// starts running is shown running in the tree and its stop-only parameters are refused; a fault is
// said in the banner and the tree, and the panel opened afterwards shows it at once.
TEST_F(GuiTest, DriveStatusFollowsTheDriveWithEveryPanelClosed) {
    // The shipped settings: the tree shown, the simulated bus, the fault register polled.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DD_TEST_LST "/SysSet.dll"), lst(QStringLiteral("SysSet.dll"))));
    QFile::setPermissions(lst(QStringLiteral("SysSet.dll")), QFile::ReadOwner | QFile::WriteOwner);
    writeDevices({{"Drive", 1}}); // no panel stored as open
    MainWindow& w = start(true);
    ASSERT_TRUE(w.panels().isEmpty());
    Device* dev = w.devices()->byStation(1);
    auto* sim = dynamic_cast<SimCommPort*>(application->portSwitch()->backend());
    ASSERT_TRUE(sim && dev);
    SimDrive* drive = sim->engine().drive(1);
    ASSERT_TRUE(drive);
    QTreeWidgetItem* node = w.tree()->topLevelItem(0);
    ASSERT_TRUE(node);
    const auto look = [&] { return DriveLook(node->data(0, DeviceTree::kLookRole).toInt()); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return look() == DriveLook::Stopped; }, 10000)) << int(look());

    // Started by someone else (a PLC, the keypad): the bus says so, and nothing here is open.
    drive->commissionForCommunication();
    drive->setAcceleration(200);
    ASSERT_EQ(drive->writeSingle(drive->setpointRegister(), 5000), 0);
    ASSERT_EQ(drive->writeSingle(0x2000, 1), 0); // the default family's run forward
    ASSERT_TRUE(QTest::qWaitFor([&] { return look() == DriveLook::Running; }, 10000)) << int(look());
    EXPECT_GT(dev->runningValue, 0);
    EXPECT_FALSE(dev->writeBlockedReason(QStringLiteral("停止写")).isEmpty());

    // The operation panel refuses to write a stop-only parameter (P0.01) of the running drive.
    QTreeWidgetItem* keyboard = nullptr;
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == QStringLiteral("操作键盘")) keyboard = node->child(i);
    ASSERT_TRUE(keyboard);
    w.onTreeDoubleClick(keyboard);
    auto* panel = w.findChild<OperationPanel*>("UpdateParamF");
    ASSERT_TRUE(panel);
    auto* fn = panel->findChild<QLineEdit*>("Ed_Input");
    fn->setText("P0.01");
    QTest::keyClick(fn, Qt::Key_Return);
    EXPECT_EQ(panel->findChild<QLabel*>("Lab_Read")->text(), QStringLiteral("★"));
    EXPECT_TRUE(panel->findChild<QLineEdit*>("Ed_Val")->isReadOnly());
    bus().queues.oneShot.clear();
    messages.clear();
    panel->findChild<QLineEdit*>("Ed_Val")->setText("1");
    panel->findChild<QPushButton*>("Bt_Update")->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("设备停止时才可以修改")});
    for (const auto& rec : bus().queues.oneShot)
        EXPECT_NE(rec.function(), 6) << "a write went out";
    panel->close();

    // A trip is said in the banner and the tree, with no panel open.
    drive->raiseFault(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return look() == DriveLook::Fault; }, 10000)) << int(look());
    auto* banner = w.findChild<FaultBanner*>();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner->text().startsWith(QStringLiteral("Drive_1: ")); }, 3000))
        << banner->text().toStdString();
    EXPECT_TRUE(w.panels().isEmpty());
    MonitorPanel* shown = w.showPanelOf(dev);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->frame()->stateBarText(1), QStringLiteral("故障"));
    EXPECT_FALSE(shown->frame()->stateBarText(3).isEmpty());
}

// Qt's own dialogs speak the program's language: their buttons come from Qt's translations.
TEST(Language, QtDialogButtonsFollowTheLanguage) {
    const struct {
        bool english;
        const char* ok;
        const char* cancel;
    } cases[] = {{false, "确定", "取消"}, {true, "OK", "Cancel"}};
    for (const auto& c : cases) {
        applyLanguage(c.english);
        QMessageBox box(QMessageBox::Question, QStringLiteral("DriveDesk"), QStringLiteral("?"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8(c.ok)) << c.english;
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8(c.cancel)) << c.english;
    }
}

} // namespace
