/*
 * Reads and edits the SQLite parameter database: register definitions, monitoring rows and fault
 * names per drive type. The functions share one ParamDbWorld, which holds the connection name, the
 * last definition query and the flags for an unusable or changed database. Access goes through
 * openParamDb, which opens and checks the file on first use and then returns quickly.
 * loadParamList merges a type's rows into a device's value list; the parameter row edits set the
 * changed flag, so the next load reads the table again.
 */
#include "ParamDb.h"

#include "Bus.h"
#include "Device.h"
#include "DeviceFamilies.h"
#include "Preferences.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <memory>

namespace {

// Created at first use. resetParamDb replaces the object, so a reference taken from paramDbWorld()
// must not be kept across a reset.
std::unique_ptr<ParamDbWorld>& holder() {
    static std::unique_ptr<ParamDbWorld> w = std::make_unique<ParamDbWorld>();
    return w;
}

// openParamQuery reads these columns by number, 0 to 9, so their order here and there must match.
// The order by ID is what locateParamRow's binary search relies on.
const char* kSelectDefinitions =
    "SELECT FunctNo, ID, Name, Default1, MaxValue, MinValue, DotPosition, Unit, WriteProperty, DetailDesc "
    "FROM TB20 WHERE DevType = :t ORDER BY ID";

QString text(const QSqlQuery& q, int i) {
    return q.value(i).toString();
}
// A NULL or a text that is no number comes back as 0.
int integer(const QSqlQuery& q, int i) {
    return q.value(i).toInt();
}

// Runs a prepared statement; on failure returns false with the driver's message in *error.
bool exec(QSqlQuery& q, QString* error) {
    if (q.exec()) return true;
    if (error) *error = q.lastError().text();
    return false;
}

// The search gives the first entry at or above the address, so equality has to be tested. The
// pointer goes into dev.values and holds only until that list changes.
const RegisterValue* entryFor(const Device& dev, uint16_t address) {
    auto it = firstAtOrAbove(dev.values.begin(), dev.values.end(), address);
    if (it != dev.values.end() && it->address == address) return &*it;
    // The list should be sorted; fall back to a scan rather than miss an entry.
    for (const RegisterValue& r : dev.values)
        if (r.address == address) return &r;
    return nullptr;
}

// Copies the definition only; address, raw value and stamp stay as they are, so a value already
// read from the drive survives a reload. The casts keep the low bits: a Default1 of -1 becomes
// 65535.
void fillFromRow(RegisterValue& e, const ParamRow& r) {
    e.functionNumber = r.FunctNo;
    e.name = r.Name;
    e.defaultRaw = uint16_t(r.Default1);
    e.maxText = r.MaxValue;
    e.minText = r.MinValue;
    e.formatCode = uint8_t(r.DotPosition);
    e.unit = r.Unit;
    e.writeProperty = uint16_t(r.WriteProperty);
    e.description = r.DetailDesc;
}

// Binds by name the eleven placeholders that the UPDATE and the INSERT below both contain; a
// placeholder added to one statement must be added to the other and here.
void bindEntry(QSqlQuery& q, const RegisterValue& e, const QString& type) {
    q.bindValue(QStringLiteral(":max"), e.maxText);
    q.bindValue(QStringLiteral(":min"), e.minText);
    q.bindValue(QStringLiteral(":nam"), e.name);
    q.bindValue(QStringLiteral(":uni"), e.unit);
    q.bindValue(QStringLiteral(":des"), e.description);
    q.bindValue(QStringLiteral(":def"), uint(e.defaultRaw));
    q.bindValue(QStringLiteral(":dot"), uint(e.formatCode));
    q.bindValue(QStringLiteral(":pro"), uint(e.writeProperty));
    q.bindValue(QStringLiteral(":fno"), e.functionNumber);
    q.bindValue(QStringLiteral(":t"), type);
    q.bindValue(QStringLiteral(":id"), int(e.address));
}

} // namespace

ParamDbWorld& paramDbWorld() {
    return *holder();
}

void resetParamDb() {
    const QString name = holder()->connectionName;
    if (QSqlDatabase::contains(name)) {
        {
            // The handle lives in its own block because removeDatabase needs every QSqlDatabase
            // copy of the connection gone; otherwise Qt warns that it is still in use.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    holder() = std::make_unique<ParamDbWorld>();
}

void setParamDbProgramDir(const QString& programDir) {
    paramDbWorld().programDir = programDir;
}

QString paramDbPath() {
    // The folder is joined as it stands, so programDir must end with a separator. SQLite does not
    // care about the file extension.
    return paramDbWorld().programDir + QStringLiteral("Lst/InverterD.jpg");
}

QSqlDatabase paramDb() {
    // The false keeps Qt from opening the connection here; callers run openParamDb first, so that
    // its checks are not bypassed.
    return QSqlDatabase::database(paramDbWorld().connectionName, false);
}

namespace {
// The tables and columns the program reads; a database without them is not usable.
const char* const kRequiredQueries[] = {
    // One query written over two lines: the parentheses tell the compiler the split is meant.
    ("SELECT FunctNo, ID, Name, Default1, MaxValue, MinValue, DotPosition, Unit, WriteProperty, DetailDesc, "
     "DevType FROM TB20 LIMIT 1"),
    "SELECT Name, Ind, dot, sType, ID FROM inf_Grid LIMIT 1",
    "SELECT Name, InvType, Code FROM Invfault LIMIT 1",
};

// Logs the first failure only and returns false, so that openParamDb can return the call directly.
// The flag stays set until resetParamDb puts a new world in place; until then openParamDb does not
// try the file again.
bool markUnusable(const QString& why) {
    ParamDbWorld& w = paramDbWorld();
    if (!w.unusable)
        logMessage(QStringLiteral("Lst/InverterD.jpg: the parameter database cannot be used (") + why +
                       QStringLiteral("); parameter names and monitoring rows are not shown"),
                   QStringLiteral("Database"), 0, 100);
    w.unusable = true;
    w.unusableWhy = why;
    return false;
}
} // namespace

bool openParamDb() {
    ParamDbWorld& w = paramDbWorld();
    if (w.unusable) return false;
    // The connection may be registered already but closed; adding the same name again would
    // replace it with a warning.
    QSqlDatabase db = QSqlDatabase::contains(w.connectionName)
                          ? QSqlDatabase::database(w.connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), w.connectionName);
    if (db.isOpen()) return true;
    const QString path = paramDbPath();
    // SQLite would create an empty database for a missing file and every look-up would then
    // quietly find nothing; a missing file is a failure to open.
    if (!QFileInfo(path).isFile()) return markUnusable(QStringLiteral("file not found"));
    // SQLite takes a file of zero length for a valid empty database, so this case is caught here
    // with a clear reason.
    if (QFileInfo(path).size() == 0) return markUnusable(QStringLiteral("the file is empty"));
    db.setDatabaseName(path);
    if (!db.open()) return markUnusable(db.lastError().text());
    // Each query fails if its table or one of its columns is missing, whereas an empty table
    // passes. This runs only when the connection is newly opened.
    for (const char* sql : kRequiredQueries) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(sql))) {
            const QString why =
                q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
            // The statement is finished and its result released before the connection it belongs
            // to is closed.
            q.finish();
            q = QSqlQuery();
            db.close();
            return markUnusable(why);
        }
    }
    return true;
}

bool openParamQuery(const QString& type) {
    ParamQuery& pq = paramDbWorld().query;
    // Cleared first, so a failure below does not leave the previous type's rows looking like the
    // answer for this one.
    pq = ParamQuery{};
    if (!openParamDb()) return false;
    QSqlQuery q(paramDb());
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(kSelectDefinitions));
    q.bindValue(QStringLiteral(":t"), type);
    QString err;
    if (!exec(q, &err)) {
        logMessage(QStringLiteral("Database ") + err, QStringLiteral("LoadParamList"), 0, 100);
        return false;
    }
    pq.type = type;
    pq.opened = true;
    while (q.next()) {
        const int id = integer(q, 1);
        // loadParamList casts ID to 16 bits, where 65536 would turn into address 0 and overwrite
        // another register's definition.
        if (id < 0 || id > 0xFFFF) continue; // not a register address
        ParamRow r;
        r.FunctNo = text(q, 0);
        r.ID = id;
        r.Name = text(q, 2);
        r.Default1 = integer(q, 3);
        r.MaxValue = text(q, 4);
        r.MinValue = text(q, 5);
        r.DotPosition = integer(q, 6);
        r.Unit = text(q, 7);
        r.WriteProperty = integer(q, 8);
        r.DetailDesc = text(q, 9);
        r.DevType = type;
        pq.rows.push_back(std::move(r));
    }
    // recNo counts from 1; 0 stands for no rows.
    pq.recNo = pq.rows.empty() ? 0 : 1;
    return true;
}

// Returns 1 when rows were merged into the list and 0 when there was nothing to do or the query
// gave nothing. An edit of the table skips both shortcuts below and forces the query.
int loadParamList(Device& dev) {
    ParamDbWorld& w = paramDbWorld();
    if (w.changed) {
        w.changed = false;
    } else {
        // A list of 100 entries or more counts as loaded, whatever the last query was for.
        if (dev.values.size() >= 100) return 0;
        // The query is already this type's; a second drive of the type still needs the rows.
        if (w.query.opened && w.query.type == dev.typeCode && dev.values.size() >= w.query.rows.size())
            return 0;
    }
    if (!openParamQuery(dev.typeCode) || w.query.rows.empty()) return 0;

    // Rows come in address order. Existing entries are found in the sorted part of the list as
    // it was before this pass; new ones are appended and the list is sorted afterwards.
    const auto sortedEnd = ptrdiff_t(dev.values.size());
    for (const ParamRow& r : w.query.rows) {
        const uint16_t addr = uint16_t(r.ID);
        // The iterators are taken anew for each row because push_back may move the list's storage.
        // The offset sortedEnd stays valid, as new entries go behind it.
        auto first = dev.values.begin();
        auto last = dev.values.begin() + sortedEnd;
        auto it = firstAtOrAbove(first, last, addr);
        if (it != last && it->address == addr) {
            fillFromRow(*it, r);
        } else {
            RegisterValue e;
            e.address = addr;
            // Marks the entry as known by definition but without a value from the drive.
            e.raw = kNoValue;
            e.stamp = 0;
            fillFromRow(e, r);
            dev.values.push_back(std::move(e));
        }
    }
    // Two rows with the same new ID are both appended, since the search covers only the old part;
    // merging removes the surplus and gives the count for the status text.
    const int removed = dev.mergeDuplicates();
    if (w.showStatus)
        w.showStatus(QString::number(removed) + QStringLiteral(" deleteDuplicate ") +
                     QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    return 1;
}

// Binary search over the rows of the last openParamQuery, counted from 1. The result is the last
// row probed, not necessarily a match: with IDs 10, 20, 30 and address 25 it probes rows 2 and 3
// and returns 3, so the caller must compare the ID. Without rows the loop does not run and recNo
// stays as it was.
int locateParamRow(uint16_t address) {
    ParamQuery& pq = paramDbWorld().query;
    int lo = 1;
    int hi = int(pq.rows.size());
    while (hi >= lo) {
        const int sum = lo + hi;
        int mid = sum / 2;
        // Rows 1 and 2 give 1.5, which becomes 2; rows 1 and 8 give 4.5, which stays 4. An odd sum
        // means hi is above lo, so the step up cannot pass hi.
        if ((sum & 1) && (mid & 1)) ++mid; // a half rounds to the even neighbour
        pq.recNo = mid;
        const int id = pq.rows[size_t(mid - 1)].ID;
        if (id == address) break;
        if (id < address)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return pq.recNo;
}

QString faultText(const Device& dev) {
    return faultText(dev, preferences().english);
}

// An empty text means no fault, or a database that could not be opened or queried. A code without
// a row gives a text such as "not Find 7" instead.
QString faultText(const Device& dev, bool english) {
    if (dev.fault == 0) return QString();
    if (!openParamDb()) return QString();
    const QString fam = faultFamilyName(dev.typeCode, english);
    // When the type is its own family, one condition is enough and :t is absent from the
    // statement, so it must not be bound either.
    const bool same = dev.typeCode == fam;
    const QString sql =
        same ? QStringLiteral("SELECT Name, InvType FROM Invfault WHERE InvType = :f AND Code = :c")
             : QStringLiteral("SELECT Name, InvType FROM Invfault "
                              "WHERE (InvType = :f OR InvType = :t) AND Code = :c");
    QSqlQuery q(paramDb());
    q.setForwardOnly(true);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":f"), fam);
    if (!same) q.bindValue(QStringLiteral(":t"), dev.typeCode);
    q.bindValue(QStringLiteral(":c"), int(dev.fault));
    if (!q.exec()) {
        logMessage(sql, QStringLiteral("GetFaultStr"), 0, 100);
        return QString();
    }
    QString first;
    bool any = false;
    while (q.next()) {
        QString name = text(q, 0).trimmed();
        if (text(q, 1) == dev.typeCode) return name; // the type's own name overrides the family's
        // Keeps the first family name while the loop goes on looking for a row of the type itself.
        if (!any) first = name;
        any = true;
    }
    if (!any) return QStringLiteral("not Find ") + QString::number(dev.fault);
    return first;
}

// The value-list entry a parameter row is written from, with the database open; nullptr and the
// reason in *error otherwise.
static const RegisterValue* entryToWrite(const Device& dev, uint16_t address, QString* error) {
    const RegisterValue* e = entryFor(dev, address);
    if (!e) {
        if (error) *error = QStringLiteral("no value-list entry for address %1").arg(address);
        return nullptr;
    }
    if (!openParamDb()) {
        if (error) *error = QStringLiteral("Database not open");
        return nullptr;
    }
    return e;
}

// Writes the device's current entry for the address back to its table row. True means the
// statement ran; SQLite also reports success when no row matched.
bool updateParamRow(const Device& dev, uint16_t address, QString* error) {
    const RegisterValue* e = entryToWrite(dev, address, error);
    if (!e) return false;
    QSqlQuery q(paramDb());
    q.prepare(QStringLiteral("UPDATE TB20 SET MaxValue = :max, MinValue = :min, Name = :nam, Unit = :uni, "
                             "DetailDesc = :des, Default1 = :def, DotPosition = :dot, WriteProperty = :pro, "
                             "FunctNo = :fno WHERE DevType = :t AND ID = :id"));
    bindEntry(q, *e, dev.typeCode);
    if (!exec(q, error)) return false;
    // Makes the next loadParamList query again instead of taking one of its shortcuts.
    paramDbWorld().changed = true;
    return true;
}

// Takes its values from the device's value list, so the entry must be there before the row can be
// added.
bool addParamRow(const Device& dev, uint16_t address, QString* error) {
    const RegisterValue* e = entryToWrite(dev, address, error);
    if (!e) return false;
    QSqlQuery q(paramDb());
    q.prepare(
        QStringLiteral("INSERT INTO TB20 (FunctNo, ID, Name, Default1, MaxValue, MinValue, DotPosition, "
                       "DetailDesc, WriteProperty, Unit, DevType) "
                       "VALUES (:fno, :id, :nam, :def, :max, :min, :dot, :des, :pro, :uni, :t)"));
    bindEntry(q, *e, dev.typeCode);
    if (!exec(q, error)) return false;
    paramDbWorld().changed = true;
    return true;
}

bool deleteParamRow(const Device& dev, uint16_t address, QString* error) {
    // Set before anything can fail, so the next load queries again even if the delete did not go
    // through. The device's own value list is not touched here.
    paramDbWorld().changed = true;
    if (!openParamDb()) {
        if (error) *error = QStringLiteral("Database not open");
        return false;
    }
    QSqlQuery q(paramDb());
    q.prepare(QStringLiteral("DELETE FROM TB20 WHERE DevType = :t AND ID = :id"));
    q.bindValue(QStringLiteral(":t"), dev.typeCode);
    q.bindValue(QStringLiteral(":id"), int(address));
    return exec(q, error);
}

// *ok tells an empty result from a failure: it turns true only once the rows have been read or
// there was nothing to search for.
QList<ParamRow> searchParams(const QString& type, ParamSearchKind kind, const QString& pattern, bool* ok,
                             QString* error) {
    QList<ParamRow> out;
    if (ok) *ok = false;
    const SearchCondition condition = searchCondition(kind);
    const QString& cond = condition.where;
    const bool usesText = condition.usesText;
    // A text search without text finds nothing and does not open the database; kinds that need no
    // text go on.
    if (usesText && pattern.isEmpty()) {
        if (ok) *ok = true;
        return out;
    }
    if (!openParamDb()) return out;
    QSqlQuery q(paramDb());
    q.setForwardOnly(true);
    // The condition's SQL comes from searchCondition and becomes part of the statement; the user's
    // text goes in only as the bound value :p.
    q.prepare(QStringLiteral("SELECT * FROM TB20 WHERE DevType = :t AND ") + cond +
              QStringLiteral(" ORDER BY ID"));
    q.bindValue(QStringLiteral(":t"), type);
    if (usesText) q.bindValue(QStringLiteral(":p"), searchPattern(pattern));
    if (!exec(q, error)) return out;
    while (q.next()) {
        // The columns are fetched by name because SELECT * returns them in the table's own order.
        const QSqlRecord rec = q.record();
        ParamRow r;
        r.FunctNo = rec.value(QStringLiteral("FunctNo")).toString();
        r.ID = rec.value(QStringLiteral("ID")).toInt();
        r.Name = rec.value(QStringLiteral("Name")).toString();
        r.Default1 = rec.value(QStringLiteral("Default1")).toInt();
        r.MaxValue = rec.value(QStringLiteral("MaxValue")).toString();
        r.MinValue = rec.value(QStringLiteral("MinValue")).toString();
        r.DotPosition = rec.value(QStringLiteral("DotPosition")).toInt();
        r.Unit = rec.value(QStringLiteral("Unit")).toString();
        r.WriteProperty = rec.value(QStringLiteral("WriteProperty")).toInt();
        r.DetailDesc = rec.value(QStringLiteral("DetailDesc")).toString();
        r.DevType = rec.value(QStringLiteral("DevType")).toString();
        out.append(std::move(r));
    }
    if (ok) *ok = true;
    return out;
}

// InvGroup is not among the tables checked at opening, so a database without it still opens and
// shows up here as *ok = false.
QList<ParamGroup> paramGroups(const QString& type, bool* ok) {
    QList<ParamGroup> out;
    if (ok) *ok = false;
    if (!openParamDb()) return out;
    QSqlQuery q(paramDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT FunctNo, FunctGroup FROM InvGroup WHERE DevType = :t AND Visible = 1 "
                             "ORDER BY FunctNo"));
    q.bindValue(QStringLiteral(":t"), type);
    if (!q.exec()) return out;
    while (q.next())
        out.append(ParamGroup{text(q, 0), text(q, 1)});
    if (ok) *ok = true;
    return out;
}

// An empty list with *ok true means that the type has no monitoring rows. When the database cannot
// be opened, *error is left alone; the reason is in unusableWhy.
QList<GridRow> monitorRows(const QString& type, bool* ok, QString* error) {
    QList<GridRow> out;
    if (ok) *ok = false;
    if (!openParamDb()) return out;
    QSqlQuery q(paramDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT Name, Ind, dot FROM inf_Grid WHERE sType = :t ORDER BY ID"));
    q.bindValue(QStringLiteral(":t"), type);
    if (!exec(q, error)) return out;
    while (q.next())
        out.append(GridRow{text(q, 0).trimmed(), uint16_t(integer(q, 1)), uint8_t(integer(q, 2))});
    if (ok) *ok = true;
    return out;
}

// position is compared with the ID column, so it must be the row's stored ID and not just an index
// into the list from monitorRows.
bool updateMonitorRow(const QString& type, int position, const GridRow& row, QString* error) {
    if (!openParamDb()) return false;
    QSqlQuery q(paramDb());
    q.prepare(
        QStringLiteral("UPDATE inf_Grid SET Name = :n, Ind = :i, dot = :d WHERE sType = :t AND ID = :id"));
    q.bindValue(QStringLiteral(":n"), row.Name);
    q.bindValue(QStringLiteral(":i"), int(row.Ind));
    q.bindValue(QStringLiteral(":d"), int(row.dot));
    q.bindValue(QStringLiteral(":t"), type);
    q.bindValue(QStringLiteral(":id"), position);
    return exec(q, error);
}

QString faultName(const QString& family, int code, bool* found, QString* error) {
    if (found) *found = false;
    if (!openParamDb()) return QString();
    QSqlQuery q(paramDb());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT Name FROM Invfault WHERE InvType = :f AND Code = :c"));
    q.bindValue(QStringLiteral(":f"), family);
    q.bindValue(QStringLiteral(":c"), code);
    // Both cases leave *found false, but only a failed statement fills *error; a code without a
    // row leaves it untouched.
    if (!exec(q, error) || !q.next()) return QString();
    if (found) *found = true;
    return text(q, 0).trimmed();
}

// Changes every row with this family and code. The changed flag is not needed, because fault names
// are not cached: faultText and faultName query the table on each call.
bool updateFaultName(const QString& family, int code, const QString& name, QString* error) {
    if (!openParamDb()) return false;
    QSqlQuery q(paramDb());
    q.prepare(QStringLiteral("UPDATE Invfault SET Name = :n WHERE InvType = :f AND Code = :c"));
    q.bindValue(QStringLiteral(":n"), name);
    q.bindValue(QStringLiteral(":f"), family);
    q.bindValue(QStringLiteral(":c"), code);
    return exec(q, error);
}

// Inserts without looking for an existing row first; faultName can tell the caller whether the
// code already has one.
bool addFaultName(const QString& family, int code, const QString& name, QString* error) {
    if (!openParamDb()) return false;
    QSqlQuery q(paramDb());
    q.prepare(QStringLiteral("INSERT INTO Invfault (Name, InvType, Code) VALUES (:n, :f, :c)"));
    q.bindValue(QStringLiteral(":n"), name);
    q.bindValue(QStringLiteral(":f"), family);
    q.bindValue(QStringLiteral(":c"), code);
    return exec(q, error);
}
