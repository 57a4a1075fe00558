// Honest screens on the monitoring panel and desktop: a silent station looks off-line, the frequency
// box keeps what the user types, refused commands and out-of-range frequencies are said, and
// panels are placed where they cover no other panel, inside the desktop.
#include "GuiFixture.h"

#include "Bus.h"
#include "DesktopItems.h"
#include "DeviceList.h"
#include "Liveness.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "OfflineMarks.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "ReplyFrames.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <array>

namespace {

class HonestTest : public GuiTest {
protected:
    void writeHzLabel(int station) {
        QFile f(lst("DisplayLab.dll"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral("{\"Devs\":[{\"name1\":\"Hz output frequency\",\"Addr\":\"4097\",\"dot\":\"2\","
                           "\"AddNo\":\"%1\",\"Left\":\"30\",\"Top\":\"400\",\"Color\":\"0\",\"Size\":\"12\","
                           "\"Styl\":\"0\"}]}")
                .arg(station)
                .toUtf8());
    }
    MonitorPanel* openPanel(int i) { return window->showPanelOf(window->devices()->at(i)); }
    QWidget* desktop() const { return window->findChild<QWidget*>("DetailPan"); }
    QTreeWidget* tree() const { return window->findChild<QTreeWidget*>("Tree1"); }
    void tick() {
        markSilentStations(window->devices(), window->scheduler(), desktop(), window->desktopItems(), tree());
    }
    QTreeWidgetItem* nodeOf(int station) const {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            if (tree()->topLevelItem(i)->text(0).endsWith("_" + QString::number(station)))
                return tree()->topLevelItem(i);
        return nullptr;
    }
    // A reply of the station, not shown yet.
    void replyUnshown(Device* dev, uint16_t addr) {
        dev->lastReplyTick = bus().counters.secondsTick;
        const std::array<uint8_t, 9> frame{};
        window->onReply(ReplyEvent{dev, addr, {}, frame});
    }
    // A reply of the station and the frame that shows it.
    void reply(Device* dev, uint16_t addr) {
        replyUnshown(dev, addr);
        waitForFrame();
    }
};

void checkOfflineLook(MonitorFrame* fr, QLabel* label, const char* stateText) {
    EXPECT_TRUE(fr->isOffline());
    EXPECT_EQ(fr->stateBarText(1), QString::fromUtf8(stateText));
    for (int row = 1; row <= 6; ++row)
        for (int col : {1, 3})
            EXPECT_EQ(fr->cellText(row, col), "-.-") << row << "," << col;
    EXPECT_EQ(label->text(), "-.- Hz");
    EXPECT_TRUE(DesktopItems::isLabelOffline(label));
}

TEST_F(HonestTest, SilentStationIsMarkedOfflineAndAReplyBringsItBack) {
    writeSettings();
    writeDevices({{"A", 1}});
    writeHzLabel(1);
    start();
    Device* dev = window->devices()->at(0);
    MonitorFrame* fr = openPanel(0)->frame();
    QLabel* label = window->desktopItems()->dynamicLabels().at(0);
    const int timeout = stationTimeoutSeconds(bus(), 1, window->scheduler());
    EXPECT_GE(timeout, kMinOfflineSeconds);

    // A reply at tick 100 with values.
    bus().counters.secondsTick = 100;
    dev->storeValue(0x1001, 5000, 100);
    reply(dev, 0x1001);
    EXPECT_EQ(label->text(), "50.00 Hz");
    tick();
    EXPECT_FALSE(fr->isOffline());

    // Silent for the whole time-out: still live; one second more: off-line everywhere.
    bus().counters.secondsTick = static_cast<uint16_t>(100 + timeout);
    tick();
    EXPECT_FALSE(fr->isOffline());
    EXPECT_FALSE(DesktopItems::isLabelOffline(label));
    bus().counters.secondsTick = static_cast<uint16_t>(101 + timeout);
    tick();
    checkOfflineLook(fr, label, "离线");
    QTreeWidgetItem* node = nodeOf(1);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->font(0).italic());
    EXPECT_FALSE(node->toolTip(0).isEmpty());

    // The next reply brings values and state back at once, the tree at the next second.
    reply(dev, 0x1001);
    EXPECT_FALSE(fr->isOffline());
    EXPECT_NE(fr->stateBarText(1), "离线");
    EXPECT_EQ(label->text(), "50.00 Hz");
    EXPECT_FALSE(DesktopItems::isLabelOffline(label));
    tick();
    EXPECT_FALSE(nodeOf(1)->font(0).italic());
}

TEST_F(HonestTest, RepliesWithinAFrameShowTheNewestValueAndNeverUndoTheOfflineMark) {
    writeSettings();
    writeDevices({{"A", 1}, {"B", 2}});
    writeHzLabel(1);
    start();
    Device* a = window->devices()->at(0);
    Device* b = window->devices()->at(1);
    MonitorFrame* fr = openPanel(0)->frame();
    QLabel* label = window->desktopItems()->dynamicLabels().at(0);
    const int timeout = stationTimeoutSeconds(bus(), 1, window->scheduler());
    EXPECT_LE(ReplyFrames::kFrameMs, 16); // within one frame of a 60 Hz screen

    // Several replies of two stations in one frame: the frame shows the newest value.
    bus().counters.secondsTick = 100;
    for (const int raw : {4000, 4500, 5000}) {
        a->storeValue(0x1001, static_cast<uint16_t>(raw), 100);
        replyUnshown(a, 0x1001);
        replyUnshown(b, 0x1001);
    }
    EXPECT_TRUE(window->repliesPending());
    waitForFrame();
    EXPECT_EQ(label->text(), "50.00 Hz");
    EXPECT_FALSE(fr->isOffline());

    // A station gone silent while a reply waited for its frame: the one-second check shows the
    // reply first and then marks the station; no later frame takes the mark back.
    a->storeValue(0x1001, 6000, 100);
    replyUnshown(a, 0x1001);
    bus().counters.secondsTick = static_cast<uint16_t>(101 + timeout);
    application->onSecondTick();
    EXPECT_FALSE(window->repliesPending());
    checkOfflineLook(fr, label, "离线");
    waitForFrame();
    QCoreApplication::processEvents();
    checkOfflineLook(fr, label, "离线");

    // A drive removed while its reply waited: the reply is never shown after the removal.
    bus().counters.secondsTick = 200;
    a->storeValue(0x1001, 7000, 200);
    reply(a, 0x1001);
    EXPECT_EQ(label->text(), "70.00 Hz");
    replyUnshown(a, 0x1001);
    EXPECT_TRUE(window->devices()->removeStation(1));
    EXPECT_FALSE(window->repliesPending());
    EXPECT_EQ(label->text(), "-.- Hz");
    EXPECT_TRUE(DesktopItems::isLabelOffline(label));
}

TEST_F(HonestTest, AStationThatNeverAnsweredGoesOfflineInEnglish) {
    writeSettings(QStringLiteral("English=1\n"));
    writeDevices({{"A", 1}, {"Silent", 9}});
    writeHzLabel(9);
    start();
    MonitorFrame* fr = openPanel(1)->frame();
    QLabel* label = window->desktopItems()->dynamicLabels().at(0);
    EXPECT_EQ(label->text(), "-.- Hz"); // not read yet
    bus().counters.secondsTick = 1;
    tick();
    EXPECT_FALSE(fr->isOffline());
    bus().counters.secondsTick =
        static_cast<uint16_t>(stationTimeoutSeconds(bus(), 9, window->scheduler()) + 1);
    tick();
    checkOfflineLook(fr, label, "off-line");
}

TEST_F(HonestTest, APollNeverOverwritesTheFrequencyBeingTyped) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    MonitorFrame* fr = openPanel(0)->frame();
    Device* dev = fr->device();
    dev->storeValue(0xF004, 0, 0);
    dev->storeValue(0x7001, 2500, 0);
    auto* ed = fr->findChild<QLineEdit*>("Ed_Hz");
    ed->clear();
    fr->refreshGrid(0x7001);
    const QString shown = ed->text();
    EXPECT_FALSE(shown.isEmpty());

    // The user empties the box: the next poll leaves it empty; the typing is kept as typed.
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    EXPECT_TRUE(ed->text().isEmpty());
    fr->refreshGrid(0x7001);
    EXPECT_TRUE(ed->text().isEmpty());
    QTest::keyClicks(ed, "30");
    fr->refreshGrid(0x7001);
    EXPECT_EQ(ed->text(), "30");
    bus().queues.oneShot.clear();
    QTest::keyClick(ed, Qt::Key_Return);
    ASSERT_EQ(bus().queues.oneShot.size(), 1u);
    const auto& rec = bus().queues.oneShot[0];
    EXPECT_EQ((rec.bytes[4] << 8) | rec.bytes[5], 3000);
    EXPECT_EQ(ed->text(), "30.00");

    // A focused empty box is not filled either.
    window->activateWindow();
    if (QTest::qWaitForWindowActive(window.get())) {
        ed->clear();
        ed->setFocus();
        if (ed->hasFocus()) {
            fr->refreshGrid(0x7001);
            EXPECT_TRUE(ed->text().isEmpty());
        }
    }
}

// The box and the slider show the drive's set-point, not a guess, and follow it whenever the
// user is not editing; a run command the drive does not follow is said.
TEST_F(HonestTest, FrequencyBoxFollowsTheDriveAndARunItIgnoresIsSaid) {
    writeSettings(QStringLiteral("English=1\n"));
    writeDevices({{"A", 1}});
    start();
    MonitorFrame* fr = openPanel(0)->frame();
    Device* dev = fr->device();
    auto* ed = fr->findChild<QLineEdit*>("Ed_Hz");
    dev->storeValue(0xF004, 0, 0);
    dev->storeValue(0x7001, 0, 0);
    fr->refreshGrid(0x7001);
    EXPECT_EQ(ed->text(), "0.00");
    dev->storeValue(0x7001, 3000, 0);
    fr->refreshGrid(0x7001);
    EXPECT_EQ(ed->text(), "30.00");
    EXPECT_EQ(fr->findChild<QSlider*>("TrackBar1")->value(), 60);

    dev->storeValue(0xF002, 2, 0);
    dev->runningValue = 0;
    messages.clear();
    bus().queues.oneShot.clear();
    fr->findChild<QPushButton*>("Button1")->click();
    ASSERT_EQ(bus().queues.oneShot.size(), 1u);
    EXPECT_EQ(fr->runStateProblem(), "The drive did not start within 3 s");
    dev->storeValue(0xF002, 1, 0); // the command source read since: the keypad
    EXPECT_EQ(fr->runStateProblem(),
              "The drive did not start: its command source is not the bus (P0.02 = 1)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, MonitorFrame::kRunCheckMs + 2000));
    EXPECT_TRUE(messages.value(0).contains("P0.02 = 1")) << messages.value(0).toStdString();
    dev->runningValue = 1;
    EXPECT_TRUE(fr->runStateProblem().isEmpty());
}

TEST_F(HonestTest, AnOutOfRangeFrequencyNamesTheLimitAndPutsTheBoxBack) {
    writeSettings(QStringLiteral("English=1\n"));
    writeDevices({{"A", 1}});
    start();
    MonitorFrame* fr = openPanel(0)->frame();
    fr->device()->storeValue(0xF004, 0, 0);
    auto* ed = fr->findChild<QLineEdit*>("Ed_Hz");
    auto* set = fr->findChild<QPushButton*>("But_Hz");
    auto* track = fr->findChild<QSlider*>("TrackBar1");
    ed->setText("20");
    set->click();
    EXPECT_EQ(ed->text(), "20.00");
    for (const char* entry : {"80", "-5"}) {
        SCOPED_TRACE(entry);
        messages.clear();
        bus().queues.oneShot.clear();
        ed->setText(QString::fromLatin1(entry));
        set->click();
        EXPECT_TRUE(bus().queues.oneShot.empty());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("50.00 Hz")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("Nothing was sent"));
        EXPECT_EQ(ed->text(), "20.00");
        EXPECT_EQ(track->value(), 40);
    }
}

TEST_F(HonestTest, RefusedCommandsAreSaidInTheCurrentLanguage) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    MonitorFrame* fr = openPanel(0)->frame();
    Device* dev = fr->device();
    dev->storeValue(0xF002, 2, 0);
    dev->storeValue(0xF004, 0, 0);
    bus().queues.oneShot.clear();
    for (int i = 0; i < kMaxOneShot; ++i)
        bus().queueRequest(7, 3, static_cast<uint16_t>(i), 1, 0);
    messages.clear();
    fr->findChild<QPushButton*>("Button1")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("命令未发送")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("队列已满"));

    // A frequency that could not be queued is said, and sent once the link takes it.
    messages.clear();
    auto* ed = fr->findChild<QLineEdit*>("Ed_Hz");
    ed->setText("30");
    fr->findChild<QPushButton*>("But_Hz")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("命令未发送"));
    bus().queues.oneShot.clear();
    ed->setText("30");
    fr->findChild<QPushButton*>("But_Hz")->click();
    ASSERT_EQ(bus().queues.oneShot.size(), 1u);

    // A refused reset keeps the fault on screen and says so.
    for (int i = 0; i < kMaxOneShot; ++i)
        bus().queueRequest(7, 3, static_cast<uint16_t>(i), 1, 0);
    dev->fault = 2;
    messages.clear();
    fr->popupMenu()->findChild<QAction*>("N1")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("命令未发送"));
    EXPECT_EQ(dev->fault, 2);

    // While the serial monitor holds polling, a run is refused and says why; a stop still goes out.
    bus().queues.oneShot.clear();
    window->scheduler()->setPollingEnabled(false);
    messages.clear();
    fr->findChild<QPushButton*>("Button1")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("通讯已暂停")) << messages[0].toStdString();
    EXPECT_TRUE(bus().queues.oneShot.empty());
    messages.clear();
    fr->findChild<QPushButton*>("Button2")->click();
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_EQ(bus().queues.oneShot.size(), 1u);
    EXPECT_TRUE(bus().queues.oneShot[0].urgent);
    const int sentBefore = bus().counters.sent;
    for (int i = 0; i < 30 && bus().counters.sent == sentBefore; ++i)
        window->scheduler()->onTick();
    EXPECT_EQ(bus().counters.sent, sentBefore + 1);
    EXPECT_EQ(port()->writes.back()[1], 6);
    EXPECT_FALSE(window->scheduler()->pollingEnabled());
}

TEST_F(HonestTest, NewPanelsCoverNoOtherPanelAndStayOnTheDesktop) {
    writeSettings();
    writeDevices({{"A", 1}, {"B", 2}, {"C", 3}});
    start();
    window->resize(1500, 900); // room for three panels side by side or below each other
    QApplication::processEvents();
    std::vector<MonitorPanel*> panels{openPanel(0), openPanel(1), openPanel(2)};
    const QRect desk = desktop()->rect();
    for (size_t i = 0; i < panels.size(); ++i) {
        for (size_t j = i + 1; j < panels.size(); ++j)
            EXPECT_FALSE(panels[i]->geometry().intersects(panels[j]->geometry())) << i << " " << j;
        if (panels[i]->width() <= desk.width() && panels[i]->height() <= desk.height()) {
            EXPECT_TRUE(desk.contains(panels[i]->geometry())) << i;
        }
    }

    // A panel left off the desktop is brought back inside when the desktop changes.
    panels[0]->move(-300, -100);
    panels[0]->keepOnDesktop();
    EXPECT_GE(panels[0]->x(), 0);
    EXPECT_GE(panels[0]->y(), 0);
    panels[1]->move(desk.width() + 50, desk.height() + 50);
    window->resize(window->width() - 20, window->height() - 20);
    QApplication::processEvents();
    EXPECT_TRUE(desktop()->rect().intersects(panels[1]->geometry()));
    EXPECT_LE(panels[1]->x(), std::max(0, desktop()->width() - panels[1]->width()));
}

TEST_F(HonestTest, PanelsReopenedAtStartDoNotOverlap) {
    writeSettings();
    writeDevices({{"A", 1, 0x02}, {"B", 2, 0x02}});
    start();
    QApplication::processEvents();
    const auto panels = desktop()->findChildren<MonitorPanel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 2);
    EXPECT_TRUE(panels[0]->isVisible());
    EXPECT_FALSE(panels[0]->geometry().intersects(panels[1]->geometry()));
    for (MonitorPanel* p : panels) {
        EXPECT_GE(p->x(), 0);
        EXPECT_GE(p->y(), 0);
    }
}

TEST_F(HonestTest, AWideColumnNeverPushesTheValuesOutOfReach) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    MonitorFrame* fr = openPanel(0)->frame();
    auto* grid = fr->findChild<QTableWidget*>("RGrid");
    QApplication::processEvents();
    // At the designed widths every column fits: no scroll bar takes a row's room.
    EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width())
        << grid->columnWidth(0) << " " << grid->columnWidth(1) << " " << grid->columnWidth(2) << " "
        << grid->columnWidth(3);
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    grid->horizontalHeader()->resizeSection(0, 1000);
    EXPECT_LE(grid->columnWidth(0), 240);
    EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

} // namespace
