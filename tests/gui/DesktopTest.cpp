/*
 * Runs the main window on prepared files and checks the labels and animations on its desktop.
 * Settings, devices and labels are written before start(), because they are read while the window
 * comes up; closing it writes the labels back when shellWorld().labelsChanged is set. The tests
 * compare the widgets, the message log and the saved file. Those with damaged or oversized label
 * files check that saving does not lose what could not be loaded.
 */
#include "GuiFixture.h"
#include "Language.h"

#include "Bus.h"
#include "DesktopItems.h"
#include "DeviceList.h"
#include "OfflineMarks.h"
#include "ShellWorld.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QTest>

namespace {

class DesktopTest : public GuiTest {
protected:
    // Call before start(). WriteOnly empties an earlier file, and f closes when it goes out of
    // scope, so the content is on disk before the window reads it.
    void writeLabels(const QByteArray& json) {
        QFile f(lst("DisplayLab.dll"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
};

TEST_F(DesktopTest, LabelsLoadRefreshAndMoveInDragMode) {
    writeSettings();
    writeDevices({{"A", 1}});
    // The two dynamic labels belong to different stations: Addr 4097 (0x1001) to station 1 and
    // 4098 (0x1002) to station 2.
    writeLabels(
        "{\"Devs\":[{\"name1\":\"Pump room\",\"Addr\":\"65535\",\"Left\":\"10\",\"Top\":\"20\","
        "\"Color\":\"255\",\"Size\":\"12\",\"Styl\":\"1\"},{\"name1\":\"Hz output frequency\","
        "\"Addr\":\"4097\",\"dot\":\"2\",\"AddNo\":\"1\",\"Left\":\"30\",\"Top\":\"40\",\"Color\":\"0\","
        "\"Size\":\"12\",\"Styl\":\"0\"},{\"name1\":\"V "
        "bus\",\"Addr\":\"4098\",\"dot\":\"1\",\"AddNo\":\"2\","
        "\"Left\":\"30\",\"Top\":\"80\",\"Color\":\"0\",\"Size\":\"12\",\"Styl\":\"0\"}]}");
    MainWindow& w = start();
    DesktopItems* d = w.desktopItems();
    ASSERT_EQ(d->staticLabels().size(), 1u);
    ASSERT_EQ(d->dynamicLabels().size(), 2u);
    QLabel* room = d->staticLabels()[0];
    EXPECT_EQ(room->text(), "Pump room");
    EXPECT_EQ(room->pos(), QPoint(10, 20));
    EXPECT_TRUE(room->font().bold());
    // The colour number holds red in its low byte, so 255 is pure red, not blue.
    EXPECT_EQ(room->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QLabel* hz = d->dynamicLabels()[0];
    EXPECT_EQ(hz->text(), "-.- Hz"); // nothing read yet

    // A reply of station 1 refreshes its labels only, at the next frame.
    Device* dev = w.devices()->at(0);
    // 5000 with the label's dot of 2 shows as 50.00. The value at 0x1002 is also stored for
    // station 1, but the V label reads that address on station 2 and so keeps its placeholder.
    dev->storeValue(0x1001, 5000, 0);
    dev->storeValue(0x1002, 3000, 0);
    const std::array<uint8_t, 9> frame{};
    w.onReply(ReplyEvent{dev, 0x1001, {}, frame});
    waitForFrame();
    EXPECT_EQ(hz->text(), "50.00 Hz");
    EXPECT_EQ(d->dynamicLabels()[1]->text(), "-.- V");

    // Outside drag mode nothing moves; in drag mode a release moves the label and marks the file.
    QTest::mousePress(room, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(room, Qt::LeftButton, {}, QPoint(32, 2));
    EXPECT_EQ(room->pos(), QPoint(10, 20));
    d->dragMode = true;
    QTest::mousePress(room, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(room, Qt::LeftButton, {}, QPoint(32, 2));
    // The label moves by the distance from press to release: 32 - 2 = 30 to the right, so Left
    // goes from 10 to 40.
    EXPECT_EQ(room->pos(), QPoint(40, 20));
    EXPECT_TRUE(shellWorld().labelsChanged);
    closeWindow();
    const QByteArray saved = readFile("DisplayLab.dll");
    EXPECT_TRUE(saved.contains("\"Left\":\"40\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("\"AddNo\":\"2\""));
}

TEST_F(DesktopTest, BadLabelsFileIsLoggedAndTheRunGoesOn) {
    writeSettings();
    writeDevices({{"A", 1}});
    // This element has a name but no Addr, so it cannot become a label.
    writeLabels("{\"Devs\":[{\"name1\":\"x\"}]}");
    MainWindow& w = start();
    EXPECT_TRUE(w.desktopItems()->staticLabels().empty());
    bool logged = false;
    for (int i = 0; i < messageLog().count(); ++i)
        logged = logged || messageLog().at(i)->source == "GetJSON=0";
    EXPECT_TRUE(logged);
}

namespace {
QByteArray staticLabel(const QByteArray& name, int left = 1) {
    return "{\"name1\":\"" + name + "\",\"Addr\":\"65535\",\"Left\":\"" + QByteArray::number(left) +
           "\",\"Top\":\"2\",\"Color\":\"0\",\"Size\":\"9\",\"Styl\":\"0\"}";
}
} // namespace

TEST_F(DesktopTest, PartlyBadLabelsFileKeepsTheUnreadLabelsOnSave) {
    writeSettings();
    writeDevices({{"A", 1}});
    // Two kinds of bad element: an object whose Addr is not a number, and an array in place of an
    // object. The label between them must still load.
    writeLabels("\xEF\xBB\xBF{\"Devs\":[" + staticLabel("first") + ",{\"name1\":\"broken\",\"Addr\":\"x\"}," +
                staticLabel("third") + ",[1,2]]}");
    MainWindow& w = start();
    ASSERT_EQ(w.desktopItems()->staticLabels().size(), 2u);
    // A label moved: the file is written at close.
    w.desktopItems()->staticLabels()[0]->move(77, 2);
    // Calling move() directly bypasses the drag handling that sets this flag, so it is set here to
    // make the close write the file.
    shellWorld().labelsChanged = true;
    closeWindow();
    const QByteArray saved = readFile("DisplayLab.dll");
    EXPECT_TRUE(saved.contains("\"Left\":\"77\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("{\"Addr\":\"x\",\"name1\":\"broken\"}")) << saved.constData();
    EXPECT_TRUE(saved.contains("[1,2]")) << saved.constData();
    EXPECT_TRUE(saved.contains("third"));
    EXPECT_TRUE(shellWorld().failedSaves.isEmpty());
}

TEST_F(DesktopTest, UnparsableLabelsFileIsNeverSavedOver) {
    writeSettings();
    writeDevices({{"A", 1}});
    const QByteArray broken = "{\"Devs\":[" + staticLabel("a") + ",";
    writeLabels(broken);
    MainWindow& w = start();
    bool named = false;
    for (int i = 0; i < messageLog().count(); ++i)
        named = named || messageLog().at(i)->text.startsWith("Lst/DisplayLab.dll: ");
    EXPECT_TRUE(named);
    // The changed flag makes shutdown() attempt a save, so an untouched file proves a refusal and
    // not just that there was nothing to write. The refusal is also recorded in failedSaves and
    // the log.
    shellWorld().labelsChanged = true;
    w.shutdown();
    EXPECT_EQ(readFile("DisplayLab.dll"), broken);
    EXPECT_TRUE(shellWorld().failedSaves.contains("Lst/DisplayLab.dll"));
    bool said = false;
    for (int i = 0; i < messageLog().count(); ++i)
        said = said || (messageLog().at(i)->source == "SaveJSON" &&
                        messageLog().at(i)->text.contains("Lst/DisplayLab.dll: not saved"));
    EXPECT_TRUE(said);
    closeWindow();
}

TEST_F(DesktopTest, FiftyThousandLabelsAreCappedAndKeptInTheFile) {
    writeSettings();
    writeDevices({{"A", 1}});
    QByteArray file = "{\"Devs\":[";
    const int n = 50000;
    for (int i = 0; i < n; ++i) {
        if (i) file += ',';
        file += staticLabel("L" + QByteArray::number(i), i % 500);
    }
    file += "]}";
    writeLabels(file);
    MainWindow& w = start();
    EXPECT_EQ(w.desktopItems()->staticLabels().size(), size_t(kMaxDesktopLabels));
    bool logged = false;
    for (int i = 0; i < messageLog().count(); ++i)
        logged = logged || messageLog().at(i)->text.contains(
                               QStringLiteral("%1 more not loaded").arg(n - kMaxDesktopLabels));
    EXPECT_TRUE(logged);
    w.grab(); // painting them all does not overflow
    shellWorld().labelsChanged = true;
    closeWindow();
    const QByteArray saved = readFile("DisplayLab.dll");
    EXPECT_TRUE(saved.contains("\"L49999\"")) << saved.size();
    // Each element has one name1 key, so counting the key counts the labels: those loaded up to
    // the cap plus the unread rest must make 50000 again.
    EXPECT_EQ(saved.count("\"name1\""), n);
}

TEST_F(DesktopTest, AnimationPlacedByDefaultAndPlaysWhileRunning) {
    writeSettings();
    writeDevices({{"A", 1}, {"B", 2}, {"C", 3}});
    // Device C shows picture slot 2 with default placement.
    {
        QFile f(lst("dJSON.dll"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray json = f.readAll();
        f.close();
        DevSpec c{"C", 3};
        // This has to equal the text writeDevices stored for the device, or the replacement below
        // finds nothing. Characters 6 and 7 hold the picture slot, and 02 goes with animat2.gif,
        // copied before the start.
        QString hex = deviceHex(c);
        QString withPicture = hex;
        withPicture.replace(6, 2, "02");
        json.replace(hex.toLatin1(), withPicture.toLatin1());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(DD_TEST_LST "/animat2.gif"), lst("animat2.gif")));
    MainWindow& w = start();
    Device* dev = w.devices()->at(2);
    auto* img = qobject_cast<QLabel*>(dev->animation);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->geometry(), QRect(370, 460, 105, 105));
    EXPECT_EQ(w.devices()->at(0)->animation, nullptr);
    dev->runningValue = 100;
    // refreshAnimation turns runningValue into the movie's state: 100 plays, 0 stops.
    w.desktopItems()->refreshAnimation(dev);
    EXPECT_EQ(img->movie()->state(), QMovie::Running);
    dev->runningValue = 0;
    w.desktopItems()->refreshAnimation(dev);
    EXPECT_EQ(img->movie()->state(), QMovie::NotRunning);

    // A running drive that falls silent stops playing; back on-line it plays again.
    dev->runningValue = 100;
    w.desktopItems()->refreshAnimation(dev);
    auto mark = [&w] {
        applyLanguage(false);
        markSilentStations(w.devices(), w.scheduler(), w.findChild<QWidget*>("DetailPan"), w.desktopItems(),
                           nullptr);
    };
    // The clock jumps to 1000 while lastReplyTick keeps its earlier value, so the drive counts as
    // silent. runningValue stays 100, so silence alone stops the movie; a last reply at tick 1000
    // makes the age 0 and it plays again.
    bus().counters.secondsTick = 1000;
    mark();
    EXPECT_EQ(img->movie()->state(), QMovie::NotRunning);
    dev->lastReplyTick = 1000;
    mark();
    EXPECT_EQ(img->movie()->state(), QMovie::Running);
}

} // namespace
