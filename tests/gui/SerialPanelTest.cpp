/*
 * Drives the serial panel through its own boxes and buttons and looks at what reaches the
 * simulated port, the poll scheduler, the bus counters and the stored link settings. The panel is
 * opened in the main window of the shared fixture, except in the port list test, which builds it
 * on a small context of its own. An open panel leaves polling on until a frame is sent or a long
 * one is typed; closing it after a send resumes polling.
 */
#include "GuiFixture.h"

#include "Bus.h"
#include "PollScheduler.h"
#include "SerialMonitorPanel.h"
#include "SerialPanelContext.h"
#include "ShellWorld.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace {

class SerialTest : public GuiTest {
protected:
    // Empty lines are dropped, so a cleared memo gives an empty list; last() must not be called on
    // that.
    QStringList memoLines(SerialMonitorPanel* p) {
        return p->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(SerialTest, RawHexFrameGetsItsCrcAndPausesPolling) {
    SerialMonitorPanel* p = openSerialPanel();
    EXPECT_EQ(p->findChild<QLineEdit*>("Ed_SendMs")->text(), "80");
    EXPECT_EQ(p->findChild<QLineEdit*>("Ed_ReadMs")->text(), "20");
    // Start-up may already have written to the port; the count below is to cover the click alone.
    port()->writes.clear();
    p->findChild<QLineEdit*>("Ed_Send")->setText("01 03 00 00 00 01");
    p->findChild<QPushButton*>("But_Send")->click();
    ASSERT_EQ(port()->writes.size(), 1u);
    const std::vector<uint8_t> expected{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    EXPECT_EQ(port()->writes[0], expected);
    EXPECT_EQ(memoLines(p).last(), "01 03 00 00 00 01 84 0A ");
    EXPECT_FALSE(window->scheduler()->pollingEnabled());
    EXPECT_TRUE(p->showTraffic);
    EXPECT_EQ(bus().counters.sent, 1);

    p->findChild<QPushButton*>("But_X")->click();
    EXPECT_FALSE(p->isVisible());
    // Closing the panel gives the bus back to polling and ends the traffic display.
    EXPECT_TRUE(window->scheduler()->pollingEnabled());
    EXPECT_FALSE(p->showTraffic);
}

TEST_F(SerialTest, RefusedFramesOnlyWriteAMemoLine) {
    SerialMonitorPanel* p = openSerialPanel();
    port()->writes.clear();
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"01 05 00 00 FF 00", "input error 01 05 00 00 FF 00 "},
        {"01 10 00 00 00 05 0A 00 01 00 02 00 03 00 04 00 05 06",
         "input error 01 10 00 00 00 05 0A 00 01 00 02 00 03 00 04 00 05 06 "},
        {"hello", "input error char"},
    };
    for (const auto& c : cases) {
        p->findChild<QLineEdit*>("Ed_Send")->setText(c.text);
        p->findChild<QPushButton*>("But_Send")->click();
        EXPECT_EQ(memoLines(p).last(), c.line);
    }
    EXPECT_TRUE(port()->writes.empty());
    EXPECT_TRUE(window->scheduler()->pollingEnabled());
}

TEST_F(SerialTest, SettingsBoxesNeedWholeNumbers) {
    SerialMonitorPanel* p = openSerialPanel();
    for (const char* bad : {"8.5", "-", "abc", "", "0", "9"}) { // below one 10 ms tick too
        messages.clear();
        p->findChild<QLineEdit*>("Ed_SendMs")->setText(bad);
        p->findChild<QPushButton*>("But_Save")->click();
        // value(0) gives an empty string when no message came, so the check fails instead of
        // reading past the list.
        EXPECT_EQ(messages.value(0), "输入的内容必须是数字！") << bad;
        // The 80 shown when the panel opens stays in force: one bad box keeps the entry from being
        // applied.
        EXPECT_EQ(window->scheduler()->pollIntervalMs, 80) << bad;
        EXPECT_FALSE(shellWorld().settings.link.isChanged());
    }
    p->findChild<QLineEdit*>("Ed_SendMs")->setText("120");
    p->findChild<QLineEdit*>("Ed_ReadMs")->setText("30");
    p->findChild<QCheckBox*>("ChB_Fast")->setChecked(true);
    // One click passes the boxes to two owners: the send interval and the fast switch to the
    // scheduler, the read interval to the port.
    p->findChild<QPushButton*>("But_Save")->click();
    EXPECT_EQ(window->scheduler()->pollIntervalMs, 120);
    EXPECT_TRUE(window->scheduler()->fastSend);
    EXPECT_EQ(window->port()->readIntervalMs, 30);
    EXPECT_TRUE(shellWorld().settings.link.isChanged());
}

TEST_F(SerialTest, OpenCloseAppliesTheBoxes) {
    SerialMonitorPanel* p = openSerialPanel();
    EXPECT_EQ(p->findChild<QPushButton*>("But_Open")->text(), "关闭");
    p->findChild<QPushButton*>("But_Open")->click();
    EXPECT_FALSE(window->port()->isOpen());
    EXPECT_EQ(p->findChild<QPushButton*>("But_Open")->text(), "打开");
    // The boxes are changed while the port is closed and the next open takes them over, so the
    // order close, set, open matters here.
    p->findChild<QComboBox*>("CB_Stop")->setCurrentText("2");
    p->findChild<QComboBox*>("CB_Parity")->setCurrentText("Odd parity");
    p->findChild<QComboBox*>("CB_Baud")->setCurrentText("19200");
    p->findChild<QPushButton*>("But_Open")->click();
    ASSERT_TRUE(window->port()->isOpen());
    EXPECT_EQ(port()->stopBits, StopBits::Two);
    EXPECT_EQ(port()->parity, Parity::Odd);
    EXPECT_EQ(port()->baudRate, 19200);
    EXPECT_TRUE(shellWorld().settings.link.isChanged());
}

TEST_F(SerialTest, TrafficLinesCountersAndTheLineLimit) {
    SerialMonitorPanel* p = openSerialPanel();
    p->findChild<QPlainTextEdit*>("Memo1")->clear();
    // Requests left from start-up could go out first, so the one-shot queue is emptied before the
    // request under test is queued.
    bus().queues.oneShot.clear();
    bus().queueRequest(1, 3, 0x7000, 2, 0);
    // One tick is 10 ms, so at this interval each onTick() is due: the first sends, the second
    // finds no reply and reports it.
    window->scheduler()->pollIntervalMs = 10;
    window->scheduler()->onTick();
    ASSERT_FALSE(memoLines(p).isEmpty());
    EXPECT_TRUE(memoLines(p).last().startsWith("IS Empty "));
    EXPECT_TRUE(memoLines(p).last().endsWith("01 03 70 00 00 02 DE CB "));
    // No reply: the next due tick reports the time-out.
    window->scheduler()->onTick();
    EXPECT_TRUE(memoLines(p).join('\n').contains("OutTime  01 03 70 00 00 02 DE CB "));

    for (int i = 0; i < 1200; ++i)
        p->addLine(QString::number(i));
    // 1200 added lines have to leave at most 501 text blocks, so lines are dropped as new ones
    // come.
    EXPECT_LE(p->findChild<QPlainTextEdit*>("Memo1")->document()->blockCount(), 501);

    window->status(StatusSlot::Notice, "notice");
    bus().counters.received = 9;
    // The label is refreshed by the second tick and not by the counter itself, so the tick is run
    // by hand.
    application->onSecondTick();
    EXPECT_EQ(p->findChild<QLabel*>("La_RecNum")->text(), "9");
    p->findChild<QPushButton*>("But_Zero")->click();
    EXPECT_EQ(bus().counters.sent, 0);
    EXPECT_EQ(bus().counters.received, 0);
    EXPECT_TRUE(window->statusText(StatusSlot::Notice).isEmpty());

    // Hidden panel: nothing is added.
    p->findChild<QPushButton*>("But_X")->click();
    const int lines = p->findChild<QPlainTextEdit*>("Memo1")->document()->blockCount();
    p->addLine("x");
    EXPECT_EQ(p->findChild<QPlainTextEdit*>("Memo1")->document()->blockCount(), lines);
}

TEST_F(SerialTest, DiagnosticsOnDoubleClick) {
    SerialMonitorPanel* p = openSerialPanel();
    p->findChild<QLineEdit*>("Ed_Send")->setText("abc");
    QTest::mouseDClick(p->findChild<QLabel*>("La_Rec"), Qt::LeftButton);
    EXPECT_EQ(memoLines(p).last(), "Tree1 Count 7 DevList Count:1");
}

} // namespace

namespace {

TEST_F(SerialTest, LongTypingPausesPolling) {
    SerialMonitorPanel* p = openSerialPanel();
    QTest::keyClicks(p->findChild<QLineEdit*>("Ed_Send"), "01 03 00");
    // The 8 characters typed so far keep polling on; with the next 9 the text is 17 long and
    // polling stops, before anything is sent.
    EXPECT_TRUE(window->scheduler()->pollingEnabled());
    QTest::keyClicks(p->findChild<QLineEdit*>("Ed_Send"), " 00 00 01");
    EXPECT_FALSE(window->scheduler()->pollingEnabled());
}

// The panel's surroundings without a main window: the machine has one port.
class OnePortContext : public TestHost<SerialPanelContext> {
public:
    QString diagnostics(const QString&) override { return QString(); }
    QStringList portNames() override {
        // Counts how often the ports are listed, so the test can see that a second fill does not
        // ask again.
        ++listed;
        return {"/dev/ttyS0"};
    }
    int listed = 0;
};

TEST(SerialPanelPorts, ThePortListIsFilledOnceAndOffersTheSimulatedBus) {
    OnePortContext context;
    SerialMonitorPanel p(context);
    auto* box = p.findChild<QComboBox*>("CB_Port");
    // The name is typed before the list is filled, since filling a combo box can replace its text.
    box->setEditText("SIM");
    p.fillPortList();
    p.fillPortList();
    EXPECT_EQ(context.listed, 1);
    EXPECT_GE(box->findText("SIM"), 0);
    EXPECT_GE(box->findText("/dev/ttyS0"), 0);
    EXPECT_EQ(box->currentText(), "SIM"); // the typed name stays
}

} // namespace
