/*
 * Carries drivectl's commands from the parsed command line to requests on the drive bus and back
 * to text, JSON and an exit status. run() checks the shared options, opens the BusSession and
 * passes both to the handler named in the table that commands() builds. A handler here resolves
 * its station first, then (except for scan and raw) the Device and its parameters, and only then
 * asks the bus. Bad input ends in kUsageError, a bus or drive failure in kDriveFailed. Handlers
 * index their positional arguments directly, so they rely on run() having checked minPositional
 * first.
 */
#include "DriveCommands.h"

#include "BusScan.h"
#include "BusSession.h"
#include "CliOutput.h"
#include "CsvLogWriter.h"
#include "Device.h"
#include "DiffCommand.h"
#include "FileCommands.h"
#include "Frames.h"
#include "ParamDb.h"
#include "ParamValues.h"
#include "ProgramFolder.h"
#include "RegisterPoll.h"
#include "ReportCommand.h"
#include "TcpCommPort.h"
#include "WordFormats.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace drivectl {

namespace {

// Compact form keeps a document on one line, so monitor's JSON output can be consumed line by
// line, one object per refresh. A value that is not an array is taken as an object; a bare number
// or string would come out as {}.
void printJson(const QJsonValue& v) {
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    print(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
}

// The one wording for the outcome of a request, used in messages and in the JSON "answer" and
// "error" fields. Exception codes are shown as two hex digits: code 2 gives "exception 02"
// followed by its meaning in brackets.
QString answerText(const BusAnswer& a) {
    switch (a.kind) {
    case BusAnswer::Kind::Reply:
        return QStringLiteral("reply");
    case BusAnswer::Kind::Exception:
        return QStringLiteral("exception %1 (%2)")
            .arg(a.exceptionCode, 2, 16, QLatin1Char('0'))
            .arg(exceptionMeaning(uint8_t(a.exceptionCode)));
    case BusAnswer::Kind::Refused:
        return QStringLiteral("not sent (queue refused)");
    // NoAnswer shares the return after the switch, which also gives the function a result on every
    // path.
    case BusAnswer::Kind::NoAnswer:
        break;
    }
    return QStringLiteral("no answer");
}

// A whole number option (decimal, or hex with 0x when hex is allowed); a missing option gives
// fallback. False, with a message, for anything else ("abc", "12x", "").
bool numberOption(const QCommandLineParser& args, const char* name, int fallback, int* value, int base = 10) {
    const QString option = QLatin1String(name);
    const QString text = args.value(option).trimmed(); // the option's default when not given
    // The fallback counts only when the option was not typed and the parser holds no default for
    // it either. A typed but empty option (--count=) goes on to toInt() and is refused, while a
    // missing --interval of monitor is parsed from its table default "1000".
    if (!args.isSet(option) && text.isEmpty()) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    *value = text.toInt(&ok, base);
    // The message quotes the text as typed, before trimming. On failure toInt() has already stored
    // 0 in *value, so callers must go by the return value and not by the number.
    if (!ok) say(QStringLiteral("--%1: '%2' is not a number").arg(option, args.value(option)));
    return ok;
}

// Station argument: 1..247 (0 would be a broadcast, which no drive answers).
bool stationArg(const QString& text, uint8_t* station) {
    bool ok = false;
    // The number is parsed as an int and range-checked before it is narrowed: 257 cast straight to
    // uint8_t would become station 1 and address the wrong drive.
    const int v = text.toInt(&ok);
    if (!ok || v < 1 || v > 247) {
        say(QStringLiteral("station must be a number from 1 to 247, not '%1'").arg(text));
        return false;
    }
    *station = static_cast<uint8_t>(v);
    return true;
}

// The value-list entry of a function number, or nullptr with a message.
const RegisterValue* parameterOf(Device& dev, const QString& function) {
    // The lookup goes by way of the register address: text to address, address to position in the
    // value list, then a comparison with the entry found. Trimming and upper-casing let " p0.02"
    // find P0.02.
    const auto address = registerOfFunction(dev, function.trimmed().toUpper());
    if (!address) {
        say(QStringLiteral("%1: not a function number of type %2").arg(function, dev.typeCode));
        return nullptr;
    }
    // The position is checked against the size because an address can be well formed and still not
    // belong to this model; indexing without the check would read past the list.
    const uint16_t pos = dev.indexOfAddress(*address);
    if (pos >= dev.values.size()) {
        say(QStringLiteral("%1: type %2 has no such parameter").arg(function, dev.typeCode));
        return nullptr;
    }
    // Exactly the function number typed: "P0.089" is not P0.08.
    if (dev.values[pos].functionNumber.compare(function.trimmed(), Qt::CaseInsensitive) != 0) {
        say(QStringLiteral("%1: not a function number of type %2").arg(function, dev.typeCode));
        return nullptr;
    }
    // The pointer leads into dev.values, so it holds only as long as that list is neither changed
    // nor rebuilt. onWrite keeps several of them until its last write.
    return &dev.values[pos];
}

} // namespace

// Finds the Device for a station, or says why not and returns nullptr, which the handlers here
// turn into kUsageError. An explicit --type is enough for a station outside the device list;
// without it the station must be listed, since the model decides which parameters exist.
Device* deviceOf(Invocation& in, uint8_t station) {
    const QString type = in.args.value(QStringLiteral("type")).trimmed();
    if (type.isEmpty() && !in.bus.isListed(station)) {
        say(QStringLiteral("station %1 is not in the device list, so its model is unknown; give it with "
                           "--type (e.g. --type TB20)")
                .arg(station));
        return nullptr;
    }
    Device* dev = in.bus.device(station, type);
    // A type without parameters is refused here, so callers that get a Device can count on a value
    // list with at least one entry.
    if (dev->values.empty()) {
        say(QStringLiteral("type %1 has no parameters in the database").arg(dev->typeCode));
        return nullptr;
    }
    return dev;
}

namespace {

// Runs an asynchronous BusScan inside a local event loop and reports hits as they arrive. Text
// lines are printed at once; JSON is gathered and printed as one array at the end.
int onScan(Invocation& in) {
    const QList<int> stations = parseStations(in.args.value(QStringLiteral("stations")));
    if (stations.isEmpty()) {
        say(QStringLiteral("--stations: give stations from 1 to 247, e.g. 1-32 or 1,5,9-12"));
        return kUsageError;
    }
    int addressOption = 0;
    // Base 0 follows the C rules: 0x3000 is hex, 12288 is the same address in decimal, and a
    // leading zero means octal, so 010 is 8. The range is checked on the int, before the cast to
    // 16 bits could wrap it.
    if (!numberOption(in.args, "address", 0, &addressOption, 0) || addressOption < 0 ||
        addressOption > 0xFFFF) {
        say(QStringLiteral("--address: give a register address from 0 to 0xFFFF"));
        return kUsageError;
    }
    const auto address = static_cast<uint16_t>(addressOption);
    BusScan scan(in.bus.scheduler());
    QEventLoop loop;
    QObject::connect(&scan, &BusScan::finished, &loop, &QEventLoop::quit);
    QObject::connect(&scan, &BusScan::progress, [](int done, int total) {
        progress(QStringLiteral("scanning: %1 of %2 stations").arg(done).arg(total));
    });
    QJsonArray found;
    // The lambda captures locals by reference. That holds because scan is declared in this same
    // function and the hits are delivered before it returns.
    QObject::connect(&scan, &BusScan::stationFound, [&](const ScanHit& hit) {
        Device* dev = in.bus.device(static_cast<uint8_t>(hit.station));
        // Whether the station is listed is read off the name: "Station 7" for station 7 counts as
        // the placeholder of an unlisted drive, and any other name as an entry of the device list.
        const bool listed = dev->name != QStringLiteral("Station %1").arg(hit.station);
        // A negative exception code marks a normal reply. An exception still counts as a hit,
        // because something at that address had to send it.
        const QString answer = hit.exceptionCode < 0 ? QStringLiteral("reply")
                                                     : QStringLiteral("exception %1 (%2)")
                                                           .arg(hit.exceptionCode, 2, 16, QLatin1Char('0'))
                                                           .arg(exceptionMeaning(uint8_t(hit.exceptionCode)));
        // The drive does not tell its model: name and type come from the device list, and
        // are said to.
        QJsonObject o{{"station", hit.station}, {"answer", answer}};
        if (listed)
            o.insert("name", dev->name), o.insert("type", dev->typeCode), o.insert("typeFrom", "device list");
        found.append(o);
        if (!in.json)
            print(QStringLiteral("%1\t%2\t%3")
                      .arg(hit.station)
                      .arg(answer, listed ? QStringLiteral("(listed as %1, %2)").arg(dev->name, dev->typeCode)
                                          : QStringLiteral("(not in the device list; model unknown)")));
    });
    scan.start(stations, address);
    // The loop is entered only while the scan is running. If start() ended it at once, finished()
    // has already fired, and a quit() sent before exec() has no effect, so the loop would wait
    // forever.
    if (scan.running()) loop.exec();
    clearProgress();
    // The array is printed before the problem is looked at, so a scan that broke off still
    // delivers the stations found so far. With none found the output is [] and the status is still
    // kDriveFailed.
    if (in.json) printJson(found);
    if (!scan.problem().isEmpty()) {
        say(QStringLiteral("scan ended early: %1").arg(scan.problem()));
        return kDriveFailed;
    }
    if (found.isEmpty()) {
        say(QStringLiteral("no station answered"));
        return kDriveFailed;
    }
    return kOk;
}

// Reads the parameters one by one in the order typed. A drive that fails to answer one of them
// does not stop the rest: the failure is reported, rc remembers it and the loop goes on. An
// unknown function number ends the command.
int onRead(Invocation& in) {
    const QStringList pos = in.args.positionalArguments();
    uint8_t station = 0;
    if (!stationArg(pos[0], &station)) return kUsageError;
    Device* dev = deviceOf(in, station);
    if (!dev) return kUsageError;
    QJsonArray out;
    int rc = kOk;
    for (const QString& function : pos.mid(1)) {
        const RegisterValue* p = parameterOf(*dev, function);
        if (!p) return kUsageError;
        const int code = p->formatCode;
        // Function 3 reads holding registers. The display format decides how many are requested,
        // because a wide value spans more than one and half of it would be useless.
        const BusAnswer a = in.bus.ask(station, 3, p->address, static_cast<uint16_t>(registersOf(code)));
        // Only a real reply is decoded. Refusals, exceptions and silence become nullopt and share
        // the error path below with replies that carry no value.
        const auto rb = a.kind == BusAnswer::Kind::Reply ? decodeReadBack(a.reply, code) : std::nullopt;
        if (!rb || rb->empty) {
            say(QStringLiteral("%1 at station %2: %3").arg(function).arg(station).arg(answerText(a)));
            rc = kDriveFailed;
            // Every requested item appears in the JSON, a failed one with its error.
            if (in.json)
                out.append(QJsonObject{{"station", station},
                                       {"function", p->functionNumber},
                                       {"address", p->address},
                                       {"error", answerText(a)}});
            continue;
        }
        // Text and "raw" come from the same read-back: the first is scaled by the display format,
        // the second is the undecorated number for programs that do their own scaling.
        const QString text = readBackText(*rb, code, true);
        if (in.json)
            out.append(QJsonObject{{"function", p->functionNumber},
                                   {"address", p->address},
                                   {"name", p->name},
                                   {"value", text},
                                   {"unit", p->unit},
                                   {"raw", static_cast<qint64>(rb->value)}});
        else
            print(QStringLiteral("%1\t%2\t%3\t%4").arg(p->functionNumber, text, p->unit, p->name));
    }
    if (in.json) printJson(QJsonObject{{"station", station}, {"values", out}});
    return rc;
}

// "raw read STATION FUNC ADDR COUNT" and "raw write STATION ADDR VALUE...": any Modbus device on
// the bus, without the parameter database.
int rawRead(Invocation& in, const QStringList& pos, uint8_t station, WordFormat format, WordOrder order) {
    // The positions in pos count from the word read itself: 0 is "read", 1 the station, 2 FUNC, 3
    // ADDR and 4 COUNT. pos.value() yields an empty string for a missing one, so "raw read 1 3
    // 0x3000", which passes the minimum of four arguments, fails at COUNT instead of reading out
    // of bounds.
    bool okFunction = false, okAddress = false, okCount = false;
    RegisterPoll poll;
    poll.station = station;
    poll.function = uint8_t(pos.value(2).toInt(&okFunction, 0));
    const auto address = parseRegisterAddress(pos.value(3));
    okAddress = address.has_value();
    // A bad address is stored as 0 just to fill the poll; okAddress keeps it from being sent.
    poll.address = address.value_or(0);
    poll.quantity = pos.value(4).toInt(&okCount, 0);
    // The interval times nothing here, since exactly one request is sent. The RegisterPoll is
    // borrowed for its range check and for pollRows(), which turns the reply into rows.
    poll.intervalMs = kMinRegisterPollMs;
    poll.format = format;
    poll.order = order;
    // FUNC is settled before the next check, whose message needs a valid function to name the
    // largest COUNT that goes with it.
    if (!okFunction || poll.function < kReadCoils || poll.function > kReadInputRegisters) {
        say(QStringLiteral("raw read: FUNC must be 1 (coils), 2 (inputs), 3 (holding registers) or 4 (input "
                           "registers)"));
        return kUsageError;
    }
    // problem() is asked last, and only when address and count were readable, because it judges
    // the poll as a whole, including whether the range runs past the last address.
    if (!okAddress || !okCount || !poll.problem().isEmpty()) {
        say(QStringLiteral("raw read: ADDR 0-65535 and COUNT 1-%1 within the address range")
                .arg(maxReadQuantity(poll.function)));
        return kUsageError;
    }
    const BusAnswer a = in.bus.ask(station, poll.function, uint16_t(poll.address), uint16_t(poll.quantity));
    if (a.kind != BusAnswer::Kind::Reply) {
        say(QStringLiteral("station %1: %2").arg(station).arg(answerText(a)));
        return kDriveFailed;
    }
    QJsonArray values;
    for (const PollRow& row : pollRows(poll, a.reply)) {
        if (in.json)
            values.append(QJsonObject{{"address", row.address}, {"value", row.value}});
        else
            print(QStringLiteral("%1\t%2").arg(row.address).arg(row.value));
    }
    if (in.json)
        printJson(QJsonObject{{"station", station}, {"function", poll.function}, {"values", values}});
    return kOk;
}

// Sends one write request for all the values given. planRawWrite() picks the function and packs
// the values; this method only chooses the matching bus call and reports the result.
int rawWrite(Invocation& in, const QStringList& pos, uint8_t station, WordFormat format, WordOrder order) {
    const auto at = parseRegisterAddress(pos.value(2));
    if (!at || pos.size() < 4) {
        say(QStringLiteral("raw write: give ADDR (0-65535) and at least one VALUE"));
        return kUsageError;
    }
    QString why;
    const int address = *at;
    // The values start at index 3: for "raw write 1 0x3000 5 6" pos.mid(3) is 5 and 6. The size
    // test above guarantees at least one.
    const auto w =
        planRawWrite(address, pos.mid(3), in.args.isSet(QStringLiteral("coil")), format, order, &why);
    if (!w) {
        say(QStringLiteral("raw write: %1").arg(why));
        return kUsageError;
    }
    // Empty data marks a write of a single register or coil, whose value travels in the request's
    // own value field. Otherwise the packed bytes go out with a quantity, as the Modbus functions
    // for multiple writes require.
    const BusAnswer a = w->data.empty()
                            ? in.bus.ask(station, w->function, w->address, w->value)
                            : in.bus.askWriteMultiple(station, w->function, w->address, w->quantity, w->data);
    if (a.kind != BusAnswer::Kind::Reply) {
        say(QStringLiteral("station %1: %2").arg(station).arg(answerText(a)));
        return kDriveFailed;
    }
    if (in.json)
        printJson(QJsonObject{
            {"station", station}, {"function", w->function}, {"address", address}, {"count", w->quantity}});
    else
        print(QStringLiteral("written: function %1, %2 value(s) from address %3")
                  .arg(w->function)
                  .arg(w->quantity)
                  .arg(address));
    return kOk;
}

// Checks what read and write have in common, namely the subcommand, the station and the number
// format, and then branches. Neither path looks the station up in the device list, so raw needs no
// --type.
int onRaw(Invocation& in) {
    const QStringList pos = in.args.positionalArguments();
    const QString what = pos.value(0);
    uint8_t station = 0;
    if (what != QLatin1String("read") && what != QLatin1String("write")) {
        say(QStringLiteral("raw: give read or write, e.g. raw read 1 3 0x3000 2"));
        return kUsageError;
    }
    if (!stationArg(pos.value(1), &station)) return kUsageError;
    const auto format = wordFormatNamed(in.args.value(QStringLiteral("format")));
    const auto order = wordOrderNamed(in.args.value(QStringLiteral("order")));
    // Options left out arrive as their table defaults, "unsigned" and "ABCD", so an empty result
    // here means a name that was typed wrongly.
    if (!format || !order) {
        say(QStringLiteral(
            "--format: unsigned, signed, hex, binary, ascii, int32, uint32 or float; --order: ABCD, "
            "CDAB, BADC or DCBA"));
        return kUsageError;
    }
    return what == QLatin1String("read") ? rawRead(in, pos, station, *format, *order)
                                         : rawWrite(in, pos, station, *format, *order);
}

// Works in two passes: the first turns each FUNCNO=VALUE into a Planned entry or gives up, the
// second sends them in the order typed. A parameter named twice is therefore written twice, and
// the later value stands.
int onWrite(Invocation& in) {
    const QStringList pos = in.args.positionalArguments();
    uint8_t station = 0;
    if (!stationArg(pos[0], &station)) return kUsageError;
    Device* dev = deviceOf(in, station);
    if (!dev) return kUsageError;
    // Every assignment is checked before the first one goes out: a typo never leaves a drive
    // half-programmed.
    struct Planned {
        // Points into the Device's value list, which must stay unchanged until the second pass is
        // over.
        const RegisterValue* param;
        QString text;
        ParamWrite write;
    };
    std::vector<Planned> plan;
    for (const QString& item : pos.mid(1)) {
        const qsizetype eq = item.indexOf(u'=');
        // Refuses both a missing sign (-1) and a missing name (0). In "P0.02=50.00" the sign is at
        // 5, so the name is the first five characters and the value starts at 6; a second '='
        // would belong to the value and be judged with it.
        if (eq <= 0) {
            say(QStringLiteral("'%1': give FUNCNO=VALUE").arg(item));
            return kUsageError;
        }
        const RegisterValue* p = parameterOf(*dev, item.left(eq));
        if (!p) return kUsageError;
        QString bad;
        // The text is checked for form first, so a malformed value gets a specific message.
        // planWrite() then decides whether the well-formed value can be written and delivers the
        // register contents.
        if (!isStrictValueText(item.mid(eq + 1).trimmed(), p->formatCode, &bad)) {
            say(QStringLiteral("%1: %2").arg(item, bad));
            return kUsageError;
        }
        WriteRefusal why = WriteRefusal::None;
        const auto w = planWrite(item.mid(eq + 1).trimmed(), QString(), p->formatCode, &why);
        if (!w) {
            say(QStringLiteral("%1: %2").arg(item, writeRefusalText(why)));
            return kUsageError;
        }
        plan.push_back({p, item.mid(eq + 1).trimmed(), *w});
    }
    int rc = kOk;
    QJsonArray out;
    for (const Planned& w : plan) {
        // Wide values go out through askWrite32() in one call, others with function 6, which
        // writes a single register. Sending the two halves of a wide value separately could leave
        // the drive holding a mix of old and new for a moment.
        const BusAnswer a = w.write.wide ? in.bus.askWrite32(station, w.param->address, w.write.wideValue)
                                         : in.bus.ask(station, 6, w.param->address, w.write.word);
        const bool ok = a.kind == BusAnswer::Kind::Reply;
        // A failed write does not stop the ones after it. The exit status tells that something
        // failed, and the output tells which assignment it was.
        if (!ok) rc = kDriveFailed;
        if (in.json) {
            // "value" repeats the text from the command line; it is not read back from the drive.
            // "written" means that the drive answered the write with a normal reply.
            QJsonObject o{{"function", w.param->functionNumber},
                          {"value", w.text},
                          {"written", ok},
                          {"answer", answerText(a)}};
            if (!ok) o.insert("error", answerText(a));
            out.append(o);
        } else if (ok)
            print(QStringLiteral("%1\t%2\twritten").arg(w.param->functionNumber, w.text));
        else
            say(QStringLiteral("%1 at station %2: %3")
                    .arg(w.param->functionNumber)
                    .arg(station)
                    .arg(answerText(a)));
    }
    if (in.json) printJson(QJsonObject{{"station", station}, {"writes", out}});
    return rc;
}

// --count and --interval: whole numbers, not negative.
bool monitorOptions(const QCommandLineParser& args, int* count, int* interval) {
    // The fallback of 0 matters only without a parser default. A count of 0 is valid and means no
    // limit; an interval of 0 means no pause between refreshes.
    if (!numberOption(args, "count", 0, count) || !numberOption(args, "interval", 0, interval)) return false;
    if (*count < 0 || *interval < 0) {
        say(QStringLiteral("--count and --interval cannot be negative"));
        return false;
    }
    return true;
}

// The CSV log's columns: the grid's rows with their units and decimals.
csvlog::Header monitorLogHeader(Device& dev, const QList<GridRow>& rows) {
    csvlog::Header header{dev.name, dev.station(), {}, {}};
    const QDateTime now = QDateTime::currentDateTime();
    // The start keeps the same instant but carries a fixed offset from UTC instead of plain local
    // time, so the value stays unambiguous outside this machine's time zone.
    header.start = now.toOffsetFromUtc(now.offsetFromUtc());
    // Columns follow the order of rows, and monitorOnce() fills its log row by walking the same
    // list. Both must keep that order, or values would land under the wrong heading.
    for (const GridRow& r : rows) {
        const uint16_t pos = dev.indexOfAddress(r.Ind);
        const QString unit = pos == kNotFound ? QString() : dev.values[pos].unit.trimmed();
        header.columns.push_back({r.Name, unit, shownDecimals(r.dot)});
    }
    return header;
}

// A read-back as the number the log writes with its column's decimals: signed codes as signed
// 16-bit values, 32-bit codes as signed 32-bit ones.
int64_t logValue(const ReadBack& rb, int code) {
    // The narrowing casts restore the sign: 65535 in a signed code becomes -1, and 0xFFFFFFFF in a
    // wide code becomes -1 as well. In any other code 65535 stays 65535. Decimals are not applied
    // here; the column header carries them.
    if (isSignedCode(code)) return int16_t(uint16_t(rb.value));
    if (isWideCode(code)) return int32_t(rb.value);
    return int64_t(rb.value);
}

// One refresh of the monitoring grid: the "name=value" text line, the values as JSON objects and
// (when logRow is given) as a row of the CSV log. False when a value could not be read.
bool monitorOnce(Invocation& in, uint8_t station, Device& dev, const QList<GridRow>& rows, QStringList* line,
                 QJsonArray* values, csvlog::Row* logRow) {
    int column = 0;
    bool allRead = true;
    for (const GridRow& r : rows) {
        const BusAnswer a = in.bus.ask(station, 3, r.Ind, static_cast<uint16_t>(registersOf(r.dot)));
        const auto rb = a.kind == BusAnswer::Kind::Reply ? decodeReadBack(a.reply, r.dot) : std::nullopt;
        const bool read = rb && !rb->empty;
        // A value that could not be shown keeps its place in the line as "-.-", so the order of
        // the names is the same in every refresh.
        const QString text = read ? readBackText(*rb, r.dot, true) : QStringLiteral("-.-");
        // The log row has a fixed number of slots, so grid rows beyond kMaxColumns are left out of
        // it but still appear in the text and JSON. An unread value takes its slot as kMissing,
        // which keeps the later ones in their columns.
        if (logRow && column < csvlog::kMaxColumns)
            logRow->values[size_t(column++)] = read ? logValue(*rb, r.dot) : csvlog::kMissing;
        if (!rb) allRead = false;
        *line << r.Name + QLatin1Char('=') + text;
        // A grid row may point at an address that the value list does not hold. It is still read
        // and shown, only with an empty function number and unit in the JSON.
        const uint16_t pos = dev.indexOfAddress(r.Ind);
        const RegisterValue* rec = pos == kNotFound ? nullptr : &dev.values[pos];
        QJsonObject v{{"function", rec ? rec->functionNumber : QString()},
                      {"name", r.Name},
                      {"address", r.Ind},
                      {"unit", rec ? rec->unit.trimmed() : QString()}};
        if (read) {
            v.insert("value", text);
            v.insert("raw", static_cast<qint64>(rb->value));
        } else {
            v.insert("error", answerText(a));
        }
        values->append(v);
    }
    return allRead;
}

// --csv: every refresh also becomes a row of a CSV log, written by a thread of its own and
// flushed every second, so a monitor stopped by Ctrl-C or kill loses at most the last second.
// Nothing (and the reason said) when the file cannot be created or exists.
std::unique_ptr<CsvLogWriter> openMonitorLog(Invocation& in, Device& dev, const QList<GridRow>& rows) {
    auto log =
        std::make_unique<CsvLogWriter>(in.args.value(QStringLiteral("csv")), monitorLogHeader(dev, rows));
    QString error;
    // On success the caller owns the writer with its thread already started, and has to end it
    // with closeMonitorLog() to learn about late write errors.
    if (log->start(&error)) return log;
    say(error);
    return nullptr;
}

// Writes the rest of the log; false (said) when writing failed on the way.
bool closeMonitorLog(CsvLogWriter& log) {
    // stop() comes first: the remaining rows are written during it and may fail too, so an error
    // read earlier could miss them.
    log.stop();
    if (log.error().isEmpty()) return true;
    say(log.error());
    return false;
}

// Repeats monitorOnce() at a steady pace. A refresh with failed reads is still printed and logged
// and the loop goes on, so a drive that drops out for a while comes back by itself; the failure
// remains in the exit status.
int onMonitor(Invocation& in) {
    const QStringList pos = in.args.positionalArguments();
    uint8_t station = 0;
    if (!stationArg(pos[0], &station)) return kUsageError;
    Device* dev = deviceOf(in, station);
    if (!dev) return kUsageError;
    bool ok = false;
    const QList<GridRow> rows = monitorRows(dev->typeCode, &ok);
    if (!ok || rows.isEmpty()) {
        say(QStringLiteral("type %1 has no monitoring rows in the database").arg(dev->typeCode));
        return kUsageError;
    }
    int count = 0, interval = 0;
    // The options are checked before the log is opened, so a mistyped --count or --interval does
    // not leave a new CSV file behind.
    if (!monitorOptions(in.args, &count, &interval)) return kUsageError;
    std::unique_ptr<CsvLogWriter> log;
    if (in.args.isSet(QStringLiteral("csv")) && !(log = openMonitorLog(in, *dev, rows))) return kUsageError;
    QElapsedTimer since;
    since.start();
    int rc = kOk;
    for (int i = 0; count <= 0 || i < count; ++i) {
        QElapsedTimer t;
        t.start();
        QStringList line;
        QJsonArray values;
        const QString when = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        csvlog::Row row;
        // Taken before the reads, so the logged time marks the start of the refresh, in
        // milliseconds since monitoring began.
        row.ms = since.elapsed();
        if (!monitorOnce(in, station, *dev, rows, &line, &values, log ? &row : nullptr)) rc = kDriveFailed;
        if (log) log->push(row);
        if (in.json)
            printJson(QJsonObject{{"time", when}, {"station", station}, {"values", values}});
        else
            print(line.join(QStringLiteral("  ")));
        // The pause is what remains of the interval after reading and printing: at 1000 ms a
        // refresh of 300 ms sleeps 700, and one of 1200 ms gives -200 and starts the next at once.
        // The last of a limited count skips the pause, so --count 1 returns right after its line.
        const qint64 left = interval - t.elapsed();
        if (left > 0 && (count <= 0 || i + 1 < count)) QThread::msleep(static_cast<unsigned long>(left));
    }
    // A log that could not be written completely changes the exit status even when each read
    // succeeded.
    if (log && !closeMonitorLog(*log)) rc = kDriveFailed;
    return rc;
}

} // namespace

// The table is the single place where a command's name, help texts, options, minimum of positional
// arguments and handler meet. It is built on the first call and lives until the program ends, so
// pointers to its entries stay valid.
const QList<CommandEntry>& commands() {
    static const QList<CommandEntry> list = {
        {"scan",
         "Lists the stations that answer on the bus (an exception reply counts: a drive is there).",
         {QCommandLineOption(QStringLiteral("stations"), QStringLiteral("Stations to try (default 1-247)."),
                             QStringLiteral("LIST"), QStringLiteral("1-247")),
          QCommandLineOption(QStringLiteral("address"), QStringLiteral("Register to read (default 0x3000)."),
                             QStringLiteral("ADDR"), QStringLiteral("0x3000"))},
         {},
         0,
         onScan},
        {"read",
         "Reads parameters by function number, scaled by their display format.",
         {},
         {{"STATION", "Station number 1-247."}, {"FUNCNO...", "Function numbers, e.g. P0.02."}},
         2,
         onRead},
        {"write",
         "Writes parameters by function number: checked like the operation panel, 32-bit ones with function "
         "16.",
         {},
         {{"STATION", "Station number 1-247."}, {"FUNCNO=VALUE...", "Assignments, e.g. P0.02=50.00."}},
         2,
         onWrite},
        {"monitor",
         "Prints the live values of the drive's monitoring grid, one line per refresh.",
         {QCommandLineOption(QStringLiteral("count"), QStringLiteral("Refreshes (default: until stopped)."),
                             QStringLiteral("N"), QStringLiteral("0")),
          QCommandLineOption(QStringLiteral("interval"),
                             QStringLiteral("Time between refreshes in ms (default 1000)."),
                             QStringLiteral("MS"), QStringLiteral("1000")),
          QCommandLineOption(QStringLiteral("csv"),
                             QStringLiteral("Also log every refresh to this CSV file (a new file; parts of "
                                            "100 MB continue as FILE-2.csv, ...)."),
                             QStringLiteral("FILE"))},
         {{"STATION", "Station number 1-247."}},
         1,
         onMonitor},
        {"raw",
         "Reads or writes any Modbus device on the bus by address, without the parameter database: "
         "raw read STATION FUNC ADDR COUNT (FUNC 1 coils, 2 inputs, 3 holding, 4 input registers); "
         "raw write STATION ADDR VALUE... (function 6, or 16 for several; with --coil 5 or 15). "
         "Several values in one write: at most 4 registers or 72 coils; one read at most 123 registers or "
         "1968 coils or inputs.",
         {QCommandLineOption(QStringLiteral("format"),
                             QStringLiteral("unsigned, signed, hex, binary, ascii, int32, uint32 or float "
                                            "(default unsigned)."),
                             QStringLiteral("F"), QStringLiteral("unsigned")),
          QCommandLineOption(QStringLiteral("order"),
                             QStringLiteral("Byte order of 32-bit values: ABCD, CDAB, BADC or DCBA (default "
                                            "ABCD)."),
                             QStringLiteral("O"), QStringLiteral("ABCD")),
          QCommandLineOption(QStringLiteral("coil"),
                             QStringLiteral("write: the values are coils (0 or 1)."))},
         {{"read|write", "What to do."},
          {"STATION", "Station number 1-247."},
          {"ARGS...", "read: FUNC ADDR COUNT; write: ADDR VALUE..."}},
         4,
         onRaw},
        {"export",
         "Reads the drive's parameters and writes them as a parameter text file (.txt) or workbook "
         "(.xlsx, .bin), marked as the readout window marks them.",
         {QCommandLineOption(QStringLiteral("all"),
                             QStringLiteral("Every parameter, not only those the readout's filters mark.")),
          QCommandLineOption(
              QStringLiteral("merge"),
              QStringLiteral("Text file: keep the entries an existing file holds (default: a fresh "
                             "file)."))},
         {{"STATION", "Station number 1-247."}, {"FILE", "The file to write."}},
         2,
         onExport},
        {"apply",
         "Writes a parameter file into the drive: reads each value, writes only what differs, reads it back.",
         {QCommandLineOption(QStringLiteral("dry-run"), QStringLiteral("Only print what would be written.")),
          QCommandLineOption(QStringLiteral("force"),
                             QStringLiteral("Write a text file exported from another drive model too."))},
         {{"STATION", "Station number 1-247."}, {"FILE", "A parameter text file or workbook."}},
         2,
         onApply},
        {"diff",
         "Compares two parameter sets, each a drive read live (a station number), a parameter text file or "
         "workbook, or the database defaults (the word defaults): every parameter of the model for two "
         "drives "
         "or a drive and the defaults, the file's parameters for a file. Lists the differences; exit status "
         "0 "
         "when the sets are equal, 1 when they differ or a drive's values could not be read. Read-only "
         "values "
         "are never a difference.",
         {QCommandLineOption(QStringLiteral("all"),
                             QStringLiteral("List every parameter, not only the differences."))},
         {{"A", "Station number 1-247, parameter file or defaults."},
          {"B", "Station number 1-247, parameter file or defaults."}},
         2,
         onDiff,
         true},
        {"report",
         "Reads the drive's parameters and newest fault records and writes a commissioning report (PDF, A4): "
         "site, date, operator, program version, the parameters that differ from their defaults, the fault "
         "records and lines for the signatures. Nothing is written when a drive does not answer or refuses a "
         "read. Several stations make one report with a page per drive.",
         {QCommandLineOption(QStringLiteral("site"),
                             QStringLiteral("Site or project named on the report (default: the one stored by "
                                            "DriveDesk)."),
                             QStringLiteral("S")),
          QCommandLineOption(
              QStringLiteral("operator"),
              QStringLiteral("Who commissioned the drive (default: the one stored by DriveDesk, "
                             "else the login name)."),
              QStringLiteral("O"))},
         {{"STATION", "Station number 1-247, or a list (1-4, 1,5)."},
          {"[FILE]",
           "The PDF to write (default: Data/report-STATION-yyyyMMdd-HHmm.pdf in the program folder)."}},
         1,
         onReport},
    };
    return list;
}

// The name must match exactly, including case. An unknown one gives nullptr, which the caller has
// to check before handing the entry to run().
const CommandEntry* findCommand(const QString& name) {
    for (const CommandEntry& c : commands())
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

// Turns "1,5,9-12" into 1, 5, 9, 10, 11, 12. One bad part makes the whole list empty, so callers
// treat an empty list as a usage error rather than work on half of what was asked for.
QList<int> parseStations(const QString& text) {
    QList<int> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList range = part.trimmed().split(u'-');
        bool ok1 = false;
        bool ok2 = true;
        const int lo = range.value(0).toInt(&ok1);
        // A single number is a range with equal ends. "3-" has two parts with the second empty, so
        // ok2 turns false; "-5" fails at its empty first part.
        const int hi = range.size() == 2 ? range[1].toInt(&ok2) : lo;
        // Checking lo from below, hi from above and their order is enough to keep both ends within
        // 1 to 247, so each station fits a uint8_t later.
        if (range.size() > 2 || !ok1 || !ok2 || lo < 1 || hi > 247 || lo > hi) return {};
        // Overlaps are dropped and the order typed is kept: "5,1-6" gives 5, 1, 2, 3, 4, 6, so no
        // station is asked twice.
        for (int s = lo; s <= hi; ++s)
            if (!out.contains(s)) out << s;
    }
    return out;
}

// The common path of each command: argument count, program folder, port and line settings, then
// the bus, then the handler. The options checked here are refused before the port is opened, so
// such a mistake causes no traffic on the bus.
int run(const CommandEntry& entry, const QCommandLineParser& args) {
    if (args.positionalArguments().size() < entry.minPositional) {
        say(QStringLiteral("%1: missing arguments (drivectl %1 --help)").arg(QLatin1String(entry.name)));
        return kUsageError;
    }
    BusOptions o;
    // The desktop program's rule: --dir, the executable's folder when it holds Lst/, else the
    // user's own folder (prepared from the shipped files when this is the first program to run).
    const QString exeDir = QCoreApplication::applicationDirPath();
    // A folder that was named but does not exist is an error. Falling through to the choice below
    // could work on another folder's device list without the user noticing.
    if (args.isSet(QStringLiteral("dir")) && !QFileInfo(args.value(QStringLiteral("dir"))).isDir()) {
        say(QStringLiteral("--dir %1: no such folder").arg(args.value(QStringLiteral("dir"))));
        return kUsageError;
    }
    const ProgramFolderChoice folder = chooseProgramFolder(args.value(QStringLiteral("dir")), exeDir,
                                                           shippedDataDir(exeDir), userProgramDir());
    // A problem with the folder is only reported; the run goes on with the path that was chosen.
    if (!folder.problem.isEmpty()) say(folder.problem);
    o.programDir = folder.path;
    o.port = args.value(QStringLiteral("port"));
    // The built-in simulator only when it is named: an empty name is a mistake, not "SIM".
    if (args.isSet(QStringLiteral("port")) && o.port.trimmed().isEmpty()) {
        say(QStringLiteral("--port: give a port name (/dev/ttyUSB0, tcp:HOST:PORT, mbtcp:HOST[:PORT], or SIM "
                           "for the simulator)"));
        return kUsageError;
    }
    if (TcpCommPort::isTcpName(o.port) && !TcpCommPort::parse(o.port)) {
        say(QStringLiteral("--port %1: not a TCP address of the form tcp:HOST:PORT or mbtcp:HOST[:PORT]")
                .arg(o.port));
        return kUsageError;
    }
    // Lower-casing here lets "EVEN" pass the comparison below and gives the session one spelling
    // to deal with. An empty string means that the option was left out.
    o.parity = args.value(QStringLiteral("parity")).toLower();
    // A 0 in these numbers stands for "not given". Only scan gets its own timeout of 100 ms,
    // because most addresses it tries may be silent: 247 silent stations tried once each cost
    // about 25 seconds, and a longer wait would multiply that.
    if (!numberOption(args, "baud", 0, &o.baudRate) || !numberOption(args, "stop-bits", 0, &o.stopBits) ||
        !numberOption(args, "timeout", QLatin1String(entry.name) == QLatin1String("scan") ? 100 : 0,
                      &o.timeoutMs))
        return kUsageError;
    // The isSet() tests separate a 0 that was typed, which is refused, from the 0 that stands for
    // a missing option and must pass.
    if ((args.isSet(QStringLiteral("baud")) && o.baudRate <= 0) ||
        (!o.parity.isEmpty() && o.parity != "none" && o.parity != "even" && o.parity != "odd") ||
        (args.isSet(QStringLiteral("stop-bits")) && o.stopBits != 1 && o.stopBits != 2) ||
        (args.isSet(QStringLiteral("timeout")) && o.timeoutMs <= 0)) {
        say(QStringLiteral("bad --baud, --parity, --stop-bits or --timeout (see drivectl %1 --help)")
                .arg(QLatin1String(entry.name)));
        return kUsageError;
    }
    BusSession bus;
    QString error;
    // A failed open ends the run, unless the command can do without a port and the session still
    // has a scheduler. In that case the handler runs anyway and finds the reason in the
    // Invocation's last field, to use if it does need the bus.
    if (!bus.open(o, &error) && (!entry.portOptional || !bus.scheduler())) {
        say(error);
        return kDriveFailed;
    }
    Invocation in{args, bus, args.isSet(QStringLiteral("json")), error};
    // The handler's result is the exit status. The session is a local of this function, so it is
    // closed down only after the handler has returned.
    return entry.handler(in);
}

} // namespace drivectl
