#include "GuiFixture.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "Bus.h"
#include "DeviceList.h"
#include "SerialMonitorPanel.h"
#include "ShellWorld.h"
#include "ShutdownSignals.h"
#include <QLineEdit>
#include <QPushButton>

#include <QAction>
#include <QTest>
#include <QTreeWidget>
#include <csignal>
#include <map>
#include <sys/stat.h>

namespace {

TEST_F(GuiTest, NoChangeWritesNoSettingsButExpansionStillSavesDevices) {
    writeSettings();
    writeDevices({{"A", 1, 0x01}, {"B", 2}});
    start();
    const QByteArray settingsBefore = readFile("SysSet.dll");
    const QByteArray devicesBefore = readFile("dJSON.dll");
    application->onSecondTick();
    ASSERT_FALSE(shellWorld().settings.anyChanged());
    closeWindow();
    EXPECT_EQ(readFile("SysSet.dll"), settingsBefore);
    EXPECT_EQ(readFile("dJSON.dll"), devicesBefore); // nothing changed: not rewritten

    resetShellWorld();
    resetMessageLog();
    start();
    window->tree()->topLevelItem(0)->setExpanded(false);
    window->tree()->topLevelItem(1)->setExpanded(true);
    closeWindow();
    EXPECT_EQ(readFile("SysSet.dll"), settingsBefore);
    DeviceList reread(dir.path() + "/");
    ASSERT_EQ(reread.count(), 2);
    EXPECT_EQ(reread.at(0)->imageByte(1) & 1, 0);
    EXPECT_EQ(reread.at(1)->imageByte(1) & 1, 1);
}

// A run in which the user changes nothing leaves every file of the shipped data set as it was:
// the start-up placement of the window, the polling, the panels and labels showing live values
// and the clock's seconds are no changes.
TEST_F(GuiTest, ARunWithoutChangesLeavesEveryFileByteIdentical) {
    const QStringList files = {"SysSet.dll", "dJSON.dll", "DisplayLab.dll", "OscillRec.dll"};
    for (const QString& name : files) {
        QFile::remove(lst(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DD_TEST_LST "/") + name, lst(name))) << name.toStdString();
        QFile::setPermissions(lst(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    std::map<QString, QByteArray> before;
    for (const QString& name : files)
        before[name] = readFile(name);
    start(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return bus().counters.good > 20; }, 15000));
    for (int i = 0; i < 3; ++i)
        application->onSecondTick();
    ASSERT_FALSE(shellWorld().settings.anyChanged());
    closeWindow();
    for (const QString& name : files)
        EXPECT_EQ(readFile(name), before[name]) << name.toStdString() << " was rewritten";
}

// Files that are no files, or far too large, never hang or exhaust the program, and are never
// written over: a FIFO (which would block a reader for ever) or a 40 GB sparse file in place of
// each list file, at start-up and when the oscilloscope opens.
TEST_F(GuiTest, HostileListFilesAreRefusedNotReadAndNotReplaced) {
    for (const bool fifo : {true, false}) {
        resetShellWorld();
        resetMessageLog();
        const QStringList files = {"SysSet.dll", "dJSON.dll", "DisplayLab.dll", "OscillRec.dll"};
        for (const QString& name : files) {
            const QString path = lst(name);
            QFile::remove(path);
            if (fifo) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_TRUE(f.resize(qint64(40) * 1024 * 1024 * 1024));
            }
        }
        start();
        application->openOscilloscope();
        QStringList logged;
        for (int i = 0; i < messageLog().count(); ++i)
            logged << messageLog().at(i)->text;
        for (const QString& name : files)
            EXPECT_TRUE(logged.filter(name).size() > 0)
                << name.toStdString() << " not said: " << logged.join(" | ").toStdString();
        window->tree()->toggleShown(); // a change of the settings, written at shutdown if it could be
        closeWindow();
        for (const QString& name : files) {
            const QFileInfo after(lst(name));
            if (fifo)
                EXPECT_FALSE(after.isFile()) << name.toStdString() << " was replaced";
            else
                EXPECT_EQ(after.size(), qint64(40) * 1024 * 1024 * 1024) << name.toStdString();
        }
    }
}

// A window the user moved once it had settled is remembered.
TEST_F(GuiTest, AMovedWindowIsRemembered) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    for (int i = 0; i < 3; ++i)
        application->onSecondTick();
    window->move(window->pos() + QPoint(40, 30));
    const QPoint place = window->geometry().topLeft(); // stored without the frame
    closeWindow();
    const QString text = QString::fromUtf8(readFile("SysSet.dll"));
    EXPECT_TRUE(text.contains(QStringLiteral("FormLeft=%1").arg(place.x()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("FormTop=%1").arg(place.y()))) << text.toStdString();
}

TEST_F(GuiTest, OnlyTheChangedGroupIsWritten) {
    writeSettings(QString(), QStringLiteral("COM=SIM\nTimeMs=80\n"));
    writeDevices({{"A", 1}});
    start();
    window->findChild<QAction*>("N14")->trigger(); // hides the tree: group 0x0010
    window->port()->readIntervalMs = 55;           // changed without the Device bit: not written
    closeWindow();
    const QString text = QString::fromUtf8(readFile("SysSet.dll"));
    EXPECT_TRUE(text.contains("ShowTree=0"));
    EXPECT_TRUE(text.contains("FormWidth="));
    EXPECT_FALSE(text.contains("OutTimeMs"));
    EXPECT_FALSE(text.contains("English=")); // group 0x0020 untouched
}

TEST_F(GuiTest, SigtermRunsTheOrderlyShutdown) {
    writeSettings();
    writeDevices({{"A", 1, 0x01}});
    start();
    ASSERT_TRUE(installShutdownSignals(window.get()));
    window->tree()->topLevelItem(0)->setExpanded(false);
    std::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isShutDown(); }, 5000));
    DeviceList reread(dir.path() + "/");
    ASSERT_EQ(reread.count(), 1);
    EXPECT_EQ(reread.at(0)->imageByte(1) & 1, 0);
}

} // namespace

namespace {

TEST_F(GuiTest, SavedLinkSettingsAreWrittenAtShutdownButAPortOverrideIsNot) {
    writeSettings(QString(), QStringLiteral("COM=SIM\nTimeMs=80\nOutTimeMs=20\n"));
    writeDevices({{"A", 1}});
    AppOptions o = options();
    o.portOverride = "/dev/pts/77";
    start(o);
    EXPECT_EQ(window->port()->portName, "/dev/pts/77");
    EXPECT_TRUE(window->port()->isOpen());
    const QByteArray before = readFile("SysSet.dll");
    closeWindow();
    EXPECT_EQ(readFile("SysSet.dll"), before);

    resetShellWorld();
    resetMessageLog();
    start();
    SerialMonitorPanel* p = window->serialPanel();
    window->findChild<QAction*>("N8")->trigger();
    p->findChild<QLineEdit*>("Ed_SendMs")->setText("150");
    p->findChild<QLineEdit*>("Ed_ReadMs")->setText("25");
    p->findChild<QPushButton*>("But_Save")->click();
    closeWindow();
    const QString text = QString::fromUtf8(readFile("SysSet.dll"));
    EXPECT_TRUE(text.contains("TimeMs=150")) << text.toStdString();
    EXPECT_TRUE(text.contains("OutTimeMs=25"));
    EXPECT_TRUE(text.contains("COM=SIM"));
    EXPECT_FALSE(text.contains("ShowTree=0"));
}

} // namespace

namespace {
class NestedShutdownTest : public GuiTest {};

// Closing while a message box's loop runs (a signal, a timer) tears nothing down until the code
// that opened the box has returned; the shutdown then runs once, at the outer loop.
TEST_F(NestedShutdownTest, CloseInsideAMessageBoxWaitsForTheOuterLoop) {
    writeSettings();
    writeDevices({{"A", 1}, {"B", 2}});
    MainWindow& w = start();
    QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("start-up"), QMessageBox::Ok);
    bool tornDownInside = true;
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    QTimer::singleShot(40, &box, [&] {
        tornDownInside = w.isShutDown();
        box.accept(); // OK pressed later
    });
    box.exec();
    EXPECT_FALSE(tornDownInside);
    EXPECT_TRUE(w.closePending());
    ASSERT_NE(w.devices(), nullptr); // the code after the box still has its window
    w.buildTree();
    w.showPanelOf(w.devices()->at(0));
    for (int i = 0; i < 50 && !w.isShutDown(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(w.isShutDown());
    window.reset();
}

TEST_F(NestedShutdownTest, FailedSaveIsToldAtClose) {
    writeSettings();
    writeDevices({{"A", 1}});
    MainWindow& w = start();
    w.devices()->changed = true;
    QFile::remove(lst("dJSON.dll"));
    QDir().mkpath(lst("dJSON.dll"));
    closeWindow();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("Lst/dJSON.dll"))) << messages.last().toStdString();
}
} // namespace
