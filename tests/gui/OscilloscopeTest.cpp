// The oscilloscope window from the tree: recording from replies, the close guard, a cursor
// dragged over the curves, wave files saved and reopened (and a broken one refused), CSV and
// picture export, and the channel settings window, in Chinese and English.

#include "Bus.h"
#include "ChannelSettingsDialog.h"
#include "CsvLogWriter.h"
#include "Device.h"
#include "GuiFixture.h"
#include "OscilloscopeWindow.h"
#include "PollScheduler.h"
#include "SelectedDevice.h"
#include "ShellWorld.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class OscilloscopeTest : public GuiTest, public ::testing::WithParamInterface<bool> {
protected:
    bool english() const { return GetParam(); }
    QString text(const char* en, const char* zh) const { return QString::fromUtf8(english() ? en : zh); }

    // channelFile: the channel file's text; empty: the shipped file.
    OscilloscopeWindow* openFromTree(const QByteArray& channelFile = {}) {
        writeSettings(english() ? QStringLiteral("English=1\n") : QString());
        // Channel 4 refers to a record the channel list does not have.
        QFile settings(lst(QStringLiteral("SysSet.dll")));
        EXPECT_TRUE(settings.open(QIODevice::Append));
        settings.write("\n[CHART]\nOsci_Val1=0\nOsci_Val2=2\nOsci_Val3=3\nOsci_Val4=99\n");
        settings.close();
        if (channelFile.isEmpty()) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(DD_TEST_LST "/OscillRec.dll"),
                                    lst(QStringLiteral("OscillRec.dll"))));
        } else {
            QFile f(lst(QStringLiteral("OscillRec.dll")));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(channelFile);
        }
        writeDevices({{"A", 1}});
        MainWindow& w = start();
        QTreeWidgetItem* node = nullptr;
        QTreeWidgetItem* top = w.tree()->topLevelItem(0);
        for (int i = 0; top && i < top->childCount(); ++i)
            if (top->child(i)->text(0) == text("Oscilloscope", "示波器")) node = top->child(i);
        EXPECT_TRUE(node);
        if (!node) return nullptr;
        EXPECT_TRUE(node->data(0, Qt::UserRole).toBool());
        w.tree()->setCurrentItem(node);
        w.onTreeDoubleClick(node);
        auto* osc = w.findChild<OscilloscopeWindow*>(QStringLiteral("OscillF"));
        if (osc) {
            osc->clock = [this] { return now; };
            EXPECT_TRUE(QTest::qWaitForWindowExposed(osc));
        }
        return osc;
    }

    // n replies while the drive ramps: frequency, current and bus voltage rise.
    void replies(OscilloscopeWindow* osc, int n) {
        Device* dev = selectedDevice();
        for (int i = 0; i < n; ++i, ++sampled) {
            dev->storeValue(0x7000, uint16_t(std::min(5000, 15 * sampled)), 0);
            dev->storeValue(0x7002, uint16_t(5000 + 3 * sampled), 0);
            dev->storeValue(0x7004, uint16_t(600 + 2 * sampled), 0);
            osc->onReply(ReplyEvent{});
            now += 32;
            if (i % 25 == 24) osc->onDrawTick();
        }
    }

    void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    QString dataFile(const QString& name) const { return dir.path() + QStringLiteral("/Data/") + name; }

    int64_t now = 1000;
    int sampled = 0;
};

TEST_P(OscilloscopeTest, RecordMeasureSaveAndReopen) {
    OscilloscopeWindow* osc = openFromTree();
    ASSERT_TRUE(osc);
    // The window names the drive it records.
    EXPECT_TRUE(osc->windowTitle().startsWith(text("oscilloscope ", "示波器 ") + "A "))
        << osc->windowTitle().toStdString();
    EXPECT_TRUE(osc->windowTitle().endsWith("=1")) << osc->windowTitle().toStdString();
    QTableWidget* grid = osc->grid();
    EXPECT_EQ(grid->item(0, 0)->text(), "√CH1");
    EXPECT_EQ(grid->item(0, 1)->text(), "运行频率");
    EXPECT_EQ(grid->item(0, 8)->text(), "Hz");
    EXPECT_EQ(grid->item(3, 0)->text(), "CH4"); // no such record: an empty channel
    EXPECT_EQ(grid->item(3, 1)->text(), "");
    EXPECT_EQ(grid->horizontalHeaderItem(7)->text(), text("Mean", "平均值"));
    EXPECT_EQ(grid->horizontalHeaderItem(9)->text(), text("RMS", "有效值"));

    auto* startButton = osc->findChild<QPushButton*>(QStringLiteral("But_OK"));
    ASSERT_TRUE(startButton);
    EXPECT_EQ(startButton->text(), text("Start", "开始"));
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_TRUE(osc->recording());
    EXPECT_EQ(startButton->text(), text("Stop", "停止"));
    replies(osc, 300);
    ScopeChart* chart = osc->chart();
    EXPECT_EQ(chart->pointCount(0), 100);
    EXPECT_TRUE(chart->shown(0));
    EXPECT_FALSE(chart->shown(3));
    EXPECT_DOUBLE_EQ(chart->curveValues(0).back(), 15 * 299 / 1000.0);
    EXPECT_NEAR(osc->recordingState().periodMs(), 32.0, 0.2);

    // Closing while recording is refused.
    osc->close();
    EXPECT_TRUE(osc->isVisible());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), text("stop record wave and quit", "停止录波后才可以退出"));
    QTest::mouseClick(startButton, Qt::LeftButton);
    EXPECT_FALSE(osc->recording());

    // Drag the first vertical cursor to the right.
    const int x1 = osc->cursorPixels()[0];
    const int y = chart->plotRect().center().y();
    ASSERT_TRUE(chart->plotRect().contains(x1 + 60, y));
    send(chart, QEvent::MouseButtonPress, {x1 + 5, y}, Qt::LeftButton);
    send(chart, QEvent::MouseMove, {x1 + 60, y}, Qt::LeftButton);
    send(chart, QEvent::MouseButtonRelease, {x1 + 60, y}, Qt::NoButton);
    // The cursor stands on the sample nearest the pointer.
    const double perSample = chart->xAxis->coordToPixel(1) - chart->xAxis->coordToPixel(0);
    EXPECT_NEAR(osc->cursorPixels()[0], x1 + 60, perSample / 2 + 1);
    EXPECT_TRUE(grid->item(0, 2)->text().endsWith(' '));
    EXPECT_FALSE(grid->item(0, 5)->text().isEmpty());
    EXPECT_TRUE(osc->findChild<QLabel*>(QStringLiteral("Lab_X"))->text().startsWith("△t="));
    EXPECT_EQ(grid->item(3, 2)->text(), ""); // the empty channel is not measured
    saveScreenshot(osc, "oscilloscope", english());

    // Save, refuse a broken file, reopen.
    dialogs.fileAnswers << dataFile("w1");
    osc->onSaveWave();
    QFile saved(dataFile("w1.dll"));
    ASSERT_TRUE(saved.exists());
    EXPECT_EQ(saved.size(), 72 + 3 * 2 * 300);
    QFile bad(dataFile("bad.dll"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(40, '\x03'));
    bad.close();
    dialogs.fileAnswers << dataFile("bad.dll");
    osc->onOpenWave();
    EXPECT_TRUE(messages.last().startsWith("bad.dll")) << messages.last().toStdString();
    EXPECT_EQ(osc->recordingState().writeIndex(), 300); // the recording is untouched
    dialogs.fileAnswers << dataFile("w1.dll");
    osc->onOpenWave();
    EXPECT_EQ(osc->recordingState().writeIndex(), 300);
    EXPECT_EQ(window->statusText(StatusSlot::Notice), "Size=1872 Len= 600");
    EXPECT_EQ(chart->pointCount(0), 100);
    EXPECT_TRUE(chart->shown(2));
    EXPECT_EQ(grid->item(2, 0)->text(), "√CH3");

    dialogs.fileAnswers << dataFile("w1.csv") << dataFile("w1.png");
    osc->onExportCsv();
    osc->onSavePicture();
    QFile csv(dataFile("w1.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readLine().startsWith("\xEF\xBB\xBFTime(ms),运行频率(Hz)"));
    EXPECT_FALSE(QImage(dataFile("w1.png")).isNull());

    const size_t cyclic = bus().queues.cyclic.size();
    osc->close();
    EXPECT_FALSE(osc->isVisible());
    EXPECT_EQ(bus().queues.cyclic.size(), cyclic); // two requests: the list was left alone
    EXPECT_FALSE(window->scheduler()->onReplyForWindow);
}

TEST_P(OscilloscopeTest, ChannelSettingsRefuseScaleZeroAndSaveTheFileAtExit) {
    OscilloscopeWindow* osc = openFromTree();
    ASSERT_TRUE(osc);
    osc->onGridDoubleClicked(1, 1);
    ChannelSettingsDialog* set = osc->channelSettings();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->objectName(), "OscillSetF");
    EXPECT_TRUE(set->isVisible());
    EXPECT_EQ(set->windowTitle(), text("Parameter settings", "参数设置"));
    auto* scale = set->findChild<QLineEdit*>(QStringLiteral("scaleEdit"));
    EXPECT_EQ(set->findChild<QLineEdit*>(QStringLiteral("addressEdit"))->text(), "28676");
    saveScreenshot(set, "oscilloscope_channel", english());
    scale->setText(QStringLiteral("0"));
    set->onSave();
    EXPECT_EQ(messages.last(), "Input Error");
    EXPECT_TRUE(set->isVisible());
    scale->setText(QStringLiteral("500"));
    set->findChild<QComboBox*>(QStringLiteral("channelCombo"))->setEditText(QStringLiteral("电流"));
    set->onSave();
    EXPECT_FALSE(set->isVisible());
    EXPECT_EQ(osc->channels()[2].scale, 500);
    EXPECT_EQ(osc->channels()[2].name1, "电流");
    EXPECT_EQ(osc->grid()->item(1, 1)->text(), "电流");
    EXPECT_TRUE(shellWorld().channelsChanged);
    osc->collectLayout();
    const QByteArray file = readFile(QStringLiteral("OscillRec.dll"));
    EXPECT_TRUE(file.contains("\"scale\":\"500\"")) << file.left(300).toStdString();
    EXPECT_EQ(shellWorld().settings.oscilloscope->channelRecords[3], 99);
}

QStringList bottomLabels(ScopeChart* chart) {
    QStringList out;
    auto ticker = chart->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    for (const QString& t : ticker->ticks())
        out << t;
    return out;
}

// Scrolling moves the time labels and the cursor readings with the curves; zooming out after the
// recording stopped fills the chart with the recording; the legend and the hover readout give
// each channel's unit; the exported picture carries a title line.
TEST_P(OscilloscopeTest, LabelsAndReadingsDescribeWhatIsDrawn) {
    OscilloscopeWindow* osc = openFromTree();
    ASSERT_TRUE(osc);
    osc->onStartStop();
    replies(osc, 300);
    osc->onDrawTick();
    osc->onStartStop();
    ScopeRecording& rec = osc->recordingState();
    ScopeChart* chart = osc->chart();
    auto* timeLabel = osc->findChild<QLabel*>(QStringLiteral("Lab_X"));
    QTableWidget* grid = osc->grid();
    const double period = rec.periodMs();
    const auto labelFor = [&](int64_t sample) {
        return QString::asprintf("%0.1fs", double(sample) * period / 1000);
    };

    // The newest 100 of 300 samples: cursors on positions 33 and 67, i.e. samples 233 and 267.
    EXPECT_EQ(rec.firstVisibleSample(), 200);
    EXPECT_EQ(bottomLabels(chart).value(0), labelFor(210));
    EXPECT_EQ(grid->item(0, 2)->text(), QString::asprintf("%.2f ", 15 * 233 / 100.0));
    EXPECT_TRUE(timeLabel->text().contains(QString::asprintf("L1=%.0fms", 233 * period)))
        << timeLabel->text().toStdString();

    QTest::mouseClick(osc->findChild<QToolButton*>(QStringLiteral("But_Left")), Qt::LeftButton);
    EXPECT_EQ(rec.firstVisibleSample(), 190);
    EXPECT_EQ(bottomLabels(chart).value(0), labelFor(200));
    EXPECT_EQ(grid->item(0, 2)->text(), QString::asprintf("%.2f ", 15 * 223 / 100.0));
    EXPECT_TRUE(timeLabel->text().contains(QString::asprintf("L1=%.0fms", 223 * period)))
        << timeLabel->text().toStdString();
    QTest::mouseClick(osc->findChild<QToolButton*>(QStringLiteral("But_Right")), Qt::LeftButton);
    EXPECT_EQ(grid->item(0, 2)->text(), QString::asprintf("%.2f ", 15 * 233 / 100.0));

    // "⊙" twice after the stop: 150, then 220 samples across, all of them recorded ones.
    auto* zoomOut = osc->findChild<QToolButton*>(QStringLiteral("But_dec"));
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    EXPECT_EQ(rec.width(), 220);
    EXPECT_EQ(chart->pointCount(0), 220);
    EXPECT_DOUBLE_EQ(chart->xAxis->range().upper, 220);
    QTest::mouseClick(zoomOut, Qt::LeftButton); // 330: wider than the recording
    EXPECT_EQ(chart->pointCount(0), 300);
    EXPECT_DOUBLE_EQ(chart->xAxis->range().upper, 299); // the view fits the recorded span
    EXPECT_EQ(bottomLabels(chart).value(9), labelFor(290));

    // The legend: each shown channel's name, unit and how the axis shows it.
    QStringList legend;
    for (int i = 0; i < chart->legend->itemCount(); ++i)
        legend << static_cast<QCPPlottableLegendItem*>(chart->legend->item(i))->plottable()->name();
    EXPECT_TRUE(legend.contains("运行频率 Hz ×10")) << legend.join(" | ").toStdString();
    EXPECT_EQ(legend.size(), 3);

    // Hovering gives each channel in its own unit.
    const QPoint at(int(chart->xAxis->coordToPixel(100)), chart->plotRect().center().y());
    send(chart, QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_TRUE(chart->toolTip().contains(QString::asprintf("运行频率: %.2f Hz", 15 * 100 / 100.0)))
        << chart->toolTip().toStdString();

    dialogs.fileAnswers << dataFile("titled.png");
    osc->onSavePicture();
    const QImage picture(dataFile("titled.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.height(), chart->height()); // the title line above the chart
    if (qEnvironmentVariableIsSet("DD_SCREENSHOTS"))
        picture.save(QStringLiteral("/tmp/oscilloscope_export_%1.png").arg(english() ? "en" : "zh"));
}

// "Log to file": every sample of the channels with a record goes to a CSV in Data/, in units.
TEST_P(OscilloscopeTest, LogToFileWritesEverySampleInUnits) {
    OscilloscopeWindow* osc = openFromTree();
    ASSERT_TRUE(osc);
    auto* logButton = osc->findChild<QPushButton*>(QStringLiteral("CkB_LogFile"));
    ASSERT_TRUE(logButton);
    EXPECT_EQ(logButton->text(), text("Log to file", "记录到文件"));
    logButton->click();
    ASSERT_TRUE(logButton->isChecked());
    osc->onStartStop();
    ASSERT_TRUE(osc->log().active());
    replies(osc, 120);
    osc->onStartStop();
    EXPECT_FALSE(osc->log().active());
    ASSERT_EQ(osc->log().files().size(), 1);
    EXPECT_EQ(osc->log().rows(), 120);
    QFile f(osc->log().files()[0]);
    EXPECT_TRUE(QFileInfo(f).absolutePath().endsWith("/Data"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const csvlog::Parsed p = csvlog::parse(f.readAll());
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.header.value(0), "Drive,A");
    EXPECT_EQ(p.header.value(1), "Station,1");
    EXPECT_EQ(p.columns, QStringList({"Time(ms)", "运行频率(Hz)", "输出电流(A)", "母线电压(V)"}));
    ASSERT_EQ(p.rows.size(), 120u);
    // Frequency 0x7000 (2 decimals), current 0x7004 (2 decimals), bus voltage 0x7002 (1 decimal).
    EXPECT_EQ(p.rows[0], QStringList({"0", "0.00", "6.00", "500.0"}));
    EXPECT_EQ(p.rows[119], QStringList({QString::number(119 * 32), "17.85", "8.38", "535.7"}));

    // Switched on in the middle of a recording, the log starts there; switched off, it ends.
    logButton->click();
    osc->onStartStop();
    replies(osc, 10);
    EXPECT_FALSE(osc->log().active());
    logButton->click();
    EXPECT_TRUE(osc->log().active());
    replies(osc, 7);
    logButton->click();
    EXPECT_FALSE(osc->log().active());
    EXPECT_EQ(osc->log().rows(), 7);
    osc->onStartStop();
}

// One bad field in record 3 of the shipped channel file: the window says so, and storing channel 1
// unchanged then ending the program writes back all sixteen records, the bad one as it was.
TEST_P(OscilloscopeTest, APartlyReadChannelFileIsSaidAndWrittenBackWhole) {
    QFile shipped(QStringLiteral(DD_TEST_LST "/OscillRec.dll"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray text = shipped.readAll();
    const qsizetype third = text.indexOf("\"dot\":\"2\"", text.indexOf("输出电流"));
    ASSERT_GT(third, 0);
    text.replace(third, 9, "\"dot\":\"x\"");
    OscilloscopeWindow* osc = openFromTree(text);
    ASSERT_TRUE(osc);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("OscillRec.dll") && messages.last().contains("record 3"))
        << messages.last().toStdString();
    EXPECT_EQ(osc->channels().size(), 2u);
    osc->onGridDoubleClicked(0, 1);
    osc->channelSettings()->onSave();
    osc->collectLayout();
    const QByteArray saved = readFile(QStringLiteral("OscillRec.dll"));
    EXPECT_EQ(saved.count("\"name1\""), 16);
    EXPECT_TRUE(saved.contains("\"dot\":\"x\""));
    EXPECT_TRUE(saved.contains("AC输出功率"));
}

// A channel file whose "Devs" is no list is named with its fault and left as it is.
TEST_P(OscilloscopeTest, AChannelFileWithoutAListIsSaidAndLeftAlone) {
    OscilloscopeWindow* osc = openFromTree("{\"Devs\":{\"name1\":\"a\"}}");
    ASSERT_TRUE(osc);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains("\"Devs\"")) << messages.last().toStdString();
    shellWorld().channelsChanged = true;
    osc->collectLayout();
    EXPECT_EQ(readFile(QStringLiteral("OscillRec.dll")), "{\"Devs\":{\"name1\":\"a\"}}");
}

// The save dialog asks about the name as typed; the ".dll" added to it may name a recording that
// exists, and that is not replaced without a Yes.
TEST_P(OscilloscopeTest, SavingOverAnExistingRecordingAsksFirst) {
    OscilloscopeWindow* osc = openFromTree();
    ASSERT_TRUE(osc);
    osc->onStartStop();
    replies(osc, 50);
    osc->onStartStop();
    QDir().mkpath(dir.path() + QStringLiteral("/Data"));
    QFile old(dataFile("mywave.dll"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the recording of yesterday");
    old.close();
    dialogs.confirmAnswer = false;
    dialogs.fileAnswers << dataFile("mywave");
    osc->onSaveWave();
    ASSERT_FALSE(dialogs.questions.isEmpty());
    EXPECT_TRUE(dialogs.questions.last().contains("mywave.dll")) << dialogs.questions.last().toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the recording of yesterday");
    old.close();
    dialogs.confirmAnswer = true;
    dialogs.fileAnswers << dataFile("mywave");
    osc->onSaveWave();
    EXPECT_EQ(QFileInfo(dataFile("mywave.dll")).size(), 72 + 3 * 2 * 50);
}

// Closing the main window (as SIGTERM does) while the scope records stops the recording and
// takes the scope window along: nothing is left on screen to keep the process alive.
TEST_P(OscilloscopeTest, ClosingTheMainWindowWhileRecordingEndsEverything) {
    OscilloscopeWindow* osc = openFromTree();
    ASSERT_TRUE(osc);
    QTest::mouseClick(osc->findChild<QPushButton*>(QStringLiteral("But_OK")), Qt::LeftButton);
    ASSERT_TRUE(osc->recording());
    window->close();
    EXPECT_TRUE(window->isShutDown());
    EXPECT_FALSE(osc->recording());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, OscilloscopeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

} // namespace
