/*
 * Reads one or more drives over the bus and writes what it read into a single PDF, reporting the
 * result as text or JSON. onReport first settles the stations, their devices, the heading data and
 * the file name, so bad arguments end the run before readDrive asks the first drive. readDrive
 * then works through one drive's reads and turns them into a DriveReport. The PDF is written only
 * after every drive has been read, so one failed drive means no file at all.
 */
#include "ReportCommand.h"

#include "Language.h"

#include "BusSession.h"
#include "CliOutput.h"
#include "DataFolder.h"
#include "Device.h"
#include "DriveCommands.h"
#include "FaultRecordChain.h"
#include "Frames.h"
#include "Preferences.h"
#include "ReportContent.h"
#include "ReportPdf.h"
#include "ReportReading.h"
#include "ShellWorld.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace drivectl {

namespace {

// The text continues "station N (name): ", so it has no subject of its own. The exception code is
// shown as two hex digits: 10 becomes "0a".
QString failureText(const BusAnswer& a) {
    switch (a.kind) {
    case BusAnswer::Kind::Exception:
        return QStringLiteral("refused the read (exception %1, %2)")
            .arg(a.exceptionCode, 2, 16, QLatin1Char('0'))
            .arg(exceptionMeaning(uint8_t(a.exceptionCode)));
    case BusAnswer::Kind::Refused:
        return QStringLiteral("read not sent (queue refused)");
    // readDrive passes on only answers that are not replies, so Reply is listed just to complete
    // the switch.
    case BusAnswer::Kind::NoAnswer:
    case BusAnswer::Kind::Reply:
        break;
    }
    return QStringLiteral("does not answer");
}

// Reads what the report shows of one drive; nothing (said, and the reason in *why) when a read
// failed.
std::optional<DriveReport> readDrive(BusSession& bus, Device& dev, bool english, QString* why) {
    // The stored run length is held to 1..30 registers, as in export and apply: 0 becomes 1, 100
    // becomes 30.
    ReportReading reading(dev, std::clamp(shellWorld().settings.layout->maxRegistersPerRead, 1, 30));
    // Each read handed out is reported back, as a reply or as a failure, before the next one is
    // requested.
    while (const auto read = reading.next()) {
        progress(QStringLiteral("station %1: reading %2 of %3")
                     .arg(dev.station())
                     .arg(reading.done() + 1)
                     .arg(reading.total()));
        const BusAnswer a = bus.ask(dev.station(), 3, read->address, uint16_t(read->count));
        if (a.kind == BusAnswer::Kind::Reply)
            reading.onReply(readReplyRegisters(a.reply));
        else
            reading.onFailed(failureText(a));
    }
    clearProgress();
    // The same reason goes to the message here and, through *why, into the caller's JSON.
    if (reading.failed()) {
        *why = reading.failure();
        say(QStringLiteral("station %1 (%2): %3; no report written")
                .arg(dev.station())
                .arg(dev.name, reading.failure()));
        return std::nullopt;
    }
    // Set only after the failure exit, and still in force while driveReport builds its result.
    const LanguageScope language(english); // the report's captions and texts
    return driveReport(dev, reading.faultRecords(), reading.faultHistoryRead(), english);
}

// A fault code that is not a plain decimal number comes out as 0.
QJsonObject driveJson(const DriveReport& d) {
    QJsonArray changed;
    for (const ReportParameter& p : d.changed)
        changed.append(QJsonObject{{"function", p.function},
                                   {"name", p.name},
                                   {"value", p.value},
                                   {"default", p.defaultValue},
                                   {"unit", p.unit}});
    QJsonArray faults;
    for (const ReportFault& f : d.faults)
        faults.append(QJsonObject{{"code", f.code.toInt()}, {"text", f.text}});
    return QJsonObject{{"station", d.station}, {"name", d.name},   {"type", d.type},
                       {"changed", changed},   {"faults", faults}, {"faultHistoryRead", d.faultHistoryRead}};
}

} // namespace

int onReport(Invocation& in) {
    const QStringList pos = in.args.positionalArguments();
    const QList<int> stations = parseStations(pos[0]);
    if (stations.isEmpty()) {
        say(QStringLiteral("STATION: give stations from 1 to 247, e.g. 3, 1-4 or 1,5"));
        return kUsageError;
    }
    std::vector<Device*> devices;
    // All stations are resolved before any is read: with "1-4", a refused station 3 ends the run
    // before station 1 is read.
    for (const int s : stations) {
        Device* dev = deviceOf(in, uint8_t(s));
        if (!dev) return kUsageError;
        devices.push_back(dev);
    }
    CommissioningReport report;
    report.english = preferences().english;
    // One moment serves both the report and the default file name.
    report.when = QDateTime::currentDateTime();
    report.version = QStringLiteral(DD_VERSION);
    const ReportSettings& stored = *shellWorld().settings.report;
    // isSet decides, not the text: an empty --site still overrides the stored site.
    report.site = in.args.isSet(QStringLiteral("site")) ? in.args.value(QStringLiteral("site")) : stored.site;
    // The option wins even when empty, then the stored name, and the login name only when the
    // stored one is empty.
    report.operatorName = in.args.isSet(QStringLiteral("operator"))
                              ? in.args.value(QStringLiteral("operator"))
                          : stored.operatorName.isEmpty() ? loginUserName()
                                                          : stored.operatorName;
    QString file = pos.value(1);
    // Station 0 stands for several drives: "3" passes 3, "1,5" passes 0, which parseStations never
    // yields as a station.
    if (file.isEmpty())
        file = dataFolder(shellWorld().programDir) +
               reportFileName(stations.size() == 1 ? stations.front() : 0, report.when);
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        say(QStringLiteral("%1: name a .pdf file").arg(file));
        return kUsageError;
    }
    // The first drive that fails ends the run, and the drives already read are dropped with it.
    for (Device* dev : devices) {
        QString why;
        auto drive = readDrive(in.bus, *dev, report.english, &why);
        if (!drive) {
            if (in.json)
                print(QString::fromUtf8(
                    QJsonDocument(
                        QJsonObject{{"station", dev->station()}, {"error", why}, {"written", false}})
                        .toJson(QJsonDocument::Compact)));
            return kDriveFailed;
        }
        report.drives.push_back(std::move(*drive));
    }
    QString error;
    // The lambda keeps the report's language to the PDF writing; the messages after it are outside
    // that scope.
    const bool written = [&] {
        const LanguageScope language(report.english);
        return writeReportPdf(report, file, &error);
    }();
    if (!written) {
        say(error);
        return kDriveFailed;
    }
    if (in.json) {
        QJsonArray drives;
        for (const DriveReport& d : report.drives)
            drives.append(driveJson(d));
        print(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"file", QFileInfo(file).absoluteFilePath()}, {"drives", drives}})
                .toJson(QJsonDocument::Compact)));
    } else {
        print(QStringLiteral("report written: %1").arg(QFileInfo(file).absoluteFilePath()));
    }
    return kOk;
}

} // namespace drivectl
