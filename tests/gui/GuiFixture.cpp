/*
 * Gives each GUI test a temporary program folder, starts the real main window on it and plays the
 * drive's part. SetUp() creates the folder and resets the process-wide state; a test then writes
 * settings and devices and calls start(), in that order, because the application is built from
 * those files. Replies and dropped writes are sent as signals of the window's scheduler, so no
 * bytes pass through the port. main() runs everything on Qt's offscreen platform.
 */
#include "GuiFixture.h"

#include "Bus.h"
#include "Device.h"
#include "DeviceList.h"
#include "Frames.h"
#include "LanguageReset.h"
#include "ParamDb.h"
#include "PollScheduler.h"
#include "PortSwitch.h"
#include "Preferences.h"
#include "SelectedDevice.h"
#include "SerialMonitorPanel.h"
#include "ShellWorld.h"
#include "SimPort.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>

void saveScreenshot(QWidget* w, const char* name, bool english) {
    if (!qEnvironmentVariableIsSet("DD_SCREENSHOTS")) return;
    w->grab().save(QStringLiteral("/tmp/%1_%2.png").arg(QLatin1String(name), english ? "en" : "zh"));
}

QString deviceHex(const DevSpec& d) {
    uint8_t data[60]{};
    data[0] = d.station;
    data[1] = d.flags;
    data[4] = d.options;
    data[5] = d.typeIndex;
    // The frequency is stored low byte first: 5000 is 0x1388, so byte 28 is 0x88 and byte 29 is
    // 0x13.
    data[28] = static_cast<uint8_t>(d.maxHz & 0xFF);
    data[29] = static_cast<uint8_t>(d.maxHz >> 8);
    return toHex(data, 60);
}

void GuiTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("Lst"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(DD_TEST_LST "/InverterD.jpg"), lst(QStringLiteral("InverterD.jpg"))));
    // These objects live as long as the process, so without the resets a test would see what the
    // one before it left behind.
    resetMessageLog();
    resetShellWorld();
    resetParamDb();
    resetPreferences();
    resetSelectedDevice();
}

void GuiTest::TearDown() {
    // The window refers to the application and goes first. Both must be gone before the fixture's
    // members are destroyed, because dialogs, which the application points to, is declared after
    // them and would be destroyed earlier.
    window.reset();
    application.reset();
    resetParamDb();
}

QString GuiTest::lst(const QString& name) const {
    return dir.path() + QStringLiteral("/Lst/") + name;
}

QByteArray GuiTest::readFile(const QString& name) const {
    QFile f(lst(name));
    // A missing file and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray GuiTest::dataFile(const char* name) const {
    QFile f(dir.filePath(QStringLiteral("Data/") + QString::fromUtf8(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void GuiTest::writeSettings(const QString& sysExtra, const QString& deviceSection) {
    QString text =
        QStringLiteral("[SYS]\n") + sysExtra + QStringLiteral("\nShowTree=1\nTreeWidth=170\n") +
        QStringLiteral("\n[Device]\n") +
        (deviceSection.isEmpty() ? QStringLiteral("COM=SIM\n") : deviceSection) +
        QStringLiteral(
            "\n[DevType]\n通用变频器TB20=TB20\n恒压供水变频器KR31E=KR31E\n空压机控制器AC60E=AC60E\n"
            "小功率变频器WQ20E=WQ20E\n高性能矢量变频器GX90E=GX90E\n\n[TB20]\n037000=000C59\n033000=000159\n");
    QFile f(lst(QStringLiteral("SysSet.dll")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

void GuiTest::writeDevices(const std::vector<DevSpec>& devs) {
    QString json = QStringLiteral("{\"Devs\":[");
    for (size_t i = 0; i < devs.size(); ++i) {
        if (i) json += u',';
        // The name goes in unescaped, so it must not contain a quote or a backslash.
        json += QStringLiteral("{\"Name\":\"%1\",\"Data\":\"%2\"}").arg(devs[i].name, deviceHex(devs[i]));
    }
    json += QStringLiteral("]}\n");
    QFile f(lst(QStringLiteral("dJSON.dll")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json.toUtf8());
}

void OpenedWindows::note(const char* window, Device* dev) {
    // A null device is noted as station 0, for example "readout 0".
    opened << QStringLiteral("%1 %2").arg(QLatin1String(window)).arg(dev ? dev->station() : 0);
}

AppOptions GuiTest::options(bool sim) {
    AppOptions o;
    o.programDir = dir.path();
    // Timers run only on the simulated bus; with the recording port the tests call the ticks
    // themselves.
    o.startTimers = sim;
    const QString programDir = dir.path() + QLatin1Char('/');
    // Captures by value, because the factory is called after options() has returned.
    o.portFactory = [sim, programDir](const QString&) -> std::unique_ptr<CommPort> {
        if (sim) return makeSimPort(programDir);
        return std::make_unique<RecordingPort>();
    };
    o.dialogs = &dialogs;
    return o;
}

MainWindow& GuiTest::start(const AppOptions& o) {
    window.reset();
    application = std::make_unique<DriveDeskApp>(o);
    window = std::make_unique<MainWindow>(*application);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
}

SerialMonitorPanel* GuiTest::openSerialPanel(const QString& sysExtra) {
    writeSettings(sysExtra);
    writeDevices({{"A", 1}});
    start();
    SerialMonitorPanel* p = window->serialPanel();
    window->findChild<QAction*>("N8")->trigger();
    EXPECT_TRUE(p->isVisible());
    return p;
}

void GuiTest::answerWrite(uint8_t station, uint8_t function, uint16_t reg, int exceptionCode) {
    const uint8_t request[8] = {station, function, uint8_t(reg >> 8), uint8_t(reg), 0, 0, 0, 0};
    std::vector<uint8_t> reply(request, request + 8);
    // An exception reply has the top bit of the function set: 6 becomes 0x86, followed by the
    // code.
    if (exceptionCode >= 0) reply = {station, uint8_t(function | 0x80), uint8_t(exceptionCode), 0, 0};
    const ReplyEvent e{window->devices()->byStation(station), reg, request, reply};
    emit window->scheduler()->answered(e, exceptionCode >= 0);
    QCoreApplication::processEvents();
}

void GuiTest::waitForFrame() {
    // The bound only ends a broken test: a frame is due within ReplyFrames::kFrameMs.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->repliesPending(); }, 5000));
}

void GuiTest::dropWrite(uint8_t station, uint8_t function, uint16_t reg) {
    const uint8_t request[6] = {station, function, uint8_t(reg >> 8), uint8_t(reg), 0, 0};
    emit window->scheduler()->oneShotDropped(request);
    QCoreApplication::processEvents();
}

RecordingPort* GuiTest::port() const {
    // The casts are unchecked, so call this only after a start with the recording port, not with
    // sim.
    auto* sw = static_cast<PortSwitch*>(window->port());
    return static_cast<RecordingPort*>(sw->backend());
}

void GuiTest::closeWindow() {
    window->close();
    window.reset();
    application.reset();
}

int main(int argc, char** argv) {
    // Has to be set before QApplication is created, which picks its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    resetLanguageBeforeEachTest();
    return RUN_ALL_TESTS();
}
