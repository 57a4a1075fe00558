/*
 * Turns a drive's values and raw fault records into the plain strings a report prints. The reading
 * is done beforehand: values come from the device object, records are handed in by the caller.
 * driveReport joins the two halves, the parameter rows picked from the readout and the faults
 * decoded through the fault log's own row builder. kFaultColumns and the list from
 * faultValueCaptions run in parallel, so a column added to one needs its partner at the same
 * position in the other.
 */
#include "ReportContent.h"

#include <QCoreApplication>

#include "Device.h"
#include "FaultLogRows.h"
#include "MessageLog.h"
#include "ReadoutRows.h"

#include <QProcessEnvironment>
#include <pwd.h>
#include <unistd.h>

namespace {

// The fault log's columns a report shows: run frequency, current, bus voltage, run state,
// power-on time and run time.
constexpr int kFaultColumns[] = {5, 6, 7, 9, 10, 11};

} // namespace

std::vector<ReportParameter> changedParameters(Device& dev) {
    std::vector<ReportParameter> out;
    // All four boxes off: the rows only, no export marks.
    const ReadoutFill fill = readoutRows(dev, MarkBoxes{false, false, false, false});
    for (const ReadoutRow& row : fill.rows) {
        // A register without a value can't be compared with its default, so it is left out rather
        // than listed as changed.
        if (row[rcol::Value] == kNotRead || !isModified(row)) continue;
        out.push_back({row[rcol::FunctionNumber], row[rcol::Name].trimmed(), row[rcol::Value],
                       row[rcol::Default], row[rcol::Unit].trimmed()});
    }
    return out;
}

QStringList faultValueCaptions() {
    return {QCoreApplication::translate("ReportContent", "Freq. Hz"),
            QCoreApplication::translate("ReportContent", "Current A"),
            QCoreApplication::translate("ReportContent", "Bus voltage V"),
            QCoreApplication::translate("ReportContent", "State"),
            QCoreApplication::translate("ReportContent", "Power-on time M"),
            QCoreApplication::translate("ReportContent", "Run time M")};
}

std::vector<ReportFault> faultRows(const Device& dev, const std::vector<FaultRecordWords>& records,
                                   bool english) {
    std::vector<ReportFault> out;
    int index = 0;
    for (const FaultRecordWords& rec : records) {
        LogEntry entry;
        // The code is the low byte of word 8: 0x0107 gives 7, and the high byte is dropped.
        entry.faultCode = uint8_t(rec[8] & 0xFF);
        entry.text = dev.faultText(entry.faultCode, english);
        for (size_t k = 0; k < entry.values.size(); ++k)
            entry.values[k] = rec[k];
        const QStringList cells = faultlog::rowCells(entry, index++, &dev);
        ReportFault f{QString::number(entry.faultCode), entry.text, {}};
        // QStringList::value gives an empty string for an index past the end, so a short row still
        // yields one value per caption and the table stays aligned.
        for (const int c : kFaultColumns)
            f.values << cells.value(c);
        out.push_back(std::move(f));
    }
    return out;
}

DriveReport driveReport(Device& dev, const std::vector<FaultRecordWords>& records, bool historyRead,
                        bool english) {
    DriveReport d;
    d.station = dev.station();
    d.type = dev.typeCode;
    d.name = dev.name;
    d.changed = changedParameters(dev);
    d.faults = faultRows(dev, records, english);
    d.faultHistoryRead = historyRead;
    return d;
}

// The stamp stops at minutes, so two reports on the same station within one minute get the same
// proposed name.
QString reportFileName(int station, const QDateTime& when) {
    const QString who = station > 0 ? QString::number(station) : QStringLiteral("all");
    return QStringLiteral("report-%1-%2.pdf").arg(who, when.toString(QStringLiteral("yyyyMMdd-HHmm")));
}

// Returns an empty string when both variables are unset or empty and the user id has no account
// entry, so callers must cope with that.
QString loginUserName() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString user = env.value(QStringLiteral("USER"));
    if (user.isEmpty()) user = env.value(QStringLiteral("USERNAME"));
    // A service or a container may start the program without either: the account's own name.
    if (user.isEmpty())
        if (const passwd* pw = getpwuid(getuid())) user = QString::fromLocal8Bit(pw->pw_name);
    return user;
}
