/*
 * Compares two sets of drive parameters, each from a station, a file or a type's defaults, and
 * reports the rows that differ. onDiff sorts the two arguments into kinds, picks the one device
 * whose parameter list names the rows, and prepares both sides before it asks a drive for
 * anything. Sides that are stations are then filled by readDrive through the session's one-shot
 * requests. The finished sides are compared and printed as text or JSON, and the exit code follows
 * from the same rows.
 */
#include "DiffCommand.h"

#include "BusSession.h"
#include "CliOutput.h"
#include "DevTypes.h"
#include "Device.h"
#include "DriveCommands.h"
#include "FileCommands.h"
#include "ParamCompare.h"
#include "ParamDb.h"
#include "ReadPass.h"
#include "ShellWorld.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <memory>

namespace drivectl {

namespace {

// What one argument of diff names.
struct SideArg {
    enum class Kind { Station, File, Defaults } kind = Kind::File;
    uint8_t station = 0;
    QString path;
};

// Decides by spelling alone, without looking at the disk: a file named 12 has to be given as ./12,
// since plain digits mean a station. The word "defaults" must match exactly, case included.
bool sideArgOf(const QString& text, SideArg* out) {
    if (text == QLatin1String("defaults")) {
        out->kind = SideArg::Kind::Defaults;
        return true;
    }
    const bool digits =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (!digits) {
        out->kind = SideArg::Kind::File;
        out->path = text;
        return true;
    }
    // A number too large for an int converts to 0 and so fails the range test too. 1 to 247 are
    // the Modbus addresses of single devices; 0 is the broadcast address, which no device answers.
    const int v = text.toInt();
    if (v < 1 || v > 247) {
        say(QStringLiteral("station must be a number from 1 to 247, not '%1'").arg(text));
        return false;
    }
    out->kind = SideArg::Kind::Station;
    out->station = static_cast<uint8_t>(v);
    return true;
}

// Reads the registers of a drive's side that the comparison needs, a run of consecutive
// registers per request as the readout reads. A run without an answer leaves its values
// unknown (never the values of an earlier read) and says why; when the very first read gets no
// answer the drive is not there and the rest is not asked.
void readDrive(BusSession& bus, Device& dev, uint8_t station, ParamSide& side, const ParamSide& other) {
    // The setting is held within 1 to 30 registers per request: a stored 0 counts as 1 and a
    // stored 125 as 30.
    const int maxLen = std::clamp(shellWorld().settings.layout->maxRegistersPerRead, 1, 30);
    const std::vector<ReadRun> runs = readPlan(dev, registersToRead(side, other), maxLen);
    int answered = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        progress(QStringLiteral("station %1: reading %2 of %3").arg(station).arg(i + 1).arg(runs.size()));
        const BusAnswer a = bus.ask(station, 3, runs[i].address, static_cast<uint16_t>(runs[i].count));
        // A reply counts as answered when takeReadReply accepts its values as well; a frame
        // without usable values goes on to the messages below.
        if (a.kind == BusAnswer::Kind::Reply &&
            takeReadReply(side, runs[i].address, runs[i].count, a.reply)) {
            ++answered;
            continue;
        }
        const QString why = a.kind == BusAnswer::Kind::Exception
                                ? QStringLiteral("refused the read at %1 (exception %2)")
                                      .arg(runs[i].address)
                                      .arg(a.exceptionCode)
                            : a.kind == BusAnswer::Kind::Reply
                                ? QStringLiteral("gave no values for the read at %1").arg(runs[i].address)
                                : QStringLiteral("did not answer the read at %1").arg(runs[i].address);
        // The side keeps the text of the latest failed run, which printResult puts into the JSON,
        // while say() reports each failure as it happens.
        side.problem = QStringLiteral("station %1 %2").arg(station).arg(why);
        say(side.problem);
        // Every silent run costs all its retries, so silence ends the readout as long as no run
        // has succeeded. An exception does not end it, because a drive that refuses is there.
        // After one good run, a silent one is passed over and the next is asked.
        if (answered == 0 && a.kind == BusAnswer::Kind::NoAnswer) break;
    }
    clearProgress();
}

QJsonObject rowJson(const CompareRow& row) {
    QJsonObject o{{"function", row.functionNumber},
                  {"name", row.name},
                  {"address", row.address},
                  {"unit", row.unit},
                  {"left", row.leftText},
                  {"right", row.rightText},
                  {"side", presenceText(row.presence)},
                  {"difference", isDifference(row)}};
    // The raw values are left out when the row has none, so that a script can tell an unknown
    // value from a raw 0.
    if (row.left) o.insert("leftRaw", qint64(*row.left));
    if (row.right) o.insert("rightRaw", qint64(*row.right));
    if (row.readOnly) o.insert("readOnly", true);
    return o;
}

QString sideLabel(const SideArg& arg, Device* dev) {
    switch (arg.kind) {
    case SideArg::Kind::Station:
        return QStringLiteral("station %1").arg(arg.station);
    case SideArg::Kind::Defaults:
        return QStringLiteral("defaults of %1").arg(dev ? dev->typeCode : QString());
    case SideArg::Kind::File:
        break;
    }
    return arg.path;
}

// The device whose parameter list names the rows: the first station's, else one of --type
// (kept in typed). Null (said) when there is none.
Device* modelOf(Invocation& in, const SideArg (&args)[2], std::unique_ptr<Device>* typed) {
    // The kind decides before the position: in "diff backup.txt 5" station 5 names the rows
    // although it comes second. --type is not looked at once a station is given.
    for (const SideArg& a : args)
        if (a.kind == SideArg::Kind::Station) return deviceOf(in, a.station);
    const QString type = in.args.value(QStringLiteral("type")).trimmed();
    if (type.isEmpty()) {
        say(QStringLiteral(
            "diff: without a station the model is unknown; give it with --type (e.g. --type TB20)"));
        return nullptr;
    }
    *typed = std::make_unique<Device>(type);
    (*typed)->typeCode = type;
    // A type without parameters would leave no rows to compare, so it ends here with a message
    // instead of an empty result.
    if (loadParamList(**typed) <= 0) {
        say(QStringLiteral("type %1 has no parameters in the database").arg(type));
        return nullptr;
    }
    // The pointer borrows from *typed, so the caller has to keep that alive for as long as it uses
    // the model.
    return typed->get();
}

// One side before any drive is read; *drive is set for a station. False (said) on bad usage.
bool sideOf(Invocation& in, const SideArg& a, Device& model, ParamSide* side, Device** drive) {
    switch (a.kind) {
    case SideArg::Kind::Defaults:
        *side = defaultsSide(model, sideLabel(a, &model));
        return true;
    case SideArg::Kind::Station:
        *drive = deviceOf(in, a.station);
        if (!*drive) return false;
        *side = driveSide(**drive, sideLabel(a, *drive));
        return true;
    case SideArg::Kind::File:
        break;
    }
    std::vector<BatchRow> rows;
    QString fileModel;
    int problems = 0;
    if (!loadRows(a.path, &model, &rows, &fileModel, &problems)) return false;
    // A file can load without error and still hold no rows; that is treated as bad usage, not as a
    // difference.
    if (rows.empty()) {
        say(QStringLiteral("%1 holds no parameters").arg(a.path));
        return false;
    }
    *side = fileSide(rows, a.path);
    return true;
}

void printResult(const Invocation& in, const ParamSide (&sides)[2], const std::vector<CompareRow>& rows) {
    const CompareSummary sum = summarise(rows);
    const bool all = in.args.isSet(QStringLiteral("all"));
    if (!in.json) {
        // The texts go into one arg call on purpose: in chained calls, a name or value containing
        // "%1" would itself be filled in by the next argument.
        for (const CompareRow& row : rows)
            if (all || isDifference(row))
                print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                          .arg(markText(row), row.functionNumber, row.leftText, row.rightText, row.unit,
                               row.name));
        // The summary goes to standard error, so that a script reading the tab-separated rows from
        // standard output does not find this sentence among them.
        say(QStringLiteral(
                "%1 vs %2: %3 parameters compared, %4 equal, %5 different, %6 not known, %7 on one "
                "side only")
                .arg(sides[0].label, sides[1].label)
                .arg(sum.compared)
                .arg(sum.same)
                .arg(sum.differs)
                .arg(sum.unknown)
                .arg(sum.oneSide));
        return;
    }
    QJsonArray listed;
    for (const CompareRow& row : rows)
        if (all || isDifference(row)) listed.append(rowJson(row));
    QJsonArray problems;
    for (const ParamSide& s : sides)
        if (!s.problem.isEmpty()) problems.append(s.problem);
    // The counts cover all compared rows, including equal ones left out of the list. The list's
    // key tells which kind it is: "rows" with --all, "differences" without.
    print(QString::fromUtf8(QJsonDocument(QJsonObject{{"left", sides[0].label},
                                                      {"right", sides[1].label},
                                                      {"equal", sum.equal()},
                                                      {"compared", sum.compared},
                                                      {"same", sum.same},
                                                      {"different", sum.differs},
                                                      {"unknown", sum.unknown},
                                                      {"oneSide", sum.oneSide},
                                                      {"readOnly", sum.readOnly},
                                                      {"problems", problems},
                                                      {all ? "rows" : "differences", listed}})
                                .toJson(QJsonDocument::Compact)));
}

} // namespace

// Returns kUsageError for bad arguments, kDriveFailed when a drive is needed but the port has a
// problem, and otherwise kOk or kDifferent.
int onDiff(Invocation& in) {
    const QStringList pos = in.args.positionalArguments();
    if (pos.size() != 2) {
        say(QStringLiteral("diff: give two sets: a station number, a parameter file or 'defaults' each"));
        return kUsageError;
    }
    SideArg args[2];
    if (!sideArgOf(pos[0], &args[0]) || !sideArgOf(pos[1], &args[1])) return kUsageError;
    // Declared here because model may point into it, and compareSides still needs the model at the
    // end.
    std::unique_ptr<Device> typed;
    Device* model = modelOf(in, args, &typed);
    if (!model) return kUsageError;
    ParamSide sides[2];
    Device* drives[2] = {nullptr, nullptr};
    // Both sides are prepared before any reading, so that a mistake in the second argument is
    // reported without first waiting for a whole readout of the first drive.
    for (int i = 0; i < 2; ++i)
        if (!sideOf(in, args[i], *model, &sides[i], &drives[i])) return kUsageError;
    for (int i = 0; i < 2; ++i) {
        if (!drives[i]) continue;
        // The port matters just when a side is a station: comparing a file with another file or
        // with the defaults works without one.
        if (!in.portProblem.isEmpty()) {
            say(in.portProblem);
            return kDriveFailed;
        }
        // With two stations, the first is read while the second has not been read yet; the second
        // is then read against the filled first side.
        readDrive(in.bus, *drives[i], args[i].station, sides[i], sides[1 - i]);
    }
    const std::vector<CompareRow> rows = compareSides(sides[0], sides[1], *model);
    printResult(in, sides, rows);
    // Runs that failed do not change the exit code by themselves: their values stay unknown in the
    // rows, and equal() decides.
    return summarise(rows).equal() ? kOk : kDifferent;
}

} // namespace drivectl
