#pragma once
// What a commissioning report says: the site, the people and the program, and for each drive
// the parameters that differ from the database defaults and its newest fault records, all as
// the program shows them (scaled, with units), in the language of the moment.

#include "FaultRecordChain.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

class Device;

struct ReportParameter {
    QString function;
    QString name;
    QString value;
    QString defaultValue;
    QString unit;
};

struct ReportFault {
    QString code; // "7"
    QString text; // the model's fault text
    // The record's values under the fault log's captions (frequency, current, bus voltage, ...).
    QStringList values;
};

struct DriveReport {
    int station = 0;
    QString type;
    QString name;
    std::vector<ReportParameter> changed;
    std::vector<ReportFault> faults;
    bool faultHistoryRead = true; // false: the model keeps no history the report can read
};

struct CommissioningReport {
    QString site;
    QString operatorName;
    QString version;
    QDateTime when;
    bool english = false;
    std::vector<DriveReport> drives;
    QImage scopePicture; // null: no oscilloscope recording was open
};

// The parameters of the drive whose value, as read, differs from the database default: every
// parameter the readout window lists, in its order. A plain selection of the report's own; a
// comparison of whole parameter sets can take its place.
std::vector<ReportParameter> changedParameters(Device& dev);

// The captions of ReportFault::values: the fault log's, in English written out for a customer.
QStringList faultValueCaptions();
// Fault records as the fault log decodes them, with the model's fault texts.
std::vector<ReportFault> faultRows(const Device& dev, const std::vector<FaultRecordWords>& records,
                                   bool english);

// One drive's part: the parameters and records read by a finished ReportReading.
DriveReport driveReport(Device& dev, const std::vector<FaultRecordWords>& records, bool historyRead,
                        bool english);

// "report-<station>-<yyyyMMdd-HHmm>.pdf"; station 0 names a report of several drives ("all").
QString reportFileName(int station, const QDateTime& when);
// The login name of the user, the operator proposed when none was stored.
QString loginUserName();
