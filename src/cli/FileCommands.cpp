#include "FileCommands.h"

#include "Language.h"

#include "BatchRows.h"
#include "Bus.h"
#include "BusSession.h"
#include "CliOutput.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "Device.h"
#include "DriveCommands.h"
#include "ParamTextFile.h"
#include "ReadoutRows.h"
#include "RegisterValue.h"
#include "ShellWorld.h"
#include "Workbook.h"
#include "WriteJournal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace drivectl {

namespace {

bool stationOf(const QString& text, uint8_t* station) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 1 || v > 247) {
        say(QStringLiteral("station must be a number from 1 to 247, not '%1'").arg(text));
        return false;
    }
    *station = static_cast<uint8_t>(v);
    return true;
}

// Reads every parameter the readout shows into the device, a run of consecutive registers per
// request; returns the number of runs that were not answered.
int readWritableParameters(BusSession& bus, Device& dev, uint8_t station) {
    const int maxLen = std::clamp(shellWorld().settings.layout->maxRegistersPerRead, 1, 30);
    int failed = 0;
    int nextFree = -1; // addresses below this were covered by an earlier run
    for (size_t i = 0; i < dev.values.size(); ++i) {
        const RegisterValue& v = dev.values[i];
        if (v.writeProperty >= 16 || v.functionNumber.isEmpty() || int(v.address) < nextFree) continue;
        const int len = std::max(1, dev.readRunLength(maxLen, v.address));
        progress(QStringLiteral("reading %1 of %2").arg(i + 1).arg(dev.values.size()));
        if (bus.ask(station, 3, v.address, static_cast<uint16_t>(len)).kind != BusAnswer::Kind::Reply)
            ++failed;
        nextFree = v.address + len;
    }
    clearProgress();
    return failed;
}

// The register value of a row as the drive holds it now, or nothing.
std::optional<int64_t> driveValueOf(BusSession& bus, uint8_t station, const BatchRow& row) {
    const bool wide = row.cells[bcol::Command] == QLatin1String("10");
    const auto address = static_cast<uint16_t>(row.cells[bcol::Address].toUInt());
    const BusAnswer a = bus.ask(station, 3, address, wide ? 2 : 1);
    if (a.kind != BusAnswer::Kind::Reply || a.words() < (wide ? 2 : 1)) return std::nullopt;
    return wide ? int64_t(a.word(0)) | (int64_t(a.word(1)) << 16) : int64_t(a.word(0));
}

// Reads the registers of the rows into the device in runs of consecutive addresses, as the
// readout does (one request per run of up to MaxLen registers instead of one per parameter).
// False when the very first read is not answered at all: the drive is not there, and asking
// for every parameter in turn would only take minutes to say so.
bool prereadRows(BusSession& bus, Device& dev, uint8_t station, const std::vector<BatchRow>& rows) {
    const int maxLen = std::clamp(shellWorld().settings.layout->maxRegistersPerRead, 1, 30);
    std::vector<uint16_t> addresses;
    for (const BatchRow& row : rows) {
        if (!isWritable(row)) continue;
        const auto a = static_cast<uint16_t>(row.cells[bcol::Address].toUInt());
        addresses.push_back(a);
        if (row.cells[bcol::Command] == QLatin1String("10"))
            addresses.push_back(static_cast<uint16_t>(a + 1));
    }
    std::sort(addresses.begin(), addresses.end());
    int nextFree = -1;
    for (uint16_t a : addresses) {
        if (int(a) < nextFree || dev.indexOfAddress(a) == kNotFound) continue;
        const int len = std::max(1, dev.readRunLength(maxLen, a));
        const BusAnswer answer = bus.ask(station, 3, a, static_cast<uint16_t>(len));
        if (nextFree < 0 && answer.kind == BusAnswer::Kind::NoAnswer) return false;
        nextFree = a + len;
    }
    return true;
}

// The row's register value as the pre-read left it in the device, or nothing.
std::optional<int64_t> prereadValue(Device& dev, const BatchRow& row) {
    const auto a = static_cast<uint16_t>(row.cells[bcol::Address].toUInt());
    const uint16_t low = dev.valueOf(a);
    if (low == kNoValue) return std::nullopt;
    if (row.cells[bcol::Command] != QLatin1String("10")) return low;
    const uint16_t high = dev.valueOf(static_cast<uint16_t>(a + 1));
    if (high == kNoValue) return std::nullopt;
    return int64_t(low) | (int64_t(high) << 16);
}

} // namespace

bool loadRows(const QString& path, Device* dev, std::vector<BatchRow>* rows, QString* model, int* problems) {
    QString error;
    switch (paramFileKind(QFileInfo(path).fileName())) {
    case ParamFileKind::Text: {
        TextLoad load;
        if (!loadParamTextFile(path, dev, &load, &error)) break;
        for (const QString& p : load.problems)
            say(p);
        *problems = static_cast<int>(load.problems.size());
        *rows = std::move(load.rows);
        *model = load.modelType;
        return true;
    }
    case ParamFileKind::Workbook: {
        const auto sheet = workbook::readFirstSheet(path, &error);
        if (!sheet) break;
        SheetText text;
        text.usedRows = sheet->usedRows;
        text.firstUsedRow = sheet->firstUsedRow;
        text.cells = sheet->cells;
        QStringList found;
        *rows = batchRowsFromSheet(text, dev, &found);
        for (const QString& p : found)
            say(p);
        *problems = static_cast<int>(found.size());
        return true;
    }
    case ParamFileKind::Illegal:
        error = QStringLiteral("Illegal file! (the name must contain .txt, .xls or .bin)");
        break;
    }
    say(QStringLiteral("%1: %2").arg(path, error));
    return false;
}

namespace {

struct ApplyTotals {
    int written = 0;
    int unchanged = 0;
    int failed = 0;
    int skipped = 0;
    int refused = 0;
};

// What an apply run shares with every row: the bus, the drive, and where the journal goes.
struct ApplyRun {
    Invocation& in;
    uint8_t station = 0;
    Device& dev;
    bool dryRun = false;
    QString journalFolder; // empty: no journal (dry run)
};

// A register value of a row as the drive shows it ("45.00").
QString shownValue(Device& dev, const BatchRow& row, int64_t value) {
    BatchRow shown = row;
    shown.fileValue = value;
    return fileValueText(shown, dev);
}

// The same with the parameter's unit ("45.00 Hz").
QString shownWithUnit(Device& dev, const BatchRow& row, std::optional<int64_t> value) {
    if (!value) return QStringLiteral("?");
    QString text = shownValue(dev, row, *value);
    const uint16_t pos = dev.indexOfAddress(static_cast<uint16_t>(row.cells[bcol::Address].toUInt()));
    if (pos != kNotFound && !dev.values[pos].unit.trimmed().isEmpty())
        text += u' ' + dev.values[pos].unit.trimmed();
    return text;
}

QString journalAnswer(const BusAnswer& a, bool verified) {
    if (verified) return kStateOk;
    if (a.kind == BusAnswer::Kind::Exception) return QStringLiteral("exception %1").arg(a.exceptionCode);
    if (a.kind == BusAnswer::Kind::NoAnswer) return QStringLiteral("time-out");
    return kStateFail;
}

// One row of a parameter file: read the drive's value, and write the file's when it differs
// (then read it back), or with dryRun only say so. Every write that left goes to the journal,
// with the value the drive held before.
void applyRow(ApplyRun& run, BatchRow& row, ApplyTotals* totals, QJsonArray* changes) {
    if (row.refused) return; // reported and counted while loading
    if (!isWritable(row)) {
        ++totals->skipped;
        return;
    }
    Invocation& in = run.in;
    Device& dev = run.dev;
    const QString& function = row.cells[bcol::FunctionNumber];
    const QString& name = row.cells[bcol::Name];
    if (!fitsItsRegisters(row)) {
        // The batch window's rule: refused before anything is sent, in a dry run as well.
        say(QStringLiteral("%1 (%2): %3 does not fit its register; refused")
                .arg(function, name)
                .arg(row.fileValue));
        ++totals->refused;
        changes->append(QJsonObject{{"function", function},
                                    {"name", name},
                                    {"address", row.cells[bcol::Address].toInt()},
                                    {"to", qint64(row.fileValue)},
                                    {"error", "value does not fit its register"}});
        return;
    }
    row.driveValue = prereadValue(dev, row);
    if (!row.driveValue) row.driveValue = driveValueOf(in.bus, run.station, row);
    if (!row.driveValue) {
        say(QStringLiteral("%1 (%2): no answer to the read").arg(function, name));
        ++totals->failed;
        return;
    }
    if (*row.driveValue == row.fileValue) {
        ++totals->unchanged;
        return;
    }
    const QString before = shownWithUnit(dev, row, row.driveValue);
    const QString after = shownWithUnit(dev, row, row.fileValue);
    QJsonObject change{{"function", function},
                       {"name", name},
                       {"address", row.cells[bcol::Address].toInt()},
                       {"from", qint64(*row.driveValue)},
                       {"to", qint64(row.fileValue)},
                       {"fromText", before},
                       {"toText", after}};
    const QString line = QStringLiteral("%1\t%2\t%3 → %4").arg(function, name, before, after);
    if (run.dryRun) {
        ++totals->written;
        changes->append(change);
        if (!in.json) print(line + QStringLiteral("\t(dry run)"));
        return;
    }
    const auto address = static_cast<uint16_t>(row.cells[bcol::Address].toUInt());
    const bool wide = row.cells[bcol::Command] == QLatin1String("10");
    const BusAnswer a = wide ? in.bus.askWrite32(run.station, address, static_cast<uint32_t>(row.fileValue))
                             : in.bus.ask(run.station, 6, address, static_cast<uint16_t>(row.fileValue));
    // Verified by reading back, not only by the echo.
    const auto readBack =
        a.kind == BusAnswer::Kind::Reply ? driveValueOf(in.bus, run.station, row) : std::nullopt;
    const bool ok = readBack && *readBack == row.fileValue;
    if (!run.journalFolder.isEmpty()) {
        JournalLine j;
        j.when = QDateTime::currentDateTime();
        j.station = run.station;
        j.deviceName = dev.name;
        j.deviceType = deviceTypeName(dev);
        j.function = wide ? 16 : 6;
        j.address = address;
        j.oldValue = shownValue(dev, row, *row.driveValue);
        j.newValue = fileValueText(row, dev);
        j.source = QStringLiteral("drivectl apply");
        j.answer = journalAnswer(a, ok);
        if (!appendWriteJournal(run.journalFolder, j))
            say(QStringLiteral("%1changes.csv: cannot append to the write journal").arg(run.journalFolder));
    }
    change.insert("written", ok);
    changes->append(change);
    if (ok) {
        ++totals->written;
        if (!in.json) print(line);
    } else {
        ++totals->failed;
        say(QStringLiteral("%1 (%2): write failed: %3")
                .arg(function, name,
                     a.kind == BusAnswer::Kind::Reply ? QStringLiteral("read back differs")
                                                      : journalAnswer(a, false)));
    }
}

} // namespace

namespace {

// An export that the readout's stored filters leave empty is an error, not "0 of N exported".
int nothingExported(size_t parameters) {
    say(QStringLiteral("the readout's filters mark none of the %1 parameters; nothing exported (give --all)")
            .arg(parameters));
    return kDriveFailed;
}

} // namespace

int onExport(Invocation& in) {
    const QStringList pos = in.args.positionalArguments();
    uint8_t station = 0;
    if (!stationOf(pos[0], &station)) return kUsageError;
    const QString& file = pos[1];
    const bool text = file.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
    if (!text && paramFileKind(QFileInfo(file).fileName()) != ParamFileKind::Workbook) {
        say(QStringLiteral("%1: name a .txt (text file) or .xlsx/.bin (workbook)").arg(file));
        return kUsageError;
    }
    Device* dev = deviceOf(in, station);
    if (!dev) return kUsageError;
    const int failed = readWritableParameters(in.bus, *dev, station);
    // The readout's filter boxes as the user left them, or every parameter with --all.
    const ReadoutSettings& stored = *shellWorld().settings.readout;
    MarkBoxes boxes{stored.onlyModified, stored.learnedParameters, stored.factoryCalibration,
                    stored.modelParameters};
    if (in.args.isSet(QStringLiteral("all"))) boxes = {false, true, true, true};
    // The columns of the file in Chinese, as the program's readouts have always been written from
    // the command line; drivectl's own messages stay English.
    const ReadoutFill fill = [&] {
        const LanguageScope chinese(false);
        return readoutRows(*dev, boxes);
    }();
    if (fill.rows.empty()) {
        say(QStringLiteral("NULL can not save！ (type %1 has no parameters to export)").arg(dev->typeCode));
        return kDriveFailed;
    }
    if (const int bad = firstBadName(fill.rows)) {
        say(QStringLiteral("row %1: a parameter name with spaces around it or a line break").arg(bad));
        return kDriveFailed;
    }
    QString error;
    int exported = 0;
    if (text) {
        const std::vector<TextExportEntry> entries = textEntries(fill.rows);
        const QString model = deviceTypeName(*dev);
        if (entries.empty()) {
            return nothingExported(fill.rows.size());
        }
        // A script gets the file it asked for: a fresh one, unless --merge keeps the entries of an
        // existing file (as the readout window does).
        if (!writeParamTextFile(file, model.isEmpty() ? QStringLiteral("TB20") : model,
                                QDateTime::currentDateTime(), entries, &error,
                                in.args.isSet(QStringLiteral("merge")))) {
            say(QStringLiteral("%1: %2").arg(file, error));
            return kDriveFailed;
        }
        exported = static_cast<int>(entries.size());
    } else {
        const auto word = static_cast<uint32_t>(stored.workbookLayout);
        const std::vector<QStringList> cells = workbookCells(fill.rows, word);
        if (cells.empty()) {
            return nothingExported(fill.rows.size());
        }
        error = workbook::exportRows(shellWorld().lstPath(QStringLiteral("parametersStyle.bin")), file,
                                     firstSheetRow(word), cells);
        if (!error.isEmpty()) {
            say(error);
            return kDriveFailed;
        }
        exported = static_cast<int>(cells.size());
    }
    if (in.json)
        print(QString::fromUtf8(QJsonDocument(QJsonObject{{"station", station},
                                                          {"file", file},
                                                          {"exported", exported},
                                                          {"parameters", int(fill.rows.size())},
                                                          {"unread", failed}})
                                    .toJson(QJsonDocument::Compact)));
    else
        print(QStringLiteral("%1 of %2 parameters exported to %3")
                  .arg(exported)
                  .arg(fill.rows.size())
                  .arg(file));
    if (failed > 0)
        say(QStringLiteral("%1 reads were not answered; those parameters were not exported").arg(failed));
    return failed > 0 ? kDriveFailed : kOk;
}

// Before the first write of an apply: the drive's values of everything about to change are saved
// (as the batch window does: the run can be undone by applying that file) and the write journal
// must be writable. False, said, when either is not: then nothing may be sent.
bool prepareWrites(const QString& folder, uint8_t station, Device& dev, std::vector<BatchRow>& rows) {
    for (BatchRow& row : rows)
        if (isWritable(row)) row.driveValue = prereadValue(dev, row);
    QString error;
    const QString backup =
        writeBackupFile(folder, station, deviceTypeName(dev), rows, QDateTime::currentDateTime(), &error);
    if (!error.isEmpty()) {
        say(error + QStringLiteral("\nno backup of the drive's values; nothing written"));
        return false;
    }
    if (!backup.isEmpty()) say(QStringLiteral("values before writing saved to %1").arg(backup));
    if (!writeJournalReady(folder, &error)) {
        say(QStringLiteral("%1changes.csv: the write journal cannot be written (%2); nothing written")
                .arg(folder, error));
        return false;
    }
    return true;
}

int onApply(Invocation& in) {
    const QStringList pos = in.args.positionalArguments();
    uint8_t station = 0;
    if (!stationOf(pos[0], &station)) return kUsageError;
    Device* dev = deviceOf(in, station);
    if (!dev) return kUsageError;
    std::vector<BatchRow> rows;
    QString model;
    int unloaded = 0;
    if (!loadRows(pos[1], dev, &rows, &model, &unloaded)) return kUsageError;
    // A parameter set of another model would program the drive with foreign values. A text
    // file names its model by type code ("TB20") or display name; a workbook names none, so it
    // is only applied with --force (the batch window asks, with No as the default).
    const bool force = in.args.isSet(QStringLiteral("force"));
    if (paramFileKind(QFileInfo(pos[1]).fileName()) == ParamFileKind::Workbook && !force) {
        say(QStringLiteral("%1: a workbook does not say which model it was exported from; check that it "
                           "belongs to station %2 (%3) and give --force")
                .arg(pos[1])
                .arg(station)
                .arg(dev->typeCode));
        return kUsageError;
    }
    const QString driveModel = deviceTypeName(*dev);
    const auto sameModel = [&](const QString& m) {
        return m.compare(driveModel, Qt::CaseInsensitive) == 0 ||
               m.compare(dev->typeCode, Qt::CaseInsensitive) == 0;
    };
    if (!model.isEmpty() && !driveModel.isEmpty() && !sameModel(model.trimmed()) && !force) {
        say(QStringLiteral(
                "%1 was exported from a %2, station %3 is a %4 (give --type, or --force to write anyway)")
                .arg(pos[1], model)
                .arg(station)
                .arg(driveModel));
        return kUsageError;
    }
    if (rows.empty()) {
        say(QStringLiteral("%1 holds no parameters").arg(pos[1]));
        return kUsageError;
    }
    const bool dryRun = in.args.isSet(QStringLiteral("dry-run"));
    ApplyTotals totals;
    totals.refused = unloaded; // reported while loading, never sent
    QJsonArray changes;
    const uint16_t sentBefore = in.bus.bus().counters.sent;
    if (!prereadRows(in.bus, *dev, station, rows)) {
        say(QStringLiteral("station %1 does not answer on %2; nothing written")
                .arg(station)
                .arg(in.bus.portName()));
        return kDriveFailed;
    }
    ApplyRun run{in, station, *dev, dryRun, QString()};
    if (!dryRun) {
        run.journalFolder = dataFolder(shellWorld().programDir);
        if (!prepareWrites(run.journalFolder, station, *dev, rows)) return kDriveFailed;
    }
    for (BatchRow& row : rows)
        applyRow(run, row, &totals, &changes);
    const int requests = static_cast<uint16_t>(in.bus.bus().counters.sent - sentBefore);
    const int written = totals.written;
    const int unchanged = totals.unchanged;
    const int failed = totals.failed;
    const int skipped = totals.skipped;
    const int refused = totals.refused;
    if (in.json)
        print(QString::fromUtf8(QJsonDocument(QJsonObject{{"station", station},
                                                          {"dryRun", dryRun},
                                                          {"written", written},
                                                          {"unchanged", unchanged},
                                                          {"failed", failed},
                                                          {"refused", refused},
                                                          {"skipped", skipped},
                                                          {"requests", requests},
                                                          {"changes", changes}})
                                    .toJson(QJsonDocument::Compact)));
    else
        say(QStringLiteral("%1 %2, %3 unchanged, %4 refused, %5 failed%6 (%7 requests)")
                .arg(written)
                .arg(dryRun ? QStringLiteral("to write") : QStringLiteral("written"))
                .arg(unchanged)
                .arg(refused)
                .arg(failed)
                .arg(skipped ? QStringLiteral(", %1 not writable").arg(skipped) : QString())
                .arg(requests));
    return failed > 0 || refused > 0 ? kDriveFailed : kOk;
}

} // namespace drivectl
