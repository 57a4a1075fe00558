#pragma once
// The commands of drivectl: what each needs on its command line and what it does on the bus.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <utility>

class BusSession;
class Device;

namespace drivectl {

constexpr int kOk = 0;
constexpr int kDriveFailed = 1; // a drive refused or did not answer
constexpr int kUsageError = 2;
constexpr int kDifferent = 1; // diff: the two parameter sets differ (or a drive's values are not known)

struct Invocation {
    const QCommandLineParser& args;
    BusSession& bus;
    bool json = false;
    // Why the port did not open, for a command that runs without one until it needs it.
    QString portProblem;
};

struct CommandEntry {
    const char* name;
    const char* description;
    QList<QCommandLineOption> options;
    QList<std::pair<const char*, const char*>> positional;
    int minPositional = 0;
    int (*handler)(Invocation&);
    // Runs when the port does not open (a comparison of two files needs none).
    bool portOptional = false;
};

// Every command, in the order the help lists them.
const QList<CommandEntry>& commands();
const CommandEntry* findCommand(const QString& name);
// Checks the common options, opens the bus and runs the command.
int run(const CommandEntry& entry, const QCommandLineParser& args);

// The device a command works on: the listed station, or with --type a device of that type. An
// unlisted station without --type, or a type the database has no parameters for, is refused
// with a message (nullptr): guessing a model would read and write the wrong registers.
Device* deviceOf(Invocation& in, uint8_t station);

// "1-32", "5", "1,3,7-9" → stations; empty when the text is not such a list of 1..247.
QList<int> parseStations(const QString& text);

} // namespace drivectl
