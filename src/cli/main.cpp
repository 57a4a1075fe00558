// drivectl: the drive bus from scripts and production lines, on the same link layer, device
// model and parameter database as the desktop program. Results go to standard output, messages
// to standard error. Exit status: 0 success, 1 a drive refused or did not answer, 2 bad usage.
// --help-all prints every command with its options; the manual page is made from that text at
// build time (help2man), so it lists exactly what the program takes.

#include "BusSession.h"
#include "DriveCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kAbout =
    "Works the drives on one Modbus RTU bus from scripts and production lines, with\n"
    "the device list and parameter database of DriveDesk. Results go to standard\n"
    "output, messages to standard error.\n";

constexpr const char* kCommands =
    "Commands:\n"
    "  scan                      stations answering on the bus\n"
    "  read STATION FUNCNO...    read parameters by function number (P0.02)\n"
    "  write STATION FUNCNO=VALUE...  write parameters (function 16 for 32-bit ones)\n"
    "  monitor STATION           live values of the monitoring grid, one line per refresh\n"
    "                            (--csv FILE: also logged to a CSV file)\n"
    "  export STATION FILE       the drive's parameters to a text file or workbook\n"
    "  apply STATION FILE        a parameter file into the drive (only what differs)\n"
    "  diff A B                  two parameter sets compared (a station, a file or\n"
    "                            defaults each); exit status 1 when they differ\n"
    "  report STATION [FILE]     a commissioning report (PDF) of the drive\n";

constexpr const char* kExitStatus =
    "Exit status:\n"
    "  0  success\n"
    "  1  a drive refused, did not answer, or nothing was found; diff: the sets differ\n"
    "  2  bad usage (unknown command or option, a value that is not a number, a bad\n"
    "     file)\n";

QCommandLineOption opt(const char* name, const char* help, const char* value = nullptr) {
    return value ? QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help),
                                      QString::fromLatin1(value))
                 : QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help));
}

QList<QCommandLineOption> helpOptions() {
    return {
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("The command's options.")),
        opt("help-all", "Every command with its options (the text of the manual page)."),
    };
}

// The options every command takes.
QList<QCommandLineOption> commonOptions() {
    return {
        opt("port",
            "Serial device, \"SIM\" (built-in simulated bus), tcp:HOST:PORT (RTU frames to a serial gateway) "
            "or mbtcp:HOST[:PORT] (Modbus TCP) (default: the stored port).",
            "NAME"),
        opt("baud", "Baud rate (default: stored).", "N"),
        opt("parity", "none, even or odd (default: stored).", "P"),
        opt("stop-bits", "1 or 2 (default: stored).", "N"),
        opt("timeout", "Reply time-out in ms (default: the stored poll interval; scan: 100).", "MS"),
        opt("dir", "Program folder with Lst/ (default: the program's own).", "PATH"),
        opt("type", "Drive type code when the device list does not hold the station (e.g. TB20).", "CODE"),
        opt("json", "Machine-readable output (JSON)."),
    };
}

void addPositional(QCommandLineParser& p, const drivectl::CommandEntry& entry) {
    for (const auto& [name, help] : entry.positional)
        p.addPositionalArgument(QString::fromLatin1(name), QString::fromLatin1(help));
}

// One line of the full help: an option's names and value, or an argument's name, and its text.
struct HelpRow {
    QString name;
    QString text;
};

HelpRow rowOf(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& n : option.names())
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString name = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) name += QStringLiteral(" <%1>").arg(option.valueName());
    return {name, option.description()};
}

QList<HelpRow> rowsOf(const QList<QCommandLineOption>& options) {
    QList<HelpRow> rows;
    for (const QCommandLineOption& o : options)
        rows.append(rowOf(o));
    return rows;
}

// `line` continued with the words of `text`, wrapped within 79 characters; further lines are
// indented to `column`.
QString wrapped(QString line, const QString& text, qsizetype column) {
    constexpr qsizetype kWidth = 79;
    QString out;
    bool first = true;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!first && line.size() + 1 + word.size() > kWidth) {
            out += line + u'\n';
            line = QString(column, u' ') + word;
        } else {
            line += (first ? QString() : QStringLiteral(" ")) + word;
        }
        first = false;
    }
    return out + line + u'\n';
}

// Rows laid out as Qt lays out options in --help: names in a column, the text beside them. Laid
// out here because Qt leaves argument names out of the column's width.
QString layOut(const QList<HelpRow>& rows) {
    qsizetype column = 0;
    for (const HelpRow& r : rows)
        column = std::max(column, r.name.size() + 4);
    QString out;
    for (const HelpRow& r : rows)
        out += wrapped(QStringLiteral("  ") + r.name.leftJustified(column - 2), r.text, column);
    return out;
}

QString usageOf(const drivectl::CommandEntry& entry) {
    QString usage = QStringLiteral("drivectl %1 [options]").arg(QLatin1String(entry.name));
    for (const auto& [name, help] : entry.positional)
        usage += u' ' + QLatin1String(name);
    return usage;
}

QString shortHelp() {
    return QStringLiteral("Usage: drivectl COMMAND [options] [arguments]\n") + kAbout + u'\n' + kCommands +
           QStringLiteral("\ndrivectl COMMAND --help shows the options of a command, drivectl --help-all\n"
                          "every command with its options.\n\n") +
           kExitStatus;
}

// Every command's usage, the common options, then each command's description, own options and
// arguments: a paragraph layout help2man turns into the SYNOPSIS, DESCRIPTION and OPTIONS sections.
QString fullHelp() {
    QString text;
    for (const drivectl::CommandEntry& c : drivectl::commands())
        text += (text.isEmpty() ? QStringLiteral("Usage: ") : QStringLiteral("  or:  ")) + usageOf(c) + u'\n';
    text += QStringLiteral("  or:  drivectl --help | --help-all | --version\n") + kAbout + u'\n' + kCommands +
            u'\n' + kExitStatus +
            QStringLiteral("\nOptions:\nEvery command takes these; its own follow under its name below.\n");
    text += layOut(rowsOf(helpOptions() + commonOptions()));
    for (const drivectl::CommandEntry& c : drivectl::commands()) {
        QList<HelpRow> rows = rowsOf(c.options);
        for (const auto& [name, help] : c.positional)
            rows.append({QLatin1String(name), QLatin1String(help)});
        text += u'\n' + usageOf(c) + QStringLiteral(":\n") +
                wrapped(QStringLiteral("  "), QLatin1String(c.description), 2) + u'\n' + layOut(rows);
    }
    return text;
}

// The application object: a QGuiApplication for the report (its PDF needs the font database),
// on the offscreen platform unless another is asked for, so that no display is needed; every
// other command keeps to QtCore.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drivectl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DD_VERSION));
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
        std::fputs(qPrintable(shortHelp()), args.size() < 2 ? stderr : stdout);
        return args.size() < 2 ? drivectl::kUsageError : 0;
    }
    if (args[1] == "--help-all") {
        std::fputs(qPrintable(fullHelp()), stdout);
        return 0;
    }
    if (args[1] == "--version") {
        std::printf("drivectl %s\n", DD_VERSION);
        return 0;
    }
    const QString command = args.takeAt(1);
    const drivectl::CommandEntry* entry = drivectl::findCommand(command);
    if (!entry) {
        std::fprintf(stderr, "drivectl: unknown command '%s'\n\n%s", qPrintable(command),
                     qPrintable(shortHelp()));
        return drivectl::kUsageError;
    }

    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(entry->description));
    p.addOptions(helpOptions());
    p.addOptions(commonOptions());
    p.addOptions(entry->options);
    addPositional(p, *entry);
    if (!p.parse(args)) {
        std::fprintf(stderr, "drivectl %s: %s\n", qPrintable(command), qPrintable(p.errorText()));
        return drivectl::kUsageError;
    }
    if (p.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(fullHelp()), stdout);
        return 0;
    }
    if (p.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(p.helpText().replace(QStringLiteral("[options]"),
                                                   command + QStringLiteral(" [options]"))),
                   stdout);
        std::fputs("\n", stdout);
        std::fputs(kExitStatus, stdout);
        return 0;
    }
    return drivectl::run(*entry, p);
}
