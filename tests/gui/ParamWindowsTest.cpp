// The parameter list window and the operation panel, opened from their tree nodes.

#include "Bus.h"
#include "CommandNotices.h"
#include "DeviceList.h"
#include "GuiFixture.h"
#include "Language.h"
#include "OperationPanel.h"
#include "ParameterListWindow.h"
#include "PollScheduler.h"
#include "Preferences.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

struct Lang {
    bool english;
    const char* settings;
    const char* listNode;
    const char* panelNode;
    const char* listCaption;
    const char* panelCaption;
    const char* sent;
    const char* illegal;
};

const Lang kLanguages[] = {
    {false, "", "参数列表", "操作键盘", "参数修改 ", "查看修改参数：", "已发送到设备", "输入值非法,不能修改"},
    {true, "English=1\n", "Parameter List", "Operate Keyboard", "Update parameter ", "Operation panel ",
     "sent to device", "Illegal input value"},
};

// One queued request as the tests look at it.
struct Queued {
    uint8_t func;
    uint16_t reg;
    uint16_t value; // quantity of a read, value of a 06 write, quantity of a 16 write
};

std::vector<Queued> queued(const Bus& bus) {
    std::vector<Queued> out;
    for (const auto& rec : bus.queues.oneShot)
        out.push_back(
            {rec.function(), rec.address(), static_cast<uint16_t>((rec.bytes[4] << 8) | rec.bytes[5])});
    return out;
}

class ParamWindowsTest : public GuiTest, public ::testing::WithParamInterface<Lang> {
protected:
    QTreeWidgetItem* node(const QString& text) {
        QTreeWidgetItem* dev = window->tree()->topLevelItem(0);
        for (int i = 0; dev && i < dev->childCount(); ++i)
            if (dev->child(i)->text(0) == text) return dev->child(i);
        return nullptr;
    }
    // The drive answers a read of count registers at reg with values.
    void answer(QObject* receiver, uint16_t reg, const std::vector<uint16_t>& values) {
        Device* dev = window->devices()->at(0);
        const uint8_t request[8] = {
            dev->station(), 3, uint8_t(reg >> 8), uint8_t(reg), 0, uint8_t(values.size()), 0, 0};
        std::vector<uint8_t> reply = {dev->station(), 3, uint8_t(2 * values.size())};
        for (uint16_t v : values) {
            reply.push_back(uint8_t(v >> 8));
            reply.push_back(uint8_t(v));
        }
        reply.push_back(0);
        reply.push_back(0);
        dev->decodeReply(reg, reply.data(), int(reply.size()));
        const ReplyEvent e{dev, reg, request, reply};
        if (auto* list = qobject_cast<ParameterListWindow*>(receiver)) list->onReply(e);
        if (auto* panel = qobject_cast<OperationPanel*>(receiver)) panel->onReply(e);
    }
};

TEST_P(ParamWindowsTest, ListShowsGroupsReadsAndEditsAValue) {
    const Lang& lang = GetParam();
    {
        writeSettings(QString::fromUtf8(lang.settings));
        writeDevices({{"A", 1}});
        MainWindow& w = start();
        QTreeWidgetItem* item = node(QString::fromUtf8(lang.listNode));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->data(0, Qt::UserRole).toBool());
        bus().queues.oneShot.clear();
        w.onTreeDoubleClick(item);
        auto* list = w.findChild<ParameterListWindow*>("KeyboardF");
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(list->windowTitle().startsWith(QString::fromUtf8(lang.listCaption)));

        auto* groups = list->findChild<QComboBox*>("ComboBox1");
        auto* grid = list->findChild<QTableWidget*>("PGrid");
        ASSERT_TRUE(groups && grid);
        EXPECT_EQ(groups->count(), 15);
        // Groups in function-number order: the monitoring group D0 comes first.
        EXPECT_EQ(groups->currentText(), QStringLiteral("D0 监视参数"));
        EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), lang.english ? "Value" : "当前值");
        // Showing the group reads its first run at once.
        ASSERT_FALSE(queued(bus()).empty());
        EXPECT_EQ(queued(bus())[0].func, 3);
        EXPECT_EQ(queued(bus())[0].reg, 0x7000);
        EXPECT_EQ(queued(bus())[0].value, 12);

        // "<<<" on the first group wraps to the last, ">>>" on the last to the first.
        list->findChild<QPushButton*>("Button1")->click();
        EXPECT_EQ(groups->currentText().left(2), "PP");
        list->findChild<QPushButton*>("Button2")->click();
        EXPECT_EQ(groups->currentText().left(2), "D0");
        list->findChild<QPushButton*>("Button2")->click();
        EXPECT_EQ(groups->currentText(), QStringLiteral("P0 基本功能组"));
        ASSERT_EQ(grid->rowCount(), 28);
        EXPECT_EQ(grid->item(8, 0)->text(), "P0.08");

        // The first pick in the selector after stepping is shown (Qt says "activated" after the
        // text changed), then the steps take over again.
        const int p2 = groups->findText("P2", Qt::MatchStartsWith);
        ASSERT_GE(p2, 0);
        groups->setCurrentIndex(p2);
        emit groups->activated(p2);
        EXPECT_TRUE(grid->item(0, 0)->text().startsWith("P2.")) << grid->item(0, 0)->text().toStdString();
        list->findChild<QPushButton*>("Button1")->click();
        list->findChild<QPushButton*>("Button1")->click();
        EXPECT_EQ(groups->currentText(), QStringLiteral("P0 基本功能组"));
        EXPECT_EQ(grid->item(8, 0)->text(), "P0.08");

        // A reply fills the values; a value that differs from its default is red.
        answer(list, 0xF008, {4000, 0, 5000});
        EXPECT_EQ(grid->item(8, 2)->text(), "40.00");
        EXPECT_EQ(grid->item(8, 2)->foreground().color(), QColor(Qt::red));
        EXPECT_EQ(grid->item(10, 2)->text(), "50.00");
        EXPECT_NE(grid->item(10, 2)->foreground().color(), QColor(Qt::red));
        saveScreenshot(list, "param_list", lang.english);

        // Double-clicking the value edits it in the operation panel and takes the written text back.
        list->onCellDoubleClicked(8, 2);
        auto* panel = w.findChild<OperationPanel*>("UpdateParamF");
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(panel->returnMode());
        EXPECT_EQ(panel->findChild<QLineEdit*>("Ed_Input")->text(), "P0.08");
        saveScreenshot(panel, "operation_panel", lang.english);
        bus().queues.oneShot.clear();
        panel->findChild<QLineEdit*>("Ed_Val")->setText("45.5");
        panel->findChild<QPushButton*>("Bt_Update")->click();
        ASSERT_EQ(queued(bus()).size(), 1u);
        EXPECT_EQ(queued(bus())[0].func, 6);
        EXPECT_EQ(queued(bus())[0].value, 4550);
        // The value goes back to the list only once the drive has taken it.
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(grid->item(8, 2)->text(), "40.00");
        answerWrite(1, 6, 0xF008);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(grid->item(8, 2)->text(), "45.5");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

        // The search finds by kind; an empty text finds nothing for the text kinds.
        auto* kind = list->findChild<QComboBox*>("CB_find");
        kind->setCurrentIndex(6);
        list->findChild<QPushButton*>("But_Find")->click();
        EXPECT_GT(grid->rowCount(), 20);
        EXPECT_TRUE(list->findChild<QPushButton*>("But_Paramt")->isEnabled());
        list->close();
        EXPECT_FALSE(w.scheduler()->onReplyForWindow);
    }
}

TEST_P(ParamWindowsTest, PanelReadsWritesAndRefuses) {
    const Lang& lang = GetParam();
    {
        writeSettings(QString::fromUtf8(lang.settings));
        writeDevices({{"A", 1}});
        MainWindow& w = start();
        QTreeWidgetItem* item = node(QString::fromUtf8(lang.panelNode));
        ASSERT_TRUE(item);
        w.onTreeDoubleClick(item);
        auto* panel = w.findChild<OperationPanel*>("UpdateParamF");
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(panel->windowTitle().startsWith(QString::fromUtf8(lang.panelCaption)));
        auto* fn = panel->findChild<QLineEdit*>("Ed_Input");
        auto* val = panel->findChild<QLineEdit*>("Ed_Val");
        auto* write = panel->findChild<QPushButton*>("Bt_Update");
        EXPECT_TRUE(panel->findChild<QPushButton*>("Button2")->isEnabled()); // the record editor exists

        // A typed function number is read at once and every 2 s until the value changes.
        bus().queues.oneShot.clear();
        fn->setText("P0.08");
        QTest::keyClick(fn, Qt::Key_Return);
        EXPECT_EQ(panel->targetRegister(), 0xF008);
        EXPECT_TRUE(panel->rereading());
        ASSERT_EQ(queued(bus()).size(), 1u);
        EXPECT_EQ(queued(bus())[0].value, 1);
        answer(panel, 0xF008, {5000});
        EXPECT_EQ(val->text(), "50.00");
        EXPECT_FALSE(panel->rereading());
        EXPECT_EQ(panel->findChild<QLabel*>("Lab_Read")->text(), "☆");

        struct Case {
            const char* text;
            QString message;
        };
        const Case cases[] = {
            {"50.00", QStringLiteral("Same number, not modified")},
            {"abc", QString::fromUtf8(lang.illegal)},
            {"700.00", QString::fromUtf8(lang.illegal)}, // 70000 does not fit a 16-bit register
            {"-1", QString::fromUtf8(lang.illegal)},
        };
        for (const Case& c : cases) {
            messages.clear();
            bus().queues.oneShot.clear();
            val->setText(QString::fromLatin1(c.text));
            write->click();
            ASSERT_EQ(messages.size(), 1) << c.text;
            EXPECT_EQ(messages[0], c.message) << c.text;
            EXPECT_TRUE(queued(bus()).empty()) << c.text;
        }

        // A write waits for the drive: taken quietly (status line), refused or unanswered
        // said in a box with the reason; the panel stays open either way.
        struct Outcome {
            const char* text;
            int exception; // -1: echoed; -2: given up with no answer
            const char* status;
        };
        const Outcome outcomes[] = {
            {"12.34", -1, lang.english ? "Written: 12.34" : "写入成功: 12.34"},
            {"12.35", 3, lang.english ? "exception 03 (illegal data value)" : "异常码 03（非法数据值）"},
            {"12.36", -2, lang.english ? "No answer from the drive" : "变频器无应答"},
        };
        for (const Outcome& o : outcomes) {
            messages.clear();
            bus().queues.oneShot.clear();
            val->setText(QString::fromLatin1(o.text));
            write->click();
            ASSERT_EQ(queued(bus()).size(), 1u) << o.text;
            EXPECT_TRUE(messages.isEmpty()) << o.text;
            EXPECT_TRUE(panel->statusText().contains(o.text)) << panel->statusText().toStdString();
            if (o.exception == -2)
                dropWrite(1, 6, 0xF008);
            else
                answerWrite(1, 6, 0xF008, o.exception);
            EXPECT_TRUE(panel->statusText().contains(QString::fromUtf8(o.status)))
                << panel->statusText().toStdString();
            EXPECT_EQ(messages.size(), o.exception == -1 ? 0 : 1) << o.text;
            if (!messages.isEmpty()) {
                EXPECT_TRUE(messages[0].contains(QString::fromUtf8(o.status))) << messages[0].toStdString();
            }
            EXPECT_TRUE(panel->isVisible());
        }
        EXPECT_TRUE(dataFile("changes.csv").contains(",6,61448,50.00,12.34,operation panel,OK"))
            << dataFile("changes.csv").toStdString();
        EXPECT_TRUE(dataFile("changes.csv").contains(",6,61448,50.00,12.35,operation panel,exception 3"));

        // A 32-bit parameter is read as two registers, low word first, and written with function 16.
        fn->setText("PB.05");
        bus().queues.oneShot.clear();
        panel->onNext();
        EXPECT_EQ(panel->targetRegister(), 0xFB05);
        ASSERT_EQ(queued(bus()).size(), 1u);
        EXPECT_EQ(queued(bus())[0].value, 2);
        answer(panel, 0xFB05, {4464, 1});
        EXPECT_EQ(val->text(), "70000");
        bus().queues.oneShot.clear();
        val->setText("70001");
        write->click();
        ASSERT_EQ(queued(bus()).size(), 1u);
        EXPECT_EQ(queued(bus())[0].func, 16);
        const auto& rec = bus().queues.oneShot[0].bytes;
        EXPECT_EQ((rec[7] << 8) | rec[8], 4465); // low word in the first register
        EXPECT_EQ((rec[9] << 8) | rec[10], 1);

        // A write the link refuses is told.
        messages.clear();
        port()->opened = false;
        val->setText("70002");
        write->click();
        ASSERT_EQ(messages.size(), 1);
        applyLanguage(lang.english);
        EXPECT_EQ(messages[0], commandNotSentText(QueueRefusal::PortClosed));
        port()->opened = true;

        panel->close();
        EXPECT_FALSE(w.scheduler()->onReplyForWindow);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ParamWindowsTest, ::testing::ValuesIn(kLanguages), [](const auto& info) {
    return std::string(info.param.english ? "English" : "Chinese");
});

} // namespace
