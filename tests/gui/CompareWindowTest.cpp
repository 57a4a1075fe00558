// The compare window on the simulated bus, in both languages: a parameter file against a drive
// read live, the difference written through the batch write window and compared again; a drive
// that does not answer is said so, its values unknown.

#include "CompareWindow.h"
#include "BatchWindow.h"
#include "DevTypes.h"
#include "DeviceList.h"
#include "GuiFixture.h"
#include "ParamTextFile.h"
#include "Preferences.h"

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

class CompareWindowTest : public GuiTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CompareWindowTest, AFileAgainstADriveWrittenAndComparedAgain) {
    const bool english = GetParam();
    writeSettings(english ? QStringLiteral("English=1\n") : QString());
    // Station 9 is listed but not on the bus (and not polled).
    writeDevices({{"A", 1}, {"Gone", 9, 0, 0x9E}});
    MainWindow& w = start(true);
    Device* drive = w.devices()->at(0);
    const QString file = dir.filePath("Data/line7.txt");
    QDir().mkpath(dir.filePath("Data"));
    QString error;
    // The drive holds the default 50.00 Hz of P0.08; the file sets 45.00 Hz.
    ASSERT_TRUE(writeParamTextFile(file, deviceTypeName(*drive), QDateTime::currentDateTime(),
                                   {{QStringLiteral("预置频率"), QStringLiteral("06F0081194")}}, &error))
        << error.toStdString();

    QMenu* menu = w.tree()->nodeMenu(w.tree()->topLevelItem(0));
    ASSERT_TRUE(menu);
    menu->findChild<QAction*>("N_Compare")->trigger();
    auto* compare = w.findChild<CompareWindow*>("CompareWindow");
    ASSERT_TRUE(compare && compare->isVisible());
    compare->chooseFile(0, file);
    compare->chooseDrive(1, drive);
    compare->findChild<QPushButton*>("compareButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compare->reading(); }, 20000));
    ASSERT_EQ(compare->rows().size(), 1U);
    const CompareRow& row = compare->rows()[0];
    EXPECT_EQ(row.functionNumber, "P0.08");
    EXPECT_EQ(row.leftText, "45.00");
    EXPECT_EQ(row.rightText, "50.00");
    auto* grid = compare->findChild<QTableWidget*>("comparisonGrid");
    EXPECT_EQ(grid->item(0, 5)->text(), "≠");
    EXPECT_EQ(grid->item(0, 4)->text(), "Hz");
    EXPECT_FALSE(compare->summary().equal());
    compare->resize(1000, 560);
    saveScreenshot(compare, "compare", english);
    // The differences saved as a parameter file: the left value, read back the same.
    dialogs.saveAnswer = dir.filePath("Data/differences.txt");
    compare->findChild<QPushButton*>("exportButton")->click();
    TextLoad saved;
    ASSERT_TRUE(loadParamTextFile(dialogs.saveAnswer, drive, &saved, &error)) << error.toStdString();
    ASSERT_EQ(saved.rows.size(), 1U);
    EXPECT_EQ(saved.rows[0].fileValue, 4500);
    EXPECT_TRUE(compare->stateText().contains("differences.txt")) << compare->stateText().toStdString();

    // Written through the batch write window: asked, backed up, journalled; then compared again.
    compare->findChild<QPushButton*>("writeButton")->click();
    auto* batch = w.findChild<BatchWindow*>("DebugF");
    ASSERT_TRUE(batch && batch->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return compare->summary().equal() && !compare->reading(); }, 30000))
        << dialogs.questions.join('|').toStdString() << messages.join('|').toStdString();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].contains("50.00 → 45.00")) << dialogs.questions[0].toStdString();
    EXPECT_TRUE(QFile::exists(batch->backupFile()));
    EXPECT_TRUE(dataFile("changes.csv").contains(",6,61448,50.00,45.00,batch write,OK"))
        << dataFile("changes.csv").toStdString();
    EXPECT_EQ(compare->rows()[0].rightText, "45.00");
    batch->close();

    // A drive that does not answer: said in the window, its values unknown, never equal.
    compare->chooseDrive(1, w.devices()->at(1));
    compare->onCompare();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !compare->reading(); }, 20000));
    EXPECT_TRUE(compare->stateText().contains(english ? "Station 9 does not answer" : "站号 9 没有应答"))
        << compare->stateText().toStdString();
    EXPECT_EQ(compare->rows()[0].rightText, "?");
    EXPECT_FALSE(compare->summary().equal());
    saveScreenshot(compare, "compare_no_answer", english);

    // The parameter list opens it too, for its drive against the defaults.
    compare->close();
    QTreeWidgetItem* node = w.tree()->topLevelItem(0);
    w.tree()->setCurrentItem(node);
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == (english ? "Parameter List" : "参数列表"))
            w.onTreeDoubleClick(node->child(i));
    auto* list = w.findChild<QWidget*>("KeyboardF");
    ASSERT_TRUE(list);
    list->findChild<QPushButton*>("But_Compare")->click();
    EXPECT_TRUE(compare->isVisible());
    EXPECT_EQ(compare->findChild<QComboBox*>("leftSourceCombo")->currentText(), "1: A (TB20)");
    EXPECT_EQ(compare->findChild<QComboBox*>("rightSourceCombo")->currentText(),
              english ? "Database defaults" : "数据库默认值");
    saveScreenshot(list, "param_list_compare", english);
}

INSTANTIATE_TEST_SUITE_P(Languages, CompareWindowTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

} // namespace
