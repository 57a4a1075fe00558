// The fault log, factory-defaults and self-learning windows, opened from the tree, the menu, the
// fault banner and the monitoring panel's "more" menu, in Chinese and English.

#include "Bus.h"
#include "DeviceList.h"
#include "FactoryDefaultsDialog.h"
#include "FaultLogWindow.h"
#include "GridWidths.h"
#include "GuiFixture.h"
#include "MonitorPanel.h"
#include "OperationPanel.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "SelfLearningDialog.h"
#include "ShellWorld.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

struct Lang {
    bool english;
    const char* settings;
    const char* faultNode;
    const char* faultCaption;
    const char* readButton;
    const char* defaultsCaption;
    const char* restoreButton;
    const char* learningCaption;
    const char* pmMotor;
    const char* chooseFirst;
};

const Lang kLanguages[] = {
    {false, "", "故障记录", "故障查询", "读变频器故障", "恢复出厂设置选项", "恢复出厂值,不包括电机参数",
     "请确认自学习参数是否和电机一致", "永磁同步电机", "请先选择静态或动态自学习，再按运行键"},
    {true, "English=1\n", "Fault Log", "fault query", "Read inverter faults", "Restore factory settings",
     "Restore parameters, excluding motor parameters", "Please confirm parameters of motor",
     "PM Synchronous Motor", "Please select static or dynamic self-learning first"},
};

struct Queued {
    uint8_t func;
    uint16_t reg;
    uint16_t value; // quantity of a read, value of a write
    bool operator==(const Queued&) const = default;
};

std::vector<Queued> queued(const Bus& bus) {
    std::vector<Queued> out;
    for (const auto& rec : bus.queues.oneShot)
        out.push_back(
            {rec.function(), rec.address(), static_cast<uint16_t>((rec.bytes[4] << 8) | rec.bytes[5])});
    return out;
}

class MaintenanceWindowsTest : public GuiTest, public ::testing::WithParamInterface<Lang> {
protected:
    MainWindow& startWith(const Lang& lang) {
        writeSettings(QString::fromUtf8(lang.settings));
        writeDevices({{"A", 1}});
        MainWindow& w = start();
        bus().queues.oneShot.clear();
        return w;
    }
    QTreeWidgetItem* node(const QString& text) {
        QTreeWidgetItem* dev = window->tree()->topLevelItem(0);
        for (int i = 0; dev && i < dev->childCount(); ++i)
            if (dev->child(i)->text(0) == text) return dev->child(i);
        return nullptr;
    }
    // The drive answers the outstanding read of values.size() registers at reg.
    ReplyEvent reply(uint16_t reg, const std::vector<uint16_t>& values) {
        Device* dev = window->devices()->at(0);
        request = {dev->station(), 3, uint8_t(reg >> 8), uint8_t(reg), 0, uint8_t(values.size()), 0, 0};
        frame = {dev->station(), 3, uint8_t(2 * values.size())};
        for (uint16_t v : values) {
            frame.push_back(uint8_t(v >> 8));
            frame.push_back(uint8_t(v));
        }
        frame.push_back(0);
        frame.push_back(0);
        dev->decodeReply(reg, frame.data(), int(frame.size()));
        return ReplyEvent{dev, reg, request, frame};
    }
    void deliver(uint16_t reg, const std::vector<uint16_t>& values) {
        const ReplyEvent e = reply(reg, values);
        ASSERT_TRUE(window->scheduler()->onReplyForWindow);
        window->scheduler()->onReplyForWindow(e);
    }
    QAction* moreAction(const char* name) {
        MonitorPanel* panel = window->showPanelOf(window->devices()->at(0));
        bus().queues.oneShot.clear(); // the panel's one-time read
        return panel ? panel->findChild<QAction*>(QLatin1String(name)) : nullptr;
    }
    static void screenshot(QWidget* w, const char* name, const Lang& lang) {
        saveScreenshot(w, name, lang.english);
    }
    std::vector<uint8_t> request;
    std::vector<uint8_t> frame;
};

TEST_P(MaintenanceWindowsTest, FaultLogListsReadsAndToggles) {
    const Lang& lang = GetParam();
    MainWindow& w = startWith(lang);
    messageLog().clear();
    QTreeWidgetItem* item = node(QString::fromUtf8(lang.faultNode));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->data(0, Qt::UserRole).toBool());
    w.onTreeDoubleClick(item);
    auto* log = w.findChild<FaultLogWindow*>("faultF");
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isVisible());
    EXPECT_TRUE(log->isModal());
    EXPECT_EQ(log->windowTitle(), QString::fromUtf8(lang.faultCaption));
    auto* grid = log->findChild<QTableWidget*>("logGrid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columnCount(), 13);
    EXPECT_EQ(grid->rowCount(), 1); // an empty log shows one empty data row
    EXPECT_FALSE(grid->item(0, 0));
    auto* find = log->findChild<QPushButton*>("readFaultsButton");
    EXPECT_EQ(find->text(), QString::fromUtf8(lang.readButton));

    // A plain message stays when the history is read; codes (7, 5, 2) read three records.
    logMessage(QStringLiteral("CRC error"), QStringLiteral("CRCErr"), 0, 5);
    find->click();
    EXPECT_EQ(queued(bus()), (std::vector<Queued>{{3, 0xF90E, 11}}));
    EXPECT_TRUE(log->readingHistory());
    bus().queues.oneShot.clear();
    deliver(0xF90E, {2, 5, 7, 5000, 123, 5400, 0, 0, 3, 77, 456});
    EXPECT_EQ(queued(bus()), (std::vector<Queued>{{3, 0xF91B, 8}}));
    bus().queues.oneShot.clear();
    deliver(0xF91B, {4000, 10, 5300, 0, 0, 3, 60, 300});
    EXPECT_EQ(queued(bus()), (std::vector<Queued>{{3, 0xF925, 8}}));
    bus().queues.oneShot.clear();
    deliver(0xF925, {3000, 20, 5200, 0, 0, 3, 50, 200});
    EXPECT_TRUE(queued(bus()).empty());
    EXPECT_FALSE(log->readingHistory());
    EXPECT_FALSE(w.scheduler()->onReplyForWindow); // given back at the end of the chain
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(0, 2)->text(), "CRC error");
    EXPECT_EQ(grid->item(1, 1)->text(), "fault code=7");
    // The Chinese built-in text, whatever the interface language.
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("恒速过电压"));
    EXPECT_EQ(grid->item(1, 5)->text(), "50.00");
    EXPECT_EQ(grid->item(1, 11)->text(), "45.6");
    EXPECT_EQ(grid->item(3, 1)->text(), "fault code=2");
    screenshot(log, "fault_log", lang);

    // Double-clicking "display" twice brings back the first value.
    const QString first = grid->item(2, 4)->text();
    log->onCellDoubleClicked(2, 4);
    EXPECT_NE(grid->item(2, 4)->text(), first);
    EXPECT_EQ(messageLog().at(2)->inBanner, grid->item(2, 4)->text() == "True");
    log->onCellDoubleClicked(2, 4);
    EXPECT_EQ(grid->item(2, 4)->text(), first);

    // A column border dragged and released over the header marks the layout for shutdown, which
    // stores the window size and the column widths.
    EXPECT_EQ(log->size(), QSize(950, 360));
    EXPECT_FALSE(shellWorld().settings.faultLog.isChanged());
    grid->horizontalHeader()->resizeSection(2, 200);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->horizontalHeader()->viewport(), &release);
    EXPECT_TRUE(shellWorld().settings.faultLog.isChanged());

    // A drive that never answers the history read ends the chain once the read has failed for
    // good; a time-out of another request does not.
    find->click();
    ASSERT_TRUE(log->readingHistory());
    w.scheduler()->onTimeoutForWindow();
    EXPECT_TRUE(log->readingHistory()); // the read still waits in the queue
    bus().queues.oneShot.clear();
    w.scheduler()->onTimeoutForWindow();
    EXPECT_FALSE(log->readingHistory());
    EXPECT_FALSE(w.scheduler()->onReplyForWindow);

    log->findChild<QPushButton*>("clearAllButton")->click();
    EXPECT_EQ(messageLog().count(), 0);
    EXPECT_EQ(grid->rowCount(), 1);
    log->close();
    EXPECT_EQ(gridWidthsFromText(shellWorld().settings.faultLog->columnWidths, QList<int>(13, 1)).value(2),
              200);

    // The menu item and the fault banner open it too.
    w.findChild<QAction*>("N13")->trigger();
    EXPECT_TRUE(log->isVisible());
    log->close();
    QWidget* banner = w.findChild<QWidget*>("La_Fault");
    ASSERT_TRUE(banner);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), banner->mapToGlobal(QPointF(2, 2)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(banner, &dbl);
    EXPECT_TRUE(log->isVisible());
    log->close();

    // Without a device: a record shows no text of its own, and reading says so and sends nothing.
    Device* dev = w.devices()->at(0);
    const uint16_t record[9] = {0, 0, 0, 0, 0, 0, 1, 1, 7};
    dev->logFaultRecord(record);
    messageLog().at(0)->text.clear();
    log->openFor(nullptr);
    EXPECT_EQ(grid->item(0, 2)->text(), QString());
    messages.clear();
    bus().queues.oneShot.clear();
    find->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("DevClass is NULL")});
    EXPECT_TRUE(queued(bus()).empty());
    log->close();
}

TEST_P(MaintenanceWindowsTest, FactoryDefaultsChecksThePasswordAndSends) {
    const Lang& lang = GetParam();
    startWith(lang);
    QAction* item = moreAction("N2");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    auto* dlg = window->findChild<FactoryDefaultsDialog*>("defaultSetF");
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(lang.defaultsCaption));
    auto* pass = dlg->findChild<QLineEdit*>("passwordEdit");
    auto* restore = dlg->findChild<QPushButton*>("restoreButton");
    ASSERT_TRUE(pass && restore);
    EXPECT_EQ(restore->text(), QString::fromUtf8(lang.restoreButton));
    EXPECT_EQ(pass->text().size(), 1);
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    screenshot(dlg, "factory_defaults", lang);

    for (const char* bad : {"12a4", "70000", ""}) {
        messages.clear();
        pass->setText(QString::fromLatin1(bad));
        restore->click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("类型或录入密码有误")}) << bad;
        EXPECT_TRUE(queued(bus()).empty()) << bad;
        EXPECT_TRUE(dlg->isVisible());
    }

    // Polling paused: the window says so and stays open instead of claiming success.
    messages.clear();
    pass->setText("1234");
    window->scheduler()->setPollingEnabled(false);
    restore->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(dlg->isVisible());
    window->scheduler()->setPollingEnabled(true);

    // Asked once, naming the drive; the window closes when the drive has taken both writes.
    messages.clear();
    dialogs.questions.clear();
    bus().queues.oneShot.clear();
    restore->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].contains(window->devices()->at(0)->name))
        << dialogs.questions[0].toStdString();
    EXPECT_EQ(queued(bus()), (std::vector<Queued>{{6, 0x1F00, 1234}, {6, 0x1F01, 1}}));
    EXPECT_TRUE(dlg->isVisible());
    answerWrite(1, 6, 0x1F00);
    EXPECT_TRUE(dlg->isVisible());
    answerWrite(1, 6, 0x1F01);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // A wrong password: the drive refuses, the window says so once and stays open.
    item->trigger();
    bus().queues.oneShot.clear();
    restore->click();
    answerWrite(1, 6, 0x1F00, 3);
    answerWrite(1, 6, 0x1F01, 3);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(lang.english ? "illegal data value" : "非法数据值"))
        << messages[0].toStdString();
    EXPECT_TRUE(dlg->isVisible());
    // The password never lands in the message log, nor in the write journal.
    for (int i = 0; i < messageLog().count(); ++i)
        EXPECT_FALSE(messageLog().at(i)->text.contains("1234"));
    EXPECT_TRUE(dataFile("changes.csv").contains("(password)"));
    EXPECT_FALSE(dataFile("changes.csv").contains("1234"));
    dlg->close();

    bus().queues.oneShot.clear();
    item->trigger();
    dlg->findChild<QPushButton*>("clearRecordsButton")->click();
    EXPECT_EQ(queued(bus()), (std::vector<Queued>{{6, 0x1F00, 1234}, {6, 0x1F01, 2}}));
}

TEST_P(MaintenanceWindowsTest, SelfLearningShowsTheNameplateAndStartsTheDrive) {
    const Lang& lang = GetParam();
    MainWindow& w = startWith(lang);
    QAction* item = moreAction("N5");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    auto* dlg = w.findChild<SelfLearningDialog*>("testParametF");
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(lang.learningCaption));
    const uint16_t base = dlg->base();
    ASSERT_FALSE(queued(bus()).empty());
    EXPECT_EQ(queued(bus())[0].func, 3);
    EXPECT_EQ(queued(bus())[0].reg, base);

    deliver(base, {2, 55, 380, 123, 5000, 1460});
    EXPECT_EQ(dlg->findChild<QComboBox*>("motorTypeCombo")->currentText(), QString::fromUtf8(lang.pmMotor));
    EXPECT_FALSE(dlg->findChild<QLineEdit*>("powerEdit")->text().isEmpty());
    EXPECT_FALSE(dlg->findChild<QLineEdit*>("speedEdit")->text().isEmpty());
    auto* warn = dlg->findChild<QLabel*>("loadWarningLabel");
    EXPECT_TRUE(warn->font().bold());
    EXPECT_EQ(warn->font().pointSize(), 13);
    screenshot(dlg, "self_learning", lang);

    // Run before choosing a mode: told, nothing sent.
    messages.clear();
    bus().queues.oneShot.clear();
    dlg->findChild<QPushButton*>("runButton")->click();
    EXPECT_EQ(messages, QStringList{QString::fromUtf8(lang.chooseFirst)});
    EXPECT_TRUE(queued(bus()).empty());

    // Static (the question is answered Yes): base + 37 := 1.
    dlg->findChild<QPushButton*>("staticButton")->click();
    EXPECT_EQ(queued(bus()), (std::vector<Queued>{{6, uint16_t(base + 37), 1}}));
    EXPECT_EQ(dlg->mode(), SelfLearningMode::None); // shown as chosen once the drive took it
    answerWrite(1, 6, uint16_t(base + 37));
    EXPECT_EQ(dlg->mode(), SelfLearningMode::Static);
    EXPECT_TRUE(dlg->findChild<QPushButton*>("staticButton")->isChecked());

    // Run with the command source not set to the link: the reason is shown, not swallowed.
    w.devices()->at(0)->storeValue(0xF002, 0, 0);
    messages.clear();
    bus().queues.oneShot.clear();
    dlg->findChild<QPushButton*>("runButton")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("0.02 = 2")) << messages[0].toStdString();

    // A nameplate box opens the operation panel in return mode and takes the written text.
    dlg->onEditNameplate(0);
    auto* panel = w.findChild<OperationPanel*>("UpdateParamF");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->returnMode());
    EXPECT_EQ(panel->findChild<QLineEdit*>("Ed_Input")->text(), nameplateFunctionNumber(uint16_t(base + 1)));
    panel->close();
    // The panel gave the working-window events back to self-learning, which gives them back on close.
    EXPECT_TRUE(w.scheduler()->onReplyForWindow);
    dlg->close();
    EXPECT_FALSE(w.scheduler()->onReplyForWindow);
}

INSTANTIATE_TEST_SUITE_P(Languages, MaintenanceWindowsTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return info.param.english ? "English" : "Chinese"; });

} // namespace
