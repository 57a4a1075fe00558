// drivectl: the drive bus from scripts and production lines, on the same link layer, device
// model and parameter database as the desktop program. Results go to standard output, messages
// to standard error. Exit status: 0 success, 1 a drive refused or did not answer, 2 bad usage.

#include "BusSession.h"
#include "DriveCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr const char* kUsage =
    "Usage: drivectl COMMAND [options] [arguments]\n"
    "\n"
    "Commands:\n"
    "  scan                      stations answering on the bus\n"
    "  read STATION FUNCNO...    read parameters by function number (P0.02)\n"
    "  write STATION FUNCNO=VALUE...  write parameters (function 16 for 32-bit ones)\n"
    "  monitor STATION           live values of the monitoring grid, one line per refresh\n"
    "  export STATION FILE       the drive's parameters to a text file or workbook\n"
    "  apply STATION FILE        a parameter file into the drive (only what differs)\n"
    "\n"
    "drivectl COMMAND --help shows the options of a command.\n";

constexpr const char* kExitStatus =
    "\nExit status: 0 success; 1 a drive refused, did not answer, or nothing was found;\n"
    "2 bad usage (unknown command or option, a value that is not a number, a bad file).\n";

QCommandLineOption opt(const char* name, const char* help, const char* value = nullptr) {
    return value ? QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                      QString::fromLatin1(value))
                 : QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drivectl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DD_VERSION));
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
        std::fputs(kUsage, args.size() < 2 ? stderr : stdout);
        std::fputs(kExitStatus, args.size() < 2 ? stderr : stdout);
        return args.size() < 2 ? drivectl::kUsageError : 0;
    }
    if (args[1] == "--version") {
        std::printf("drivectl %s\n", DD_VERSION);
        return 0;
    }
    const QString command = args.takeAt(1);
    const drivectl::CommandEntry* entry = drivectl::findCommand(command);
    if (!entry) {
        std::fprintf(stderr, "drivectl: unknown command '%s'\n\n%s", qPrintable(command), kUsage);
        return drivectl::kUsageError;
    }

    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(entry->description));
    p.addHelpOption();
    p.addOptions({
        opt("port",
            "Serial device, \"SIM\" (built-in simulated bus) or tcp:HOST:PORT (default: the stored port).",
            "NAME"),
        opt("baud", "Baud rate (default: stored).", "N"),
        opt("parity", "none, even or odd (default: stored).", "P"),
        opt("stop-bits", "1 or 2 (default: stored).", "N"),
        opt("timeout", "Reply time-out in ms (default: the stored poll interval; scan: 100).", "MS"),
        opt("dir", "Program folder with Lst/ (default: the program's own).", "PATH"),
        opt("type", "Drive type code when the device list does not hold the station (e.g. TB20).", "CODE"),
        opt("json", "Machine-readable output (JSON)."),
    });
    for (const auto& extra : entry->options)
        p.addOption(extra);
    for (const auto& [name, help] : entry->positional)
        p.addPositionalArgument(QString::fromLatin1(name), QString::fromLatin1(help));
    if (!p.parse(args)) {
        std::fprintf(stderr, "drivectl %s: %s\n", qPrintable(command), qPrintable(p.errorText()));
        return drivectl::kUsageError;
    }
    if (p.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(p.helpText().replace(QStringLiteral("[options]"),
                                                   command + QStringLiteral(" [options]"))),
                   stdout);
        std::fputs(kExitStatus, stdout);
        return 0;
    }
    return drivectl::run(*entry, p);
}
