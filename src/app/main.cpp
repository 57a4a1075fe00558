// DriveDesk: the program entry. Options: --dir PATH (program folder; see ProgramFolder.h), --port NAME (port
// for this run only), --screenshot FILE (render the main window to a PNG after a few seconds and quit).
// --help and --version are answered before any window system is touched, so they work without a
// display (over ssh, in scripts).

#include "Bus.h"
#include "DeviceList.h"
#include "MainWindow.h"
#include "ProgramFolder.h"
#include "QtCommPort.h"
#include "ShutdownSignals.h"
#include "SimPort.h"
#include "TcpCommPort.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// Options that only print something: answered by a QCoreApplication, without a display.
bool onlyPrints(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--") break;
        if (a == "-h" || a == "-?" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

// No display to open a window on (a terminal over ssh, a service): Qt would abort with advice to
// reinstall; the user gets one line instead. A platform chosen explicitly is left to Qt.
bool displayMissing(int argc, char** argv) {
#ifdef Q_OS_LINUX
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "-platform") return false;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
#endif
}
} // namespace

int main(int argc, char** argv) {
    // Before QApplication exists: --help and --version must work where no display can be opened.
    std::unique_ptr<QCoreApplication> core;
    std::unique_ptr<QApplication> gui;
    if (onlyPrints(argc, argv)) {
        core = std::make_unique<QCoreApplication>(argc, argv);
    } else if (displayMissing(argc, argv)) {
        std::fputs("drivedesk: no display to open a window on (DISPLAY is not set); start it in a desktop "
                   "session, or use drivectl on the command line\n",
                   stderr);
        return 1;
    } else {
        gui = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication& app = gui ? *gui : *core;
    QCoreApplication::setApplicationName(QStringLiteral("DriveDesk"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DD_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Commissioning and monitoring of drives over Modbus RTU"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption dirOpt(
        QStringLiteral("dir"),
        QStringLiteral("Program folder (default: the executable's folder when it holds Lst/, "
                       "else the per-user folder, prepared on first start)."),
        QStringLiteral("PATH"));
    QCommandLineOption portOpt(
        QStringLiteral("port"),
        QStringLiteral("Serial port for this run (\"SIM\": the built-in simulated bus; "
                       "\"tcp:HOST:PORT\": a serial gateway on the network)."),
        QStringLiteral("NAME"));
    QCommandLineOption shotOpt(
        QStringLiteral("screenshot"),
        QStringLiteral("Render the main window to a PNG after a few seconds and quit."),
        QStringLiteral("FILE"));
    QCommandLineOption delayOpt(QStringLiteral("screenshot-delay"),
                                QStringLiteral("Seconds before the screenshot."), QStringLiteral("SECONDS"),
                                QStringLiteral("4"));
    QCommandLineOption panelsOpt(
        QStringLiteral("panels"),
        QStringLiteral("Open the monitoring panels of these stations (comma-separated)."),
        QStringLiteral("LIST"));
    parser.addOptions({dirOpt, portOpt, shotOpt, delayOpt, panelsOpt});
    parser.process(app); // prints and exits for --help and --version
    if (!gui) return 0;  // not reached: those options end the process above

    AppOptions options;
    const QString exeDir = QCoreApplication::applicationDirPath();
    const ProgramFolderChoice folder =
        chooseProgramFolder(parser.value(dirOpt), exeDir, shippedDataDir(exeDir), userProgramDir());
    if (!folder.copied.isEmpty())
        std::fprintf(stderr, "drivedesk: prepared the program folder %s (%lld shipped files copied)\n",
                     qPrintable(folder.path), static_cast<long long>(folder.copied.size()));
    if (!folder.problem.isEmpty()) {
        std::fprintf(stderr, "drivedesk: %s\n", qPrintable(folder.problem));
        // In the message log before the start-up reads any file, so the banner gives the cause
        // ahead of the files that are missing because of it.
        logMessage(folder.problem, QStringLiteral("Folder"), 0, 100);
    }
    options.programDir = folder.path;
    options.portOverride = parser.value(portOpt);
    // An unattended run never waits for a click.
    options.noMessageBoxes = parser.isSet(shotOpt);
    const QString programDir = options.programDir;
    options.portFactory = [programDir](const QString& name) -> std::unique_ptr<CommPort> {
        if (name.trimmed().compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0)
            return makeSimPort(QDir(programDir).absolutePath() + QLatin1Char('/'));
        if (TcpCommPort::isTcpName(name)) return std::make_unique<TcpCommPort>();
        return std::make_unique<QtCommPort>();
    };

    DriveDeskApp application(options);
    auto* window = new MainWindow(application);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    installShutdownSignals(window);
    window->show();
    for (const QString& s : parser.value(panelsOpt).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint station = s.trimmed().toUInt(&ok);
        if (ok && station <= 255 && window->devices())
            window->showPanelOf(window->devices()->byStation(static_cast<uint8_t>(station)));
    }

    if (parser.isSet(shotOpt)) {
        const QString file = parser.value(shotOpt);
        const int delayMs = static_cast<int>(parser.value(delayOpt).toDouble() * 1000);
        QTimer::singleShot(delayMs, window, [window, file] {
            window->grab().save(file);
            window->close();
            QCoreApplication::quit();
        });
    }
    // Closed (a signal) while a start-up message box was open: that box's loop was the only one;
    // nothing is left to run.
    const int rc = window->closePending() || window->isShutDown() ? 0 : app.exec();
    window->shutdown();
    delete window;
    return rc;
}
