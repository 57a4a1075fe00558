// Database operations on a temporary copy of the shipped parameter database.
#include "ParamDb.h"
#include "DeviceGlobals.h"
#include "LinkWorld.h"
#include "TDeviceClass.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}

namespace {

class ParamDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetLinkWorld();
        resetDeviceGlobals();
        resetParamDb();
        QDir().mkpath(dir.filePath("Lst"));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(DD_TEST_LST "/InverterD.jpg"), dir.filePath("Lst/InverterD.jpg")));
        QFile(dir.filePath("Lst/InverterD.jpg")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        setParamDbProgramDir(dir.path() + '/');
        ASSERT_TRUE(ISConnect());
    }
    void TearDown() override { resetParamDb(); }
    static std::unique_ptr<TDeviceClass> device(const QString& type) {
        auto d = std::make_unique<TDeviceClass>("dev");
        d->sType = type;
        return d;
    }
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
    ASSERT_EQ(LoadParamList(*d), 1);
    ASSERT_EQ(int(d->vL.size()), rowsOf("TB20"));
    EXPECT_TRUE(std::is_sorted(d->vL.begin(), d->vL.end(),
                               [](const TValRec& a, const TValRec& b) { return a.a < b.a; }));
    const TValRec& p002 = d->vL[d->getAddrInd(0xF002)];
    EXPECT_EQ(p002.FNo, "P0.02");
    EXPECT_EQ(p002.nam, QStringLiteral("运行命令通道"));
    EXPECT_EQ(p002.v, kNoValue);
    EXPECT_EQ(p002.s, 0);
    const TValRec& p008 = d->vL[d->getAddrInd(0xF008)];
    EXPECT_EQ(p008.def, 5000);
    EXPECT_EQ(p008.dot, 2);
    EXPECT_EQ(p008.uni, "Hz");
    EXPECT_EQ(p008.max, "50.00");
}

TEST_F(ParamDbTest, SkipRulesAndDbChanged) {
    QString status;
    paramDbWorld().showStatus = [&](const QString& s) { status = s; };
    auto big = device("TB20");    // more than 100 rows
    auto small = device("KR31E"); // fewer than 100 rows
    auto other = device("AC60E");

    EXPECT_EQ(LoadParamList(*big), 1);
    EXPECT_TRUE(status.startsWith("0 deleteDuplicate ")) << status;
    EXPECT_EQ(LoadParamList(*big), 0); // 100 entries or more
    EXPECT_EQ(LoadParamList(*small), 1);
    EXPECT_EQ(LoadParamList(*small), 0); // the last query was for its own type
    EXPECT_EQ(LoadParamList(*other), 1);
    EXPECT_EQ(LoadParamList(*small), 1); // the last query was for another type
    EXPECT_EQ(LoadParamList(*big), 0);

    // After a save the next load (of any device) reloads once.
    ASSERT_TRUE(SaveUpdateParam(*big, 0xF008));
    EXPECT_TRUE(paramDbWorld().DbChanged);
    EXPECT_EQ(LoadParamList(*big), 1);
    EXPECT_FALSE(paramDbWorld().DbChanged);
    EXPECT_EQ(LoadParamList(*big), 0);

    // A type without rows leaves the list as it is.
    auto none = device("NOSUCH");
    none->updateVL(5, 7, 1);
    EXPECT_EQ(LoadParamList(*none), 0);
    EXPECT_EQ(none->vL.size(), 1u);
}

TEST_F(ParamDbTest, ReloadKeepsValuesAlreadyRead) {
    auto d = device("TB20");
    d->updateVL(0x7000, 1234, 9); // a monitoring value received before any load
    d->updateVL(0x7777, 42, 9);   // a register the database does not describe
    ASSERT_EQ(LoadParamList(*d), 1);
    const TValRec& run = d->vL[d->getAddrInd(0x7000)];
    EXPECT_EQ(run.v, 1234);
    EXPECT_EQ(run.s, 9);
    EXPECT_EQ(run.nam, QStringLiteral("运行频率"));
    EXPECT_EQ(run.Pro, 32);
    EXPECT_EQ(d->getvLVal(0x7777), 42);
    EXPECT_EQ(int(d->vL.size()), rowsOf("TB20") + 1);

    // Edited rows are taken over in place by the reload.
    d->vL[d->getAddrInd(0xF008)].nam = "Preset";
    ASSERT_TRUE(SaveUpdateParam(*d, 0xF008));
    d->vL[d->getAddrInd(0xF008)].nam = "changed in memory only";
    d->updateVL(0xF008, 3000, 11);
    ASSERT_EQ(LoadParamList(*d), 1);
    EXPECT_EQ(d->vL[d->getAddrInd(0xF008)].nam, "Preset");
    EXPECT_EQ(d->getvLVal(0xF008), 3000);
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
    for (const Case& c : cases) {
        auto d = device(c.type);
        d->Fault = uint16_t(c.code);
        EXPECT_EQ(GetFaultStr(*d, c.english), c.expected) << c.type << " " << c.code << " " << c.english;
    }
    deviceGlobals().English = true;
    auto d = device("GX90E");
    d->Fault = 9;
    EXPECT_EQ(GetFaultStr(*d), "Undervoltage");
}

TEST_F(ParamDbTest, ApostrophesPercentAndUnderscoreAreStoredAndMatchedLiterally) {
    const QString odd = "O'B%_1";
    auto d = device(odd);
    TValRec e;
    e.a = 0xF001;
    e.FNo = "P0.01";
    e.nam = "it's 50%_off";
    e.Des = "line 1\nline 2 with 'quotes'";
    e.max = "100";
    e.min = "-5";
    e.uni = "%";
    e.def = 65535;
    e.dot = 91;
    e.Pro = 9;
    d->vL.push_back(e);
    QString err;
    ASSERT_TRUE(SaveAddParam(*d, 0xF001, &err)) << err;
    EXPECT_EQ(rowsOf(odd), 1);
    EXPECT_EQ(rowsOf("O'B%%1"), 0);

    auto back = device(odd);
    ASSERT_EQ(LoadParamList(*back), 1);
    ASSERT_EQ(back->vL.size(), 1u);
    const TValRec& r = back->vL[0];
    EXPECT_EQ(r.nam, e.nam);
    EXPECT_EQ(r.Des, e.Des);
    EXPECT_EQ(r.def, 65535);
    EXPECT_EQ(r.dot, 91);
    EXPECT_EQ(r.Pro, 9);

    // A type code with wildcards matches only itself.
    auto like = device("TB2_");
    EXPECT_EQ(LoadParamList(*like), 0);
    EXPECT_TRUE(like->vL.empty());

    back->Fault = 3;
    EXPECT_EQ(GetFaultStr(*back, false), QStringLiteral("减速过电流")); // family TB20
    ASSERT_TRUE(AddFaultName("O'B%_1", 3, "it's bad", &err)) << err;
    EXPECT_EQ(GetFaultStr(*back, false), "it's bad");

    ASSERT_TRUE(deleteParam(*back, 0xF001, &err)) << err;
    EXPECT_EQ(rowsOf(odd), 0);
    EXPECT_TRUE(paramDbWorld().DbChanged);
}

TEST_F(ParamDbTest, SearchKindsAndWildcards) {
    struct Case {
        ParamSearchKind kind;
        const char* text;
        int minRows;
    };
    const Case cases[] = {
        {ParamSearchKind::Name, "频率", 10}, {ParamSearchKind::Detail, "自学习", 1},
        {ParamSearchKind::Unit, "Hz", 10},   {ParamSearchKind::FactoryCorrected, "", 1},
        {ParamSearchKind::Study, "", 5},     {ParamSearchKind::ModelDependent, "", 5},
        {ParamSearchKind::ReadOnly, "", 20},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const QList<ParamRow> rows = SearchParams("TB20", c.kind, QString::fromUtf8(c.text), &ok);
        EXPECT_TRUE(ok);
        EXPECT_GE(rows.size(), c.minRows) << int(c.kind);
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_LT(rows[i - 1].ID, rows[i].ID);
        for (const ParamRow& r : rows) {
            EXPECT_EQ(r.DevType, "TB20");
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
    EXPECT_TRUE(SearchParams("TB20", ParamSearchKind::Name, "").isEmpty());
    EXPECT_EQ(SearchParams("TB20", ParamSearchKind::Name, "_").size(), rowsOf("TB20"));
    EXPECT_TRUE(SearchParams("TB20", ParamSearchKind::Name, "'; DROP TABLE TB20; --").isEmpty());
    EXPECT_GT(rowsOf("TB20"), 0);
}

TEST_F(ParamDbTest, LocateRowByBinarySearch) {
    ASSERT_TRUE(OpenParamQuery("TB20"));
    const auto& rows = paramDbWorld().QParam.rows;
    ASSERT_FALSE(rows.empty());
    for (int i : {0, 1, int(rows.size()) / 2, int(rows.size()) - 1}) {
        const int rec = LocateParamRow(uint16_t(rows[size_t(i)].ID));
        EXPECT_EQ(rec, i + 1);
        EXPECT_EQ(paramDbWorld().QParam.current()->ID, rows[size_t(i)].ID);
    }
    const int rec = LocateParamRow(0xF0FF); // absent: stays on the last record probed
    EXPECT_GE(rec, 1);
    EXPECT_LE(rec, int(rows.size()));
    ASSERT_TRUE(OpenParamQuery("NOSUCH"));
    EXPECT_EQ(LocateParamRow(5), 0);
}

TEST_F(ParamDbTest, MonitoringRowsGroupsAndFaultEditing) {
    bool ok = false;
    const QList<GridRow> rows = MonitorRows("TB20E", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[0].Name, "Running frequency");
    EXPECT_EQ(rows[0].Ind, 0x7000);
    EXPECT_EQ(rows[0].dot, 2);
    EXPECT_TRUE(MonitorRows("NOSUCH", &ok).isEmpty());
    EXPECT_TRUE(ok);

    ASSERT_TRUE(UpdateMonitorRow("TB20E", 1, GridRow{"Output Hz", 0x7001, 2}));
    EXPECT_EQ(MonitorRows("TB20E")[0].Name, "Output Hz");

    const QList<ParamGroup> groups = ParamGroups("TB20");
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.first().FunctNo, "D0.00");
    for (int i = 1; i < groups.size(); ++i)
        EXPECT_LT(groups[i - 1].FunctNo, groups[i].FunctNo);

    bool found = true;
    EXPECT_EQ(FaultName("TB20", 99, &found), "");
    EXPECT_FALSE(found);
    ASSERT_TRUE(AddFaultName("TB20", 99, QStringLiteral("测试故障")));
    EXPECT_EQ(FaultName("TB20", 99, &found), QStringLiteral("测试故障"));
    EXPECT_TRUE(found);
    ASSERT_TRUE(UpdateFaultName("TB20", 99, "x'y"));
    EXPECT_EQ(FaultName("TB20", 99, &found), "x'y");
}

TEST_F(ParamDbTest, FailedUpdateKeepsDbChangedAndReportsTheError) {
    auto d = device("TB20");
    QString err;
    EXPECT_FALSE(SaveUpdateParam(*d, 0xF000, &err)); // no value-list entry
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(paramDbWorld().DbChanged);
    LoadParamList(*d);
    QSqlQuery q(paramDb());
    ASSERT_TRUE(q.exec("DROP TABLE TB20"));
    err.clear();
    EXPECT_FALSE(SaveAddParam(*d, 0xF000, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(paramDbWorld().DbChanged);
    d->Fault = 2;
    ASSERT_TRUE(q.exec("DROP TABLE Invfault"));
    EXPECT_EQ(GetFaultStr(*d, false), "");
    bool logged = false;
    for (const auto& m : linkWorld().mess.MessList)
        logged |= m->sName == "GetFaultStr";
    EXPECT_TRUE(logged);
}

TEST(ParamDbConnect, MissingFileIsNotCreated) {
    resetLinkWorld();
    resetParamDb();
    QTemporaryDir dir;
    setParamDbProgramDir(dir.path() + '/');
    EXPECT_FALSE(ISConnect());
    EXPECT_FALSE(QFile::exists(dir.filePath("Lst/InverterD.jpg")));
    ASSERT_EQ(linkWorld().mess.count(), 1);
    EXPECT_TRUE(linkWorld().mess.at(0)->sInfo.startsWith("Database "));
    auto d = std::make_unique<TDeviceClass>("x");
    EXPECT_EQ(LoadParamList(*d), 0);
    resetParamDb();
}

} // namespace
