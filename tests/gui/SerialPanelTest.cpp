#include "GuiFixture.h"

#include "LinkWorld.h"
#include "ShellWorld.h"
#include "TDevList.h"
#include "TSerialPanel.h"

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
    TSerialPanel* openPanel() {
        writeSettings();
        writeDevices({{"A", 1}});
        start();
        TSerialPanel* p = window->serialPanel();
        window->findChild<QAction*>("N8")->trigger();
        EXPECT_TRUE(p->isVisible());
        return p;
    }
    QStringList memoLines(TSerialPanel* p) {
        return p->Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(SerialTest, RawHexFrameGetsItsCrcAndPausesPolling) {
    TSerialPanel* p = openPanel();
    EXPECT_EQ(p->Ed_SendMs->text(), "80");
    EXPECT_EQ(p->Ed_ReadMs->text(), "20");
    port()->writes.clear();
    p->Ed_Send->setText("01 03 00 00 00 01");
    p->But_Send->click();
    ASSERT_EQ(port()->writes.size(), 1u);
    const std::vector<uint8_t> expected{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    EXPECT_EQ(port()->writes[0], expected);
    EXPECT_EQ(memoLines(p).last(), "01 03 00 00 00 01 84 0A ");
    EXPECT_FALSE(window->scheduler()->TimeEnable());
    EXPECT_TRUE(p->ShowUART);
    EXPECT_EQ(linkWorld().counters.SendNum, 1);

    p->But_X->click();
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(window->scheduler()->TimeEnable());
    EXPECT_FALSE(p->ShowUART);
}

TEST_F(SerialTest, RefusedFramesOnlyWriteAMemoLine) {
    TSerialPanel* p = openPanel();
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
        p->Ed_Send->setText(c.text);
        p->But_Send->click();
        EXPECT_EQ(memoLines(p).last(), c.line);
    }
    EXPECT_TRUE(port()->writes.empty());
    EXPECT_TRUE(window->scheduler()->TimeEnable());
}

TEST_F(SerialTest, SettingsBoxesNeedWholeNumbers) {
    TSerialPanel* p = openPanel();
    for (const char* bad : {"8.5", "-", "abc", ""}) {
        messages.clear();
        p->Ed_SendMs->setText(bad);
        p->But_Save->click();
        EXPECT_EQ(messages.value(0), "输入的内容必须是数字！") << bad;
        EXPECT_EQ(window->scheduler()->SendMs, 80) << bad;
        EXPECT_FALSE(shellWorld().IsChanged(chg::Device));
    }
    p->Ed_SendMs->setText("120");
    p->Ed_ReadMs->setText("30");
    p->ChB_Fast->setChecked(true);
    p->But_Save->click();
    EXPECT_EQ(window->scheduler()->SendMs, 120);
    EXPECT_TRUE(window->scheduler()->FaseSend);
    EXPECT_EQ(window->port()->ReadIntervalTimeout, 30);
    EXPECT_TRUE(shellWorld().IsChanged(chg::Device));
}

TEST_F(SerialTest, OpenCloseAppliesTheBoxes) {
    TSerialPanel* p = openPanel();
    EXPECT_EQ(p->But_Open->text(), "关闭");
    p->But_Open->click();
    EXPECT_FALSE(window->port()->connected());
    EXPECT_EQ(p->But_Open->text(), "打开");
    p->CB_Stop->setCurrentText("2");
    p->CB_Parity->setCurrentText("Odd parity");
    p->CB_Baud->setCurrentText("19200");
    p->But_Open->click();
    ASSERT_TRUE(window->port()->connected());
    EXPECT_EQ(port()->StopBits, TStopBits::Two);
    EXPECT_EQ(port()->Parity, TParity::Odd);
    EXPECT_EQ(port()->BaudRate, 19200);
    EXPECT_TRUE(shellWorld().IsChanged(chg::Device));
}

TEST_F(SerialTest, TrafficLinesCountersAndTheLineLimit) {
    TSerialPanel* p = openPanel();
    p->Memo1->clear();
    linkWorld().queues.CmdList.clear();
    AddCmd(1, 3, 0x7000, 2, 0);
    window->scheduler()->SendMs = 10;
    window->scheduler()->DoTimer();
    ASSERT_FALSE(memoLines(p).isEmpty());
    EXPECT_TRUE(memoLines(p).last().startsWith("IS Empty "));
    EXPECT_TRUE(memoLines(p).last().endsWith("01 03 70 00 00 02 DE CB "));
    // No reply: the next due tick reports the time-out.
    window->scheduler()->DoTimer();
    EXPECT_TRUE(memoLines(p).join('\n').contains("OutTime  01 03 70 00 00 02 DE CB "));

    for (int i = 0; i < 1200; ++i)
        p->addLine(QString::number(i));
    EXPECT_LE(p->Memo1->document()->blockCount(), 501);

    window->setStatusText(6, "notice");
    linkWorld().counters.RecNum = 9;
    window->Timer1Timer();
    EXPECT_EQ(p->La_RecNum->text(), "9");
    p->But_Zero->click();
    EXPECT_EQ(linkWorld().counters.SendNum, 0);
    EXPECT_EQ(linkWorld().counters.RecNum, 0);
    EXPECT_TRUE(window->statusText(6).isEmpty());

    // Hidden panel: nothing is added.
    p->But_X->click();
    const int lines = p->Memo1->document()->blockCount();
    p->addLine("x");
    EXPECT_EQ(p->Memo1->document()->blockCount(), lines);
}

TEST_F(SerialTest, DiagnosticsOnDoubleClick) {
    TSerialPanel* p = openPanel();
    p->Ed_Send->setText("abc");
    QTest::mouseDClick(p->La_Rec, Qt::LeftButton);
    EXPECT_EQ(memoLines(p).last(), "Tree1 Count 7 DevList Count:1");
}

} // namespace

namespace {

TEST_F(SerialTest, LongTypingPausesPollingAndThePortListIsFilledOnce) {
    TSerialPanel* p = openPanel();
    QTest::keyClicks(p->Ed_Send, "01 03 00");
    EXPECT_TRUE(window->scheduler()->TimeEnable());
    QTest::keyClicks(p->Ed_Send, " 00 00 01");
    EXPECT_FALSE(window->scheduler()->TimeEnable());

    int listed = 0;
    p->hooks().portNames = [&] {
        ++listed;
        return QStringList{"/dev/ttyS0"};
    };
    p->fillPortList();
    p->fillPortList();
    EXPECT_EQ(listed, 1);
    EXPECT_GE(p->CB_Port->findText("SIM"), 0);
    EXPECT_GE(p->CB_Port->findText("/dev/ttyS0"), 0);
    EXPECT_EQ(p->CB_Port->currentText(), "SIM"); // the typed name stays
}

} // namespace
