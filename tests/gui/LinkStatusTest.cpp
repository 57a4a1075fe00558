// The status bar tells the truth about the link: polling paused by the serial monitor, the
// port's name and state, a vanished port shown closed and reopened when it comes back.
#include "GuiFixture.h"
#include "Language.h"

#include "Bus.h"
#include "Device.h"
#include "DeviceList.h"
#include "OfflineMarks.h"
#include "PollScheduler.h"
#include "PortSwitch.h"
#include "PortWatch.h"
#include "QtCommPort.h"
#include "SerialMonitorPanel.h"
#include "ShellWorld.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <fcntl.h>
#include <pty.h>
#include <span>
#include <unistd.h>

namespace {

class LinkStatusTest : public GuiTest {};

// The one-shot lines of a drive type's section (control byte below 89) go out whenever the port
// opens: at start, and again after a reopen by the user or by the watch, since the drives may
// have been powered anew. Here 03 0100 0001 with two retries.
TEST_F(LinkStatusTest, SectionOneShotRequestsGoOutOnEveryOpen) {
    writeSettings();
    QByteArray text = readFile("SysSet.dll");
    text.replace("[TB20]\n", "[TB20]\n030100=000102\n");
    {
        QFile f(lst("SysSet.dll"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    writeDevices({{"A", 1}});
    AppOptions o = options(true);
    o.startTimers = false; // ticked here: nothing leaves behind the test's back
    start(o);
    ASSERT_TRUE(window->port()->isOpen());
    // Records of the line waiting; fresh: with none of their retries used yet.
    const auto waiting = [this](bool fresh) {
        int n = 0;
        for (const CommandRecord& r : bus().queues.oneShot)
            n += r.station() == 1 && r.function() == 3 && r.address() == 0x0100 &&
                 (!fresh || r.control() == 2);
        return n;
    };
    const auto queued = [&waiting] { return waiting(true); };
    EXPECT_EQ(queued(), 1); // the start-up open

    // The simulated drive does not answer this register: three attempts, then it is dropped.
    int attempts = 0;
    const auto count = [&attempts](std::span<const uint8_t> request) {
        attempts += request.size() >= 4 && request[1] == 3 && request[2] == 0x01 && request[3] == 0x00;
    };
    PollScheduler* s = window->scheduler();
    QObject::connect(s, &PollScheduler::answered, [&](const ReplyEvent& e, bool) { count(e.request); });
    QObject::connect(s, &PollScheduler::timedOut, count);
    for (int i = 0; i < 150 && waiting(false) > 0; ++i) {
        QTest::qWait(5); // the simulated line answers on the event loop
        for (int k = 0; k < s->pollIntervalMs / 10; ++k)
            s->onTick();
    }
    EXPECT_EQ(waiting(false), 0);
    EXPECT_EQ(attempts, 3);

    auto* openButton = window->serialPanel()->findChild<QPushButton*>("But_Open");
    openButton->click(); // closed by the user
    ASSERT_FALSE(window->port()->isOpen());
    openButton->click(); // and opened again
    ASSERT_TRUE(window->port()->isOpen());
    EXPECT_EQ(queued(), 1);

    bus().queues.oneShot.clear();
    window->port()->close(); // vanished: the watch reopens it
    application->checkPort();
    ASSERT_TRUE(window->port()->isOpen());
    EXPECT_EQ(queued(), 1);
}

TEST_F(LinkStatusTest, PausedPollingIsShownAndTheMenuItemResumesIt) {
    SerialMonitorPanel* p = openSerialPanel();
    EXPECT_TRUE(window->pausedStatusText().isEmpty());
    QTest::keyClicks(p->findChild<QLineEdit*>("Ed_Send"), "01 03 00 00 00 01");
    EXPECT_FALSE(window->scheduler()->pollingEnabled());
    EXPECT_TRUE(window->pausedStatusText().contains("轮询已暂停"))
        << window->pausedStatusText().toStdString();
    // Hiding the panel with the menu item resumes polling as its X does.
    window->findChild<QAction*>("N8")->trigger();
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(window->scheduler()->pollingEnabled());
    EXPECT_TRUE(window->pausedStatusText().isEmpty());
}

TEST_F(LinkStatusTest, RawSendPausesAndTheCloseButtonResumes) {
    SerialMonitorPanel* p = openSerialPanel(QStringLiteral("English=1"));
    p->findChild<QLineEdit*>("Ed_Send")->setText("01 03 00 00 00 01");
    p->findChild<QPushButton*>("But_Send")->click();
    EXPECT_FALSE(window->scheduler()->pollingEnabled());
    EXPECT_TRUE(window->pausedStatusText().contains("Polling paused"));
    p->findChild<QPushButton*>("But_X")->click();
    EXPECT_TRUE(window->scheduler()->pollingEnabled());
    EXPECT_TRUE(window->pausedStatusText().isEmpty());
}

TEST_F(LinkStatusTest, PortNameAndStateInTheStatusBar) {
    SerialMonitorPanel* p = openSerialPanel();
    EXPECT_EQ(window->portStatusText(), "串口 SIM 已打开");
    p->findChild<QPushButton*>("But_Open")->click();
    EXPECT_EQ(window->portStatusText(), "串口 SIM 已关闭");
}

TEST(PortFailure, ReasonsInBothLanguages) {
    applyLanguage(true);
    EXPECT_EQ(portFailureText(QSerialPort::PermissionError), "permission denied");
    EXPECT_EQ(portFailureText(QSerialPort::DeviceNotFoundError), "no such device");
    applyLanguage(false);
    EXPECT_EQ(portFailureText(QSerialPort::PermissionError), "没有访问权限");
    EXPECT_EQ(portFailureText(QSerialPort::DeviceNotFoundError), "设备不存在");
}

// A pty behind a fixed path (a symbolic link) stands for a USB adapter: closing the master
// makes the port vanish, a new pty behind the same path brings it back.
// A network port that did not connect at once: the watch takes it once the connection is made;
// a port that failed for good is not tried again on its own.
TEST(PortWatchRetry, APortStillConnectingIsTakenOnceItConnects) {
    class ConnectingPort : public CommPort {
    public:
        bool inProgress = true;
        bool ready = false;
        bool opened = false;
        int opens = 0;
        bool open(QString* = nullptr) override {
            ++opens;
            opened = ready;
            return opened;
        }
        void close() override { opened = false; }
        bool isOpen() const override { return opened; }
        bool write(const uint8_t*, int) override { return false; }
        bool allWritten() const override { return true; }
        bool connecting() const override { return inProgress && !opened; }
    };
    ConnectingPort port;
    PortWatch watch(&port);
    watch.setFailed(QStringLiteral("connecting"));
    EXPECT_FALSE(watch.check()); // tried, still connecting
    EXPECT_EQ(port.opens, 1);
    port.ready = true;
    EXPECT_TRUE(watch.check());
    EXPECT_TRUE(port.isOpen());

    port.close();
    port.inProgress = false;
    watch.setFailed(QStringLiteral("refused"));
    const int opens = port.opens;
    EXPECT_FALSE(watch.check());
    EXPECT_EQ(port.opens, opens);
}

class VanishingPort {
public:
    explicit VanishingPort(const QString& path) : m_path(path) { plugIn(); }
    ~VanishingPort() { unplug(); }
    void plugIn() {
        char name[256] = {};
        ASSERT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        QFile::remove(m_path);
        ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(name), m_path));
    }
    void unplug() {
        if (m_master < 0) return;
        ::close(m_slave);
        ::close(m_master);
        m_master = m_slave = -1;
        QFile::remove(m_path);
    }

private:
    QString m_path;
    int m_master = -1;
    int m_slave = -1;
};

TEST_F(LinkStatusTest, VanishedPortIsShownClosedAndReopenedWhenItComesBack) {
    const QString path = dir.path() + QStringLiteral("/ttyDD");
    VanishingPort pty(path);
    writeSettings(QString(), QStringLiteral("COM=%1\nBaudRate=115200\n").arg(path));
    writeDevices({{"A", 1}});
    AppOptions o = options();
    o.portFactory = [](const QString&) -> std::unique_ptr<CommPort> {
        return std::make_unique<QtCommPort>();
    };
    start(o);
    ASSERT_TRUE(window->port()->isOpen());
    EXPECT_EQ(window->portStatusText(), "串口 " + path + " 已打开");

    window->devices()->at(0)->storeValue(0xF002, 2, 0); // read on this bus
    pty.unplug();
    // The port notices the hang-up on its next read; the watch then shows it closed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            application->checkPort();
            return !window->port()->isOpen();
        },
        3000));
    EXPECT_TRUE(window->portStatusText().contains("已关闭")) << window->portStatusText().toStdString();
    const int logged = messageLog().count();
    application->checkPort();
    application->checkPort();
    EXPECT_EQ(messageLog().count(), logged); // attempts are not logged one by one

    pty.plugIn();
    application->checkPort();
    EXPECT_TRUE(window->port()->isOpen());
    // The path may now lead to another bus: said, and the drive is off-line until it answers.
    EXPECT_EQ(window->portStatusText(), "串口 " + path + " 已重新连接");
    EXPECT_EQ(window->serialPanel()->findChild<QPushButton*>("But_Open")->text(), "关闭");
    Device* dev = window->devices()->at(0);
    EXPECT_TRUE(deviceOffline(dev, window->scheduler()));
    EXPECT_EQ(dev->valueOf(0xF002), kNoValue); // forgotten: a rule waits for a fresh read
    const uint8_t reply[] = {1, 3, 2, 0, 7, 0, 0};
    dev->decodeReply(0x3000, reply, sizeof reply);
    EXPECT_FALSE(deviceOffline(dev, window->scheduler()));
}

} // namespace

namespace {

class SerialTruthTest : public LinkStatusTest {};

TEST_F(SerialTruthTest, RefusedFramesAreNotListedAsSentAndSayWhy) {
    SerialMonitorPanel* p = openSerialPanel();
    auto* edit = p->findChild<QLineEdit*>("Ed_Send");
    auto* send = p->findChild<QPushButton*>("But_Send");
    auto* memo = p->findChild<QPlainTextEdit*>("Memo1");
    port()->writes.clear();
    // 17 bytes before the CRC: over the scheduler's limit.
    edit->setText("01 10 00 00 00 04 08 00 01 00 02 00 03 00 04 00 05");
    send->click();
    EXPECT_TRUE(port()->writes.empty());
    EXPECT_TRUE(memo->toPlainText().split('\n').last().startsWith("input error"));
    // Odd number of digits.
    edit->setText("01 03 7");
    send->click();
    EXPECT_TRUE(port()->writes.empty());
    EXPECT_EQ(memo->toPlainText().split('\n').last(), "input error char");
    // Port closed: not sent, and said so.
    window->port()->close();
    edit->setText("01 03 00 00 00 01");
    send->click();
    EXPECT_TRUE(port()->writes.empty());
    EXPECT_EQ(memo->toPlainText().split('\n').last(), "未发送：串口未打开 01 03 00 00 00 01 84 0A ");
}

TEST_F(SerialTruthTest, ExceptionReplyInTheMemoWithItsMeaning) {
    SerialMonitorPanel* p = openSerialPanel();
    auto* memo = p->findChild<QPlainTextEdit*>("Memo1");
    const uint8_t part1[] = {0x01, 0x83};
    const uint8_t part2[] = {0x02, 0xC0, 0xF1};
    port()->onData(part1, 2);
    port()->onData(part2, 3);
    EXPECT_TRUE(memo->toPlainText().contains("01 83 02 C0 F1  异常应答：非法数据地址"))
        << memo->toPlainText().toStdString();
}

} // namespace

namespace {

class WindowStateTest : public LinkStatusTest {};

TEST_F(WindowStateTest, PortGivenForOneRunIsNeverStored) {
    writeSettings();
    writeDevices({{"A", 1}});
    AppOptions o = options();
    o.portOverride = QStringLiteral("/dev/ttyOneRun");
    start(o);
    ASSERT_TRUE(window->port()->isOpen());
    EXPECT_EQ(window->serialPanel()->linkSettings().portName, "/dev/ttyOneRun");
    auto* openButton = window->serialPanel()->findChild<QPushButton*>("But_Open");
    openButton->click(); // 关闭
    openButton->click(); // 打开
    EXPECT_TRUE(shellWorld().settings.link.isChanged());
    closeWindow();
    const QString text = QString::fromUtf8(readFile("SysSet.dll"));
    EXPECT_FALSE(text.contains("ttyOneRun")) << text.toStdString();
    EXPECT_TRUE(text.contains("COM=SIM"));
}

TEST_F(WindowStateTest, TreeComesBackAtItsWidthAndResizeIsRemembered) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    auto* toggle = window->findChild<QAction*>("N14");
    const int before = window->tree()->width();
    toggle->trigger();
    EXPECT_TRUE(window->tree()->isHidden());
    toggle->trigger();
    QTest::qWait(20);
    EXPECT_FALSE(window->tree()->isHidden());
    EXPECT_EQ(window->tree()->width(), before);

    shellWorld().forgetChanges();
    for (int i = 0; i < 3; ++i)
        application->onSecondTick(); // the start-up placement has settled: what follows is the user's
    window->resize(window->width() + 40, window->height() + 30);
    QTest::qWait(20);
    EXPECT_TRUE(shellWorld().settings.mainWindow.isChanged());
}

} // namespace

namespace {

class WindowPlaceTest : public GuiTest {};

// The window comes back where it was left; a move is stored at shutdown.
TEST_F(WindowPlaceTest, StoredPlaceComesBackAndAMoveIsStored) {
    writeSettings(QStringLiteral("FormWidth=400\nFormHeight=300\nFormLeft=30\nFormTop=40\n"));
    writeDevices({{"A", 1}});
    start();
    EXPECT_EQ(window->geometry().topLeft(), QPoint(30, 40));
    shellWorld().forgetChanges();
    for (int i = 0; i < 3; ++i)
        application->onSecondTick(); // the start-up placement has settled: what follows is the user's
    window->setGeometry(QRect(QPoint(60, 70), window->size()));
    QTest::qWait(20);
    EXPECT_TRUE(shellWorld().settings.mainWindow.isChanged());
    closeWindow();
    const QString text = QString::fromUtf8(readFile("SysSet.dll"));
    EXPECT_TRUE(text.contains("FormLeft=60\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("FormTop=70\n"));
}

// A place on no screen (a monitor that was unplugged, a smaller screen) comes back on screen.
TEST_F(WindowPlaceTest, PlaceOffEveryScreenIsBroughtOnScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored size is 400 x 300; the window is placed for that size.
    const int right = screen.right() + 1 - 400;
    const int bottom = screen.bottom() + 1 - 300;
    const struct {
        QPoint stored;
        QPoint placed;
    } cases[] = {
        {{5000, 4000}, {right, bottom}},
        {{-3000, -2000}, screen.topLeft()},
        {{screen.right() + 1, screen.top() + 10}, {right, screen.top() + 10}},
    };
    for (const auto& c : cases) {
        resetShellWorld();
        resetMessageLog();
        writeSettings(QStringLiteral("FormWidth=400\nFormHeight=300\nFormLeft=%1\nFormTop=%2\n")
                          .arg(c.stored.x())
                          .arg(c.stored.y()));
        writeDevices({{"A", 1}});
        start();
        // In the screen's corner the platform moves the window in by its frame, keeping the
        // frame on screen too.
        const QPoint got = window->geometry().topLeft();
        const QPoint frame = got - window->frameGeometry().topLeft();
        EXPECT_TRUE(got == c.placed || got == c.placed + frame) << c.stored.x() << "," << c.stored.y();
        EXPECT_TRUE(screen.contains(got));
        closeWindow();
    }
}

} // namespace
