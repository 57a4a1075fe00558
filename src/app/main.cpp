// DriveDesk: the program entry. Options: --dir PATH (program folder), --port NAME (port for this
// run only), --screenshot FILE (render the main window to a PNG after a few seconds and quit).

#include "LinkWorld.h"
#include "QtCommPort.h"
#include "SimPort.h"
#include "TMainF.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSignalFd[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] ssize_t n = ::write(gSignalFd[0], &c, 1);
}

// SIGTERM and SIGINT close the main window, which runs the orderly shutdown.
void installSignalHandlers(QMainWindow* window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFd) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalFd[1], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, notifier] {
        char c = 0;
        [[maybe_unused]] ssize_t n = ::read(gSignalFd[1], &c, 1);
        notifier->setEnabled(false);
        window->close();
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DriveDesk"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Commissioning and monitoring of drives over Modbus RTU"));
    parser.addHelpOption();
    QCommandLineOption dirOpt(QStringLiteral("dir"),
                              QStringLiteral("Program folder (default: the executable's folder)."),
                              QStringLiteral("PATH"));
    QCommandLineOption portOpt(
        QStringLiteral("port"),
        QStringLiteral("Serial port for this run (\"SIM\": the built-in simulated bus)."),
        QStringLiteral("NAME"));
    QCommandLineOption shotOpt(
        QStringLiteral("screenshot"),
        QStringLiteral("Render the main window to a PNG after a few seconds and quit."),
        QStringLiteral("FILE"));
    QCommandLineOption delayOpt(QStringLiteral("screenshot-delay"),
                                QStringLiteral("Seconds before the screenshot."), QStringLiteral("SECONDS"),
                                QStringLiteral("4"));
    parser.addOptions({dirOpt, portOpt, shotOpt, delayOpt});
    parser.process(app);

    TMainOptions options;
    options.programDir = parser.isSet(dirOpt) ? QDir(parser.value(dirOpt)).absolutePath()
                                              : QCoreApplication::applicationDirPath();
    options.portOverride = parser.value(portOpt);
    const QString programDir = options.programDir;
    options.portFactory = [programDir](const QString& name) -> std::unique_ptr<ICommPort> {
        if (name.trimmed().compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0)
            return makeSimPort(QDir(programDir).absolutePath() + QLatin1Char('/'));
        return std::make_unique<QtCommPort>();
    };

    auto* window = new TMainF(options);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    installSignalHandlers(window);
    window->show();

    if (parser.isSet(shotOpt)) {
        const QString file = parser.value(shotOpt);
        const int delayMs = static_cast<int>(parser.value(delayOpt).toDouble() * 1000);
        QTimer::singleShot(delayMs, window, [window, file] {
            window->grab().save(file);
            window->close();
            QCoreApplication::quit();
        });
    }
    const int rc = app.exec();
    window->shutdown();
    delete window;
    return rc;
}
