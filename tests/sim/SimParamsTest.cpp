// Parameter registers from the parameter database: defaults, limits, 32-bit pairs, and the
// built-in set when there is no database.

#include "SimTestUtil.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes a small SQLite parameter table to a temporary directory, loads it for several drive types
// and checks the registers that result. The fixture builds a new file for each database test from
// rows of this type, which mix drive types in one table so that the filter on DevType is tested as
// well. Defaults are read back and writes tried at the edges of the limits, all through the engine
// as Modbus requests. The remaining tests cover failed loads and the plain functions for limits
// and families.
struct Row {
    const char* funct;
    int id;
    const char* name;
    qint64 def;
    const char* max;
    const char* min;
    int dot;
    int prop;
    const char* type;
};

class SimParamsDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a
        // half-built table.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("InverterD.jpg");
        {
            // As the handles must be gone before removeDatabase, db and q live in a block of their
            // own.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "paramstest");
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(
                q.exec("CREATE TABLE TB20 (FunctNo TEXT, ID INTEGER, Name TEXT, Default1 INTEGER, "
                       "MaxValue TEXT, MinValue TEXT, DotPosition INTEGER, DetailDesc TEXT, DevType TEXT, "
                       "Unit TEXT, WriteProperty INTEGER)"));
            // Limits are text in display units, defaults are raw register values: 4500 stands
            // beside a maximum of 50.00. The default 65526 is -10 in 16 bits, which fits the
            // signed limits of its row.
            const Row rows[] = {
                {"P0.11", 0xF00B, "上限频率", 4500, "50.00", "0.00", 2, 0, "TB20"},
                {"P0.17", 0xF011, "加速时间", 150, "6500.0", "0.0", 1, 0, "TB20"},
                {"P3.00", 0xF300, "计数", 70000, "100000", "10", 50, 0, "TB20"},
                {"P3.02", 0xF302, "偏置", 65526, "10.0", "-5.0", 91, 0, "TB20"},
                {"P3.03", 0xF303, "停机修改", 3, "9", "0", 0, 1, "TB20"},
                {"P3.04", 0xF304, "监视值", 0, "", "", 0, 32, "TB20"},
                {"P3.05", 0xF305, "二进制", 5, "1111", "0", 8, 0, "TB20"},
                {"P3.06", 0xF306, "累计脉冲", 0, "", "", 57, 0, "TB20"},
                {"P2.01", 0xF201, "额定功率", 55, "1000.0", "0.1", 1, 8, "TB20"},
                {"P1.01", 0xF101, "额定功率", 11, "1000.0", "0.1", 1, 8, "GX90E"},
                {"P102", 102, "命令源", 1, "2", "0", 0, 0, "KR31E"},
            };
            for (const Row& r : rows) {
                q.prepare("INSERT INTO TB20 (FunctNo, ID, Name, Default1, MaxValue, MinValue, DotPosition, "
                          "WriteProperty, DevType) VALUES (?,?,?,?,?,?,?,?,?)");
                // The values are bound by position, so this order must follow the column list of
                // the INSERT.
                for (const QVariant& v :
                     {QVariant(r.funct), QVariant(r.id), QVariant(QString::fromUtf8(r.name)), QVariant(r.def),
                      QVariant(r.max), QVariant(r.min), QVariant(r.dot), QVariant(r.prop), QVariant(r.type)})
                    q.addBindValue(v);
                ASSERT_TRUE(q.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("paramstest");
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(SimParamsDbTest, DatabaseRowsBecomeRegistersWithTheirDefaults) {
    SimEngine e;
    e.addDrive(1, "TB20", loadSimParams(path, "TB20"));
    e.addDrive(2, "KR31E", loadSimParams(path, "KR31E"));
    e.addDrive(3, "GX90E", loadSimParams(path, "GX90E"));
    EXPECT_EQ(reg(e, 1, 0xF00B), 4500);
    // 70000 is 0x11170, so the first register holds 0x1170 (4464) and the next one 1.
    EXPECT_EQ(reg(e, 1, 0xF300), 70000 & 0xFFFF); // 32 bits: low word first
    EXPECT_EQ(reg(e, 1, 0xF301), 70000 >> 16);
    EXPECT_EQ(reg(e, 1, 0xF002), 0); // built-in registers stay
    EXPECT_EQ(reg(e, 2, 102), 1);    // rows of each type only
    // Register 102 belongs to the KR31E row in the same table; -1 shows that the TB20 does not
    // answer for it.
    EXPECT_EQ(reg(e, 1, 102), -1);
    EXPECT_EQ(e.drive(1)->motorBase(), 0xF200);
    EXPECT_EQ(e.drive(3)->motorBase(), 0xF100);
}

TEST_F(SimParamsDbTest, WritesAreCheckedAgainstTheRow) {
    SimEngine e;
    // Without this the run command further down would be acknowledged but not obeyed, and the
    // check on a running drive would fail.
    e.addDrive(1, "TB20", loadSimParams(path, "TB20")).commissionForCommunication();
    // The pairs of cases sit on either side of a limit. A maximum of 50.00 is raw 5000, a minimum
    // of -5.0 is raw -50, and the words 0x86A0 and 0x0001 make 0x186A0, which is 100000.
    const struct {
        const char* what;
        Bytes frame;
        uint8_t exception; // 0: accepted
    } cases[] = {
        {"within limits", write06(1, 0xF00B, 5000), 0},
        {"above the maximum", write06(1, 0xF00B, 5001), 3},
        {"signed within limits", write06(1, 0xF302, uint16_t(-50)), 0},
        {"signed below the minimum", write06(1, 0xF302, uint16_t(-51)), 3},
        {"read-only row", write06(1, 0xF304, 1), 2},
        {"binary format is not range checked", write06(1, 0xF305, 0xFFFF), 0},
        {"32-bit value within limits", write16(1, 0xF300, {0x86A0, 0x0001}), 0},
        {"32-bit value above the maximum", write16(1, 0xF300, {0x86A1, 0x0001}), 3},
        {"32-bit value below the minimum", write16(1, 0xF300, {9, 0}), 3},
        {"every code from 50 to 59 spans two registers", write16(1, 0xF306, {0x1234, 0x0002}), 0},
    };
    for (const auto& c : cases) {
        const Bytes r = ask(e, c.frame);
        // An accepted write echoes its function code; a refused one returns it with 0x80 added,
        // then the exception code.
        if (c.exception == 0) {
            ASSERT_GE(r.size(), 2u) << c.what;
            EXPECT_EQ(r[1], c.frame[1]) << c.what;
        } else {
            EXPECT_EQ(r, withCrc({1, uint8_t(c.frame[1] | 0x80), c.exception})) << c.what;
        }
    }
    // The two refused writes that followed left the accepted 100000 in place, in both words.
    EXPECT_EQ(reg(e, 1, 0xF300), 0x86A0);
    EXPECT_EQ(reg(e, 1, 0xF301), 1);
    EXPECT_EQ(reg(e, 1, 0xF306), 0x1234);
    EXPECT_EQ(reg(e, 1, 0xF307), 2);

    // Stop-write parameters are refused while the drive runs.
    ASSERT_TRUE(writeOk(e, 1, 0xF303, 4, 0));
    ASSERT_TRUE(writeOk(e, 1, 0x2000, 1, 0));
    // The value 5 lies within the limits of 0 to 9 and 4 was accepted at standstill, so only the
    // running state can explain the refusal.
    EXPECT_EQ(ask(e, write06(1, 0xF303, 5), 1000000), withCrc({1, 0x86, 3}));
}

TEST_F(SimParamsDbTest, MissingDatabaseOrTypeGivesNoRows) {
    QString err;
    EXPECT_TRUE(loadSimParams(dir.filePath("nothere.jpg"), "TB20", &err).empty());
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(loadSimParams(path, "XY99").empty());
    // The quotes must be taken as part of the type name. If they reached the SQL text, the
    // condition would hold for every row.
    EXPECT_TRUE(loadSimParams(path, "TB20' OR '1'='1").empty());
    // A file that is not a database.
    const QString bad = dir.filePath("bad.jpg");
    // SQLite reads the file only when first queried, so opening this one can succeed and the
    // failure then comes from the query. The loader has to return no rows in that case too.
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8\xFF\xE0 not a database");
    f.close();
    EXPECT_TRUE(loadSimParams(bad, "TB20").empty());
}

TEST(SimParams, LimitsAndFamilies) {
    // The decimals come from the format code, not from the text: code 2 scales 50.00 by 100, code
    // 91 scales -10.5 by 10, and codes 50 and 22 leave whole numbers as they are.
    EXPECT_EQ(simRawLimit("50.00", 2), 5000);
    EXPECT_EQ(simRawLimit("-10.5", 91), -105);
    EXPECT_EQ(simRawLimit("100000", 50), 100000);
    EXPECT_EQ(simRawLimit("12", 22), 12);
    // Text that is not a decimal number gives no limit instead of 0, which would be taken for a
    // real bound.
    EXPECT_FALSE(simRawLimit("H.FFFF", 70).has_value());
    EXPECT_FALSE(simRawLimit("abc", 2).has_value());
    EXPECT_EQ(simFamilyOf("TB20"), SimFamily::Default);
    EXPECT_EQ(simFamilyOf("MV3"), SimFamily::K);
    EXPECT_EQ(simFamilyOf("KR31PE"), SimFamily::K);
    EXPECT_EQ(simFamilyOf("AC60"), SimFamily::Compressor);
    EXPECT_EQ(simFamilyOf("WQ20E"), SimFamily::WQ);
    EXPECT_EQ(simFamilyOf(""), SimFamily::Default);
}

} // namespace
