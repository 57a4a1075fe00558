#include "GuiFixture.h"

#include "LinkWorld.h"
#include "PollScheduler.h"
#include "SerialMonitorPanel.h"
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
    SerialMonitorPanel* openPanel() {
        writeSettings();
        writeDevices({{"A", 1}});
        start();
        SerialMonitorPanel* p = window->serialPanel();
        window->findChild<QAction*>("N8")->trigger();
        EXPECT_TRUE(p->isVisible());
        return p;
    }
    QStringList memoLines(SerialMonitorPanel* p) {
        return p->trafficMemo->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(SerialTest, RawHexFrameGetsItsCrcAndPausesPolling) {
    SerialMonitorPanel* p = openPanel();
    EXPECT_EQ(p->pollIntervalEdit->text(), "80");
    EXPECT_EQ(p->readIntervalEdit->text(), "20");
    port()->writes.clear();
    p->sendEdit->setText("01 03 00 00 00 01");
    p->sendButton->click();
    ASSERT_EQ(port()->writes.size(), 1u);
    const std::vector<uint8_t> expected{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    EXPECT_EQ(port()->writes[0], expected);
    EXPECT_EQ(memoLines(p).last(), "01 03 00 00 00 01 84 0A ");
    EXPECT_FALSE(window->scheduler()->pollingEnabled());
    EXPECT_TRUE(p->showTraffic);
    EXPECT_EQ(linkWorld().counters.sent, 1);

    p->closePanelButton->click();
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(window->scheduler()->pollingEnabled());
    EXPECT_FALSE(p->showTraffic);
}

TEST_F(SerialTest, RefusedFramesOnlyWriteAMemoLine) {
    SerialMonitorPanel* p = openPanel();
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
        p->sendEdit->setText(c.text);
        p->sendButton->click();
        EXPECT_EQ(memoLines(p).last(), c.line);
    }
    EXPECT_TRUE(port()->writes.empty());
    EXPECT_TRUE(window->scheduler()->pollingEnabled());
}

TEST_F(SerialTest, SettingsBoxesNeedWholeNumbers) {
    SerialMonitorPanel* p = openPanel();
    for (const char* bad : {"8.5", "-", "abc", ""}) {
        messages.clear();
        p->pollIntervalEdit->setText(bad);
        p->saveButton->click();
        EXPECT_EQ(messages.value(0), "输入的内容必须是数字！") << bad;
        EXPECT_EQ(window->scheduler()->pollIntervalMs, 80) << bad;
        EXPECT_FALSE(shellWorld().isChanged(chg::Device));
    }
    p->pollIntervalEdit->setText("120");
    p->readIntervalEdit->setText("30");
    p->fastSendBox->setChecked(true);
    p->saveButton->click();
    EXPECT_EQ(window->scheduler()->pollIntervalMs, 120);
    EXPECT_TRUE(window->scheduler()->fastSend);
    EXPECT_EQ(window->port()->readIntervalMs, 30);
    EXPECT_TRUE(shellWorld().isChanged(chg::Device));
}

TEST_F(SerialTest, OpenCloseAppliesTheBoxes) {
    SerialMonitorPanel* p = openPanel();
    EXPECT_EQ(p->openButton->text(), "关闭");
    p->openButton->click();
    EXPECT_FALSE(window->port()->isOpen());
    EXPECT_EQ(p->openButton->text(), "打开");
    p->stopBitsBox->setCurrentText("2");
    p->parityBox->setCurrentText("Odd parity");
    p->baudBox->setCurrentText("19200");
    p->openButton->click();
    ASSERT_TRUE(window->port()->isOpen());
    EXPECT_EQ(port()->stopBits, StopBits::Two);
    EXPECT_EQ(port()->parity, Parity::Odd);
    EXPECT_EQ(port()->baudRate, 19200);
    EXPECT_TRUE(shellWorld().isChanged(chg::Device));
}

TEST_F(SerialTest, TrafficLinesCountersAndTheLineLimit) {
    SerialMonitorPanel* p = openPanel();
    p->trafficMemo->clear();
    linkWorld().queues.oneShot.clear();
    queueRequest(1, 3, 0x7000, 2, 0);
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
    EXPECT_LE(p->trafficMemo->document()->blockCount(), 501);

    window->setStatusText(6, "notice");
    linkWorld().counters.received = 9;
    window->Timer1Timer();
    EXPECT_EQ(p->receivedCount->text(), "9");
    p->zeroButton->click();
    EXPECT_EQ(linkWorld().counters.sent, 0);
    EXPECT_EQ(linkWorld().counters.received, 0);
    EXPECT_TRUE(window->statusText(6).isEmpty());

    // Hidden panel: nothing is added.
    p->closePanelButton->click();
    const int lines = p->trafficMemo->document()->blockCount();
    p->addLine("x");
    EXPECT_EQ(p->trafficMemo->document()->blockCount(), lines);
}

TEST_F(SerialTest, DiagnosticsOnDoubleClick) {
    SerialMonitorPanel* p = openPanel();
    p->sendEdit->setText("abc");
    QTest::mouseDClick(p->receivedCaption, Qt::LeftButton);
    EXPECT_EQ(memoLines(p).last(), "Tree1 Count 7 DevList Count:1");
}

} // namespace

namespace {

TEST_F(SerialTest, LongTypingPausesPollingAndThePortListIsFilledOnce) {
    SerialMonitorPanel* p = openPanel();
    QTest::keyClicks(p->sendEdit, "01 03 00");
    EXPECT_TRUE(window->scheduler()->pollingEnabled());
    QTest::keyClicks(p->sendEdit, " 00 00 01");
    EXPECT_FALSE(window->scheduler()->pollingEnabled());

    int listed = 0;
    p->hooks().portNames = [&] {
        ++listed;
        return QStringList{"/dev/ttyS0"};
    };
    p->fillPortList();
    p->fillPortList();
    EXPECT_EQ(listed, 1);
    EXPECT_GE(p->portBox->findText("SIM"), 0);
    EXPECT_GE(p->portBox->findText("/dev/ttyS0"), 0);
    EXPECT_EQ(p->portBox->currentText(), "SIM"); // the typed name stays
}

} // namespace
