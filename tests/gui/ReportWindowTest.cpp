// The commissioning report window on the simulated bus: the drive is read with its progress
// shown and the report lands where the user chose (proposed in Data/); a drive that does not
// answer is said and gets no report.

#include "DeviceList.h"
#include "GuiFixture.h"
#include "OscilloscopeWindow.h"
#include "ReportDialog.h"
#include "ShellWorld.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

namespace {

TEST_F(GuiTest, ReportWindowReadsTheDriveAndWritesThePdf) {
    writeSettings();
    // Device 0 is station 1 and answers on the simulated bus; device 1 is station 9, where nothing
    // answers, and serves the second half of the test.
    writeDevices({{"A", 1}, {"Ghost", 9}});
    MainWindow& w = start(true);
    // A recording open in the oscilloscope goes into the report as a picture.
    QTreeWidgetItem* top = w.tree()->topLevelItem(0);
    for (int i = 0; i < top->childCount(); ++i)
        if (top->child(i)->text(0) == "示波器") {
            // The node is made current before the handler is called, because opening a view from
            // the tree works on the selected device.
            w.tree()->setCurrentItem(top->child(i));
            w.onTreeDoubleClick(top->child(i));
        }
    auto* scope = w.findChild<OscilloscopeWindow*>("OscillF");
    ASSERT_TRUE(scope);
    scope->onStartStop();
    // More than 20 stored entries are awaited before the recording is stopped, so that the report
    // has something to draw; 20 s is the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scope->recordingState().storedCount() > 20; }, 20000));
    scope->onStartStop();
    w.tree()->setCurrentItem(top);
    w.findChild<QAction*>("MenuReport")->trigger();
    ReportDialog* dlg = w.app().reportDialog();
    ASSERT_TRUE(dlg && dlg->isVisible());
    dlg->findChild<QLineEdit*>("siteEdit")->setText("Werk Süd 南厂");
    dlg->findChild<QLineEdit*>("operatorEdit")->setText("Wang Fang");
    const QString pdf = dir.path() + "/Data/first.pdf";
    // The fixture answers the save dialog with this path, so it has to be set before onWrite()
    // runs.
    dialogs.saveAnswer = pdf;
    dlg->onWrite();
    // onWrite() returns while the drive is still being read, hence the wait on running() before
    // the result is looked at.
    EXPECT_TRUE(dlg->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->running(); }, 60000));
    EXPECT_EQ(dlg->writtenFile(), pdf) << dlg->stateText().toStdString();
    ASSERT_FALSE(dialogs.fileDialogs.isEmpty());
    // The recorded dialog text holds the proposed name, which the chosen first.pdf replaces.
    EXPECT_TRUE(dialogs.fileDialogs.last().contains("/Data/report-1-"))
        << dialogs.fileDialogs.last().toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));
    auto* progress = dlg->findChild<QProgressBar*>("readProgress");
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_EQ(shellWorld().settings.report->site, "Werk Süd 南厂");
    EXPECT_EQ(shellWorld().settings.report->operatorName, "Wang Fang");
    EXPECT_TRUE(shellWorld().settings.report.isChanged());
    saveScreenshot(dlg, "report", false);
    if (qEnvironmentVariableIsSet("DD_SCREENSHOTS")) {
        // QFile::copy() does not overwrite, so an earlier copy has to go first.
        QFile::remove("/tmp/report_zh.pdf");
        QFile::copy(pdf, "/tmp/report_zh.pdf");
    }

    // A silent drive ends the run before a file is asked for, so the number of dialogs has to stay
    // as it is here.
    const qsizetype asked = dialogs.fileDialogs.size();
    w.app().openReport(w.devices()->at(1));
    EXPECT_EQ(dlg->findChild<QLineEdit*>("siteEdit")->text(), "Werk Süd 南厂");
    dlg->onWrite();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->running(); }, 30000));
    EXPECT_TRUE(dlg->stateText().contains("设备无应答")) << dlg->stateText().toStdString();
    EXPECT_TRUE(messages.last().contains("未生成报告")) << messages.last().toStdString();
    EXPECT_EQ(dialogs.fileDialogs.size(), asked);
}

} // namespace
