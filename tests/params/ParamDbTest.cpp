// Database operations on a temporary copy of the shipped parameter database.
#include "ParamDb.h"
#include "Bus.h"
#include "Device.h"
#include "Language.h"
#include "Preferences.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

#include "QStringPrinting.h"

namespace {

// Runs loading, editing, searching and fault lookup against a private copy of the shipped
// database, so a test may insert rows or drop tables. The path under test goes from a device's
// typeCode through a query on the shared connection into its value list, and edits go back from
// that list to the database. The connection, the last query, the changed flag, the preferences and
// the message log are global; SetUp therefore resets them before it sets the program directory and
// opens the database. The two tests at the end use no fixture and do this themselves.
class ParamDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        resetPreferences();
        resetParamDb();
        // QFile::copy creates no directories, so the target folder must exist first.
        QDir().mkpath(dir.filePath("Lst"));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(DD_TEST_LST "/InverterD.jpg"), dir.filePath("Lst/InverterD.jpg")));
        // The copy can take over read-only permissions from its source, while the tests write to
        // the database.
        QFile(dir.filePath("Lst/InverterD.jpg")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        setParamDbProgramDir(dir.path() + '/');
        ASSERT_TRUE(openParamDb());
    }
    // Runs while dir still exists: gtest destroys the fixture, and with it the temporary
    // directory, only after TearDown.
    void TearDown() override { resetParamDb(); }
    static std::unique_ptr<Device> device(const QString& type) {
        auto d = std::make_unique<Device>("dev");
        d->typeCode = type;
        return d;
    }
    // Counts with plain SQL, independent of the loading code. Rows of different device types share
    // table TB20 and are told apart by DevType. A failed query gives -1, so it cannot pass for a
    // type with no rows.
    static int rowsOf(const QString& type) {
        QSqlQuery q(paramDb());
        q.prepare("SELECT COUNT(*) FROM TB20 WHERE DevType = :t");
        q.bindValue(":t", type);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    QTemporaryDir dir;
};

TEST_F(ParamDbTest, LoadFillsTheValueListSortedWithTheNoValueMarker) {
    auto d = device("TB20");
    ASSERT_EQ(loadParamList(*d), 1);
    ASSERT_EQ(int(d->values.size()), rowsOf("TB20"));
    EXPECT_TRUE(
        std::is_sorted(d->values.begin(), d->values.end(),
                       [](const RegisterValue& a, const RegisterValue& b) { return a.address < b.address; }));
    const RegisterValue& p002 = d->values[d->indexOfAddress(0xF002)];
    EXPECT_EQ(p002.functionNumber, "P0.02");
    EXPECT_EQ(p002.name, QStringLiteral("运行命令通道"));
    // A loaded entry describes a register that has not been read yet: kNoValue as raw value and
    // stamp 0.
    EXPECT_EQ(p002.raw, kNoValue);
    EXPECT_EQ(p002.stamp, 0);
    const RegisterValue& p008 = d->values[d->indexOfAddress(0xF008)];
    // Raw values are unscaled: 5000 with format code 2 (two decimals) is 50.00, the same figure as
    // maxText below.
    EXPECT_EQ(p008.defaultRaw, 5000);
    EXPECT_EQ(p008.formatCode, 2);
    EXPECT_EQ(p008.unit, "Hz");
    EXPECT_EQ(p008.maxText, "50.00");
}

TEST_F(ParamDbTest, SkipRulesAndDbChanged) {
    QString status;
    // The callback refers to a local variable, so it must not be called after this test body
    // returns.
    paramDbWorld().showStatus = [&](const QString& s) { status = s; };
    auto big = device("TB20");    // more than 100 rows
    auto small = device("KR31E"); // fewer than 100 rows
    auto other = device("AC60E");

    EXPECT_EQ(loadParamList(*big), 1);
    EXPECT_TRUE(status.startsWith("0 deleteDuplicate ")) << status;
    EXPECT_EQ(loadParamList(*big), 0); // 100 entries or more
    EXPECT_EQ(loadParamList(*small), 1);
    EXPECT_EQ(loadParamList(*small), 0); // the last query was for its own type
    auto secondSmall = device("KR31E");
    EXPECT_EQ(loadParamList(*secondSmall), 1); // ... but a second drive of that type has no rows yet
    EXPECT_EQ(secondSmall->values.size(), small->values.size());
    EXPECT_EQ(loadParamList(*other), 1);
    EXPECT_EQ(loadParamList(*small), 1); // the last query was for another type
    // The last query was for KR31E, yet nothing is reloaded: the size of the list alone is enough
    // to skip.
    EXPECT_EQ(loadParamList(*big), 0);

    // After a save the next load (of any device) reloads once.
    ASSERT_TRUE(updateParamRow(*big, 0xF008));
    // The flag is global, not per device. A successful edit sets it, it overrides the size rule
    // for the next load, and that load clears it.
    EXPECT_TRUE(paramDbWorld().changed);
    EXPECT_EQ(loadParamList(*big), 1);
    EXPECT_FALSE(paramDbWorld().changed);
    EXPECT_EQ(loadParamList(*big), 0);

    // A type without rows leaves the list as it is.
    auto none = device("NOSUCH");
    // One entry at address 5 (value 7, stamp 1) is stored first, so that a load which emptied the
    // list would be noticed.
    none->storeValue(5, 7, 1);
    EXPECT_EQ(loadParamList(*none), 0);
    EXPECT_EQ(none->values.size(), 1u);
}

TEST_F(ParamDbTest, ReloadKeepsValuesAlreadyRead) {
    auto d = device("TB20");
    d->storeValue(0x7000, 1234, 9); // a monitoring value received before any load
    d->storeValue(0x7777, 42, 9);   // a register the database does not describe
    ASSERT_EQ(loadParamList(*d), 1);
    const RegisterValue& run = d->values[d->indexOfAddress(0x7000)];
    // The load merges by address: value and stamp stay as received, while name and write property
    // come from the database.
    EXPECT_EQ(run.raw, 1234);
    EXPECT_EQ(run.stamp, 9);
    EXPECT_EQ(run.name, QStringLiteral("运行频率"));
    EXPECT_EQ(run.writeProperty, 32);
    EXPECT_EQ(d->valueOf(0x7777), 42);
    // The extra entry is 0x7777. The one at 0x7000 was merged with its database row and not added
    // a second time.
    EXPECT_EQ(int(d->values.size()), rowsOf("TB20") + 1);

    // Edited rows are taken over in place by the reload.
    d->values[d->indexOfAddress(0xF008)].name = "Preset";
    ASSERT_TRUE(updateParamRow(*d, 0xF008));
    // The update above stored "Preset" and set the changed flag, which is what makes this long
    // list reload. Changing the name again in memory gives the reload something to overwrite; the
    // raw value 3000 has to survive it.
    d->values[d->indexOfAddress(0xF008)].name = "changed in memory only";
    d->storeValue(0xF008, 3000, 11);
    ASSERT_EQ(loadParamList(*d), 1);
    EXPECT_EQ(d->values[d->indexOfAddress(0xF008)].name, "Preset");
    EXPECT_EQ(d->valueOf(0xF008), 3000);
}

TEST_F(ParamDbTest, FaultNamesByFamilyLanguageAndTypeOverride) {
    QSqlQuery q(paramDb());
    ASSERT_TRUE(q.exec("INSERT INTO Invfault VALUES ('泵专用过流', 'KR31PE', 1)"));
    struct Case {
        const char* type;
        int code;
        bool english;
        QString expected;
    };
    // A row of the device's own type wins over the family's row in either language - also when
    // the type code is itself the family name of the other language.
    const Case cases[] = {
        {"TB20", 0, false, ""},
        {"TB20", 2, false, QStringLiteral("加速过电流")},
        {"TB20", 2, true, QStringLiteral("加速过电流")},
        {"GX90E", 2, true, "Overcurrent during acceleration"},
        {"TB20", 37, false, "not Find 37"},
        {"GX90E", 9, false, QStringLiteral("欠压")},
        {"TB20E", 2, false, "Overcurrent during acceleration"},
        {"KR31PE", 8, false, QStringLiteral("缺水保护")},
        {"MV3E", 8, true, "Water shortage"},
        {"KR31E", 8, false, "Water shortage"},
        {"KR31PE", 1, false, QStringLiteral("泵专用过流")},
        {"KR31PE", 1, true, QStringLiteral("泵专用过流")},
        {"MV5E", 1, false, QStringLiteral("过电流")},
        {"AC60E", 14, false, "Emergency stop"},
        {"AC60", 14, false, QStringLiteral("急停")},
    };
    // TB20 code 2 stays Chinese even with english set, because the row is stored under the type
    // itself. GX90E has no such row for code 2 and follows the flag. KR31PE code 1 finds the row
    // inserted above, while MV5E gets the general text. Code 0 gives an empty text and an unknown
    // code "not Find" with its number.
    for (const Case& c : cases) {
        auto d = device(c.type);
        d->fault = uint16_t(c.code);
        EXPECT_EQ(faultText(*d, c.english), c.expected) << c.type << " " << c.code << " " << c.english;
    }
    // Without the second argument faultText follows the application language: code 9 was Chinese
    // for GX90E in the table above and is English now.
    applyLanguage(true);
    auto d = device("GX90E");
    d->fault = 9;
    EXPECT_EQ(faultText(*d), "Undervoltage");
}

TEST_F(ParamDbTest, ApostrophesPercentAndUnderscoreAreStoredAndMatchedLiterally) {
    // An apostrophe would end an SQL string literal, and % and _ are wildcards in LIKE, so the
    // type code tests quoting and matching together.
    const QString odd = "O'B%_1";
    auto d = device(odd);
    RegisterValue e;
    e.address = 0xF001;
    e.functionNumber = "P0.01";
    e.name = "it's 50%_off";
    e.description = "line 1\nline 2 with 'quotes'";
    e.maxText = "100";
    e.minText = "-5";
    e.unit = "%";
    // The largest 16-bit value; it would come back as -1 if it passed through a signed 16-bit
    // type.
    e.defaultRaw = 65535;
    e.formatCode = 91;
    e.writeProperty = 9;
    // addParamRow is given only the device and an address, so the entry must be in the value list
    // before the call.
    d->values.push_back(e);
    QString err;
    ASSERT_TRUE(addParamRow(*d, 0xF001, &err)) << err;
    EXPECT_EQ(rowsOf(odd), 1);
    EXPECT_EQ(rowsOf("O'B%%1"), 0);

    // A fresh device, so the values compared below can only come from the database.
    auto back = device(odd);
    ASSERT_EQ(loadParamList(*back), 1);
    ASSERT_EQ(back->values.size(), 1u);
    const RegisterValue& r = back->values[0];
    EXPECT_EQ(r.name, e.name);
    EXPECT_EQ(r.description, e.description);
    EXPECT_EQ(r.defaultRaw, 65535);
    EXPECT_EQ(r.formatCode, 91);
    EXPECT_EQ(r.writeProperty, 9);

    // A type code with wildcards matches only itself.
    auto like = device("TB2_");
    EXPECT_EQ(loadParamList(*like), 0);
    EXPECT_TRUE(like->values.empty());

    back->fault = 3;
    EXPECT_EQ(faultText(*back, false), QStringLiteral("减速过电流")); // family TB20
    ASSERT_TRUE(addFaultName("O'B%_1", 3, "it's bad", &err)) << err;
    EXPECT_EQ(faultText(*back, false), "it's bad");

    ASSERT_TRUE(deleteParamRow(*back, 0xF001, &err)) << err;
    EXPECT_EQ(rowsOf(odd), 0);
    EXPECT_TRUE(paramDbWorld().changed);
}

TEST_F(ParamDbTest, SearchKindsAndWildcards) {
    struct Case {
        ParamSearchKind kind;
        const char* text;
        // A lower bound, not the exact number of hits.
        int minRows;
    };
    const Case cases[] = {
        {ParamSearchKind::Name, "频率", 10}, {ParamSearchKind::Detail, "自学习", 1},
        {ParamSearchKind::Unit, "Hz", 10},   {ParamSearchKind::FactoryCorrected, "", 1},
        {ParamSearchKind::Study, "", 5},     {ParamSearchKind::ModelDependent, "", 5},
        {ParamSearchKind::ReadOnly, "", 20},
    };
    for (const Case& c : cases) {
        // Starts as false, so a true result must have been set by the search.
        bool ok = false;
        const QList<ParamRow> rows = searchParams("TB20", c.kind, QString::fromUtf8(c.text), &ok);
        EXPECT_TRUE(ok);
        EXPECT_GE(rows.size(), c.minRows) << int(c.kind);
        // Strictly ascending IDs prove both the order and the absence of duplicates.
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_LT(rows[i - 1].ID, rows[i].ID);
        for (const ParamRow& r : rows) {
            EXPECT_EQ(r.DevType, "TB20");
            // The ranges of WriteProperty overlap: a row with 4 is found as factory corrected (2
            // to 4) and as study (4 to 7). Above 30 a row is read-only, such as the 32 of register
            // 0x7000.
            switch (c.kind) {
            case ParamSearchKind::FactoryCorrected:
                EXPECT_TRUE(r.WriteProperty >= 2 && r.WriteProperty <= 4);
                break;
            case ParamSearchKind::Study:
                EXPECT_TRUE(r.WriteProperty >= 4 && r.WriteProperty <= 7);
                break;
            case ParamSearchKind::ModelDependent:
                EXPECT_TRUE(r.WriteProperty >= 8 && r.WriteProperty <= 30);
                break;
            case ParamSearchKind::ReadOnly:
                EXPECT_GT(r.WriteProperty, 30);
                break;
            default:
                break;
            }
        }
    }
    // Empty text for the text kinds: nothing. "_" typed by the user is a wildcard.
    EXPECT_TRUE(searchParams("TB20", ParamSearchKind::Name, "").isEmpty());
    // "_" matches any single character, so this finds the rows whose name is not empty, which here
    // is all of them.
    EXPECT_EQ(searchParams("TB20", ParamSearchKind::Name, "_").size(), rowsOf("TB20"));
    EXPECT_TRUE(searchParams("TB20", ParamSearchKind::Name, "'; DROP TABLE TB20; --").isEmpty());
    // rowsOf would return -1 if the quoted text had run as SQL and dropped the table.
    EXPECT_GT(rowsOf("TB20"), 0);
}

TEST_F(ParamDbTest, LocateRowByBinarySearch) {
    ASSERT_TRUE(openParamQuery("TB20"));
    // A reference into the shared query that locateParamRow searches, not a copy; opening another
    // query changes what it stands for.
    const auto& rows = paramDbWorld().query.rows;
    ASSERT_FALSE(rows.empty());
    // First, second, middle and last row, where a binary search is most easily off by one.
    for (int i : {0, 1, int(rows.size()) / 2, int(rows.size()) - 1}) {
        const int rec = locateParamRow(uint16_t(rows[size_t(i)].ID));
        // Record numbers count from 1, so index i is record i + 1, and 0 is left to mean that
        // there is no record. The search also moves the query's current record, as the next check
        // shows.
        EXPECT_EQ(rec, i + 1);
        EXPECT_EQ(paramDbWorld().query.current()->ID, rows[size_t(i)].ID);
    }
    const int rec = locateParamRow(0xF0FF); // absent: stays on the last record probed
    EXPECT_GE(rec, 1);
    EXPECT_LE(rec, int(rows.size()));
    ASSERT_TRUE(openParamQuery("NOSUCH"));
    EXPECT_EQ(locateParamRow(5), 0);
}

TEST_F(ParamDbTest, MonitoringRowsGroupsAndFaultEditing) {
    bool ok = false;
    const QList<GridRow> rows = monitorRows("TB20E", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[0].Name, "Running frequency");
    EXPECT_EQ(rows[0].Ind, 0x7000);
    EXPECT_EQ(rows[0].dot, 2);
    // An unknown type is not an error: the list is empty but ok is true.
    EXPECT_TRUE(monitorRows("NOSUCH", &ok).isEmpty());
    EXPECT_TRUE(ok);

    // Position 1 is the row that monitorRows returns at index 0.
    ASSERT_TRUE(updateMonitorRow("TB20E", 1, GridRow{"Output Hz", 0x7001, 2}));
    EXPECT_EQ(monitorRows("TB20E")[0].Name, "Output Hz");

    const QList<ParamGroup> groups = paramGroups("TB20");
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.first().FunctNo, "D0.00");
    for (int i = 1; i < groups.size(); ++i)
        EXPECT_LT(groups[i - 1].FunctNo, groups[i].FunctNo);

    // Preset to the opposite of the expected result, so the call itself must clear it. Unlike
    // faultText, faultName returns an empty text for an unknown code.
    bool found = true;
    EXPECT_EQ(faultName("TB20", 99, &found), "");
    EXPECT_FALSE(found);
    ASSERT_TRUE(addFaultName("TB20", 99, QStringLiteral("测试故障")));
    EXPECT_EQ(faultName("TB20", 99, &found), QStringLiteral("测试故障"));
    EXPECT_TRUE(found);
    ASSERT_TRUE(updateFaultName("TB20", 99, "x'y"));
    EXPECT_EQ(faultName("TB20", 99, &found), "x'y");
}

TEST_F(ParamDbTest, FailedUpdateKeepsDbChangedAndReportsTheError) {
    auto d = device("TB20");
    QString err;
    EXPECT_FALSE(updateParamRow(*d, 0xF000, &err)); // no value-list entry
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(paramDbWorld().changed);
    // Fills the value list, so the next failure comes from the dropped table and not from an empty
    // list as above.
    loadParamList(*d);
    QSqlQuery q(paramDb());
    ASSERT_TRUE(q.exec("DROP TABLE TB20"));
    // Otherwise the message of the first failure would satisfy the check below.
    err.clear();
    EXPECT_FALSE(addParamRow(*d, 0xF000, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(paramDbWorld().changed);
    d->fault = 2;
    ASSERT_TRUE(q.exec("DROP TABLE Invfault"));
    // A failed query gives an empty text, not the "not Find" text of an unknown code. faultText
    // has no error parameter, so the failure shows only in the message log.
    EXPECT_EQ(faultText(*d, false), "");
    bool logged = false;
    for (const auto& m : messageLog().entries)
        logged |= m->source == "GetFaultStr";
    EXPECT_TRUE(logged);
}

TEST(ParamDbConnect, MissingFileIsNotCreated) {
    resetMessageLog();
    resetParamDb();
    QTemporaryDir dir;
    setParamDbProgramDir(dir.path() + '/');
    EXPECT_FALSE(openParamDb());
    // SQLite creates a missing file when it opens a database by default; a failed open must not
    // leave one behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("Lst/InverterD.jpg")));
    ASSERT_EQ(messageLog().count(), 1);
    EXPECT_TRUE(
        messageLog().at(0)->text.startsWith("Lst/InverterD.jpg: the parameter database cannot be used"));
    EXPECT_EQ(messageLog().at(0)->source, "Database");
    auto d = std::make_unique<Device>("x");
    EXPECT_EQ(loadParamList(*d), 0);
    resetParamDb();
}

TEST(ParamDbConnect, UnusableFileIsSaidOnceInPlainWords) {
    QByteArray random(4096, 0);
    // Reproducible filler instead of real random data: index 0 gives 13, index 1 gives 7932 & 0xFF
    // = 252.
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) & 0xFF);
    // SQLite accepts a zero-length file as an empty database, and the one with the wrong table is
    // valid too. Only a check of the contents can reject these two, whereas the first is no
    // database at all.
    const struct {
        const char* what;
        QByteArray content;
        const char* sql; // run on a fresh SQLite file instead when set
    } cases[] = {
        {"random bytes", random, nullptr},
        {"empty file", QByteArray(), nullptr},
        {"wrong tables", QByteArray(), "CREATE TABLE Other (a INTEGER)"},
    };
    for (const auto& c : cases) {
        resetMessageLog();
        // Each case starts from reset state and an empty log, so the single message counted below
        // belongs to it.
        resetParamDb();
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("Lst"));
        const QString path = dir.filePath("Lst/InverterD.jpg");
        if (c.sql) {
            {
                // A connection name of its own keeps this one apart from the default connection.
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
                db.setDatabaseName(path);
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(c.sql));
                db.close();
            }
            // Qt requires that no QSqlDatabase or QSqlQuery object still uses a connection when it
            // is removed, hence the inner block that destroys both first.
            QSqlDatabase::removeDatabase("make");
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        setParamDbProgramDir(dir.path() + '/');
        // Repeated attempts keep failing, but together they may log only one message.
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(openParamDb()) << c.what;
        ASSERT_EQ(messageLog().count(), 1) << c.what;
        EXPECT_TRUE(
            messageLog().at(0)->text.startsWith("Lst/InverterD.jpg: the parameter database cannot be used"))
            << c.what;
        auto d = std::make_unique<Device>("x");
        EXPECT_EQ(loadParamList(*d), 0) << c.what;
        // Loading without a usable database returns 0 and adds no second message.
        EXPECT_EQ(messageLog().count(), 1) << c.what;
        resetParamDb();
    }
}

} // namespace
