#pragma once
// The parameter database Lst/InverterD.jpg (SQLite through Qt SQL): one connection named
// "Connect1", opened on first need, and every statement the program issues, each value bound.
//
// Usage:
//   setParamDbProgramDir(programDir);            // start-up does this
//   if (openParamDb()) loadParamList(*dev);        // fills dev->values from table TB20
//   QString name = faultText(*dev);            // fault name of dev->Fault
//   auto rows = monitorRows("TB20", &ok);        // monitoring panel rows (inf_Grid)
// Editing windows persist a value-list entry with updateParamRow / addParamRow / deleteParamRow;
// they set changed, so the next loadParamList reloads. Errors of those calls come back in
// *error for the window to show. Tests reset everything with resetParamDb().

#include "ParamSearch.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class Device;
class QSqlDatabase;

// One row of table TB20, columns by name.
struct ParamRow {
    QString FunctNo;
    int ID = 0;
    QString Name;
    int Default1 = 0;
    QString MaxValue;
    QString MinValue;
    int DotPosition = 0;
    QString Unit;
    int WriteProperty = 0;
    QString DetailDesc;
    QString DevType;
};

// The result of the last definition query: rows ordered by ID and the row
// it stands on (1-based, 0 when there are no rows).
struct ParamQuery {
    QString type; // type code it was opened for; empty before the first load
    bool opened = false;
    std::vector<ParamRow> rows;
    int recNo = 0;
    const ParamRow* current() const {
        return recNo >= 1 && recNo <= int(rows.size()) ? &rows[size_t(recNo - 1)] : nullptr;
    }
};

struct GridRow {      // one monitoring row of inf_Grid
    QString Name;     // trimmed
    uint16_t Ind = 0; // register address
    uint8_t dot = 0;  // display-format code
};

struct ParamGroup { // one visible group of InvGroup
    QString FunctNo;
    QString FunctGroup;
};

struct ParamDbWorld {
    QString programDir; // with trailing separator
    QString connectionName = QStringLiteral("Connect1");
    bool changed = false;
    ParamQuery query;
    // The file could not be used (missing, not a database, tables missing): said once, and
    // openParamDb() fails quietly afterwards.
    bool unusable = false;
    QString unusableWhy;
    // Status panel 8 of the main window ("<n> deleteDuplicate HH:MM:SS"); optional.
    std::function<void(const QString&)> showStatus;
};
ParamDbWorld& paramDbWorld();
// Closes the connection and starts from scratch.
void resetParamDb();

void setParamDbProgramDir(const QString& programDir);
QString paramDbPath(); // programDir + "Lst/InverterD.jpg"

// Opens the connection when it is not open. A missing file is not created. A file that is not a
// usable parameter database (missing, random bytes, empty, without the tables the program reads)
// is logged once, in plain words and with the file's name ("Lst/InverterD.jpg: the parameter
// database cannot be used (...)", source "Database", show count 100); every later call returns
// false without a word.
bool openParamDb();
QSqlDatabase paramDb(); // the connection (invalid before openParamDb)

// Loads the device's parameter definitions into its value list; 1 when rows were loaded,
// 0 when skipped or the type has no rows.
int loadParamList(Device& dev);
// Runs the definition query for a type into query without touching any device.
bool openParamQuery(const QString& type);
// Moves query to the row with this ID by binary search; returns the row it stands on
// afterwards (the last probed when absent), 0 when query is empty.
int locateParamRow(uint16_t address);

// Name of the device's current fault: empty for no fault, "not Find <code>" when unknown.
// english: the interface language (defaults to Preferences' English when not given).
QString faultText(const Device& dev);
QString faultText(const Device& dev, bool english);

// Persist one value-list entry (the entry with that address) to TB20. False with *error set
// when the statement failed (changed then stays as it was for update/add).
bool updateParamRow(const Device& dev, uint16_t address, QString* error = nullptr);
bool addParamRow(const Device& dev, uint16_t address, QString* error = nullptr);
bool deleteParamRow(const Device& dev, uint16_t address, QString* error = nullptr);

// Parameter search of the parameter list window: all columns of TB20 for the type and the
// kind's condition, ordered by ID. For kinds Name/Detail/Unit the text is bound inside
// "%" + text + "%" (so % and _ typed by the user act as wildcards).
QList<ParamRow> searchParams(const QString& type, ParamSearchKind kind, const QString& text,
                             bool* ok = nullptr, QString* error = nullptr);
// Visible groups of a type, ordered by FunctNo.
QList<ParamGroup> paramGroups(const QString& type, bool* ok = nullptr);
// Monitoring rows of a type, ordered by ID (the caller applies the 12-row limit and fallbacks).
QList<GridRow> monitorRows(const QString& type, bool* ok = nullptr, QString* error = nullptr);
bool updateMonitorRow(const QString& type, int position, const GridRow& row, QString* error = nullptr);
// Fault-name editing: the stored name (ok=false when there is none), change, add.
QString faultName(const QString& family, int code, bool* found, QString* error = nullptr);
bool updateFaultName(const QString& family, int code, const QString& name, QString* error = nullptr);
bool addFaultName(const QString& family, int code, const QString& name, QString* error = nullptr);
