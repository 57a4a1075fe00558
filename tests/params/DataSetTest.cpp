// The shipped data set is consistent: parameter rows, monitoring rows, groups, fault names,
// the settings file's type list and request sections, and the demo device list.
#include "Bus.h"
#include "DevTypes.h"
#include "Device.h"
#include "DeviceFamilies.h"
#include "DeviceList.h"
#include "Frames.h"
#include "IniFile.h"
#include "ParamDb.h"
#include "Preferences.h"
#include "ShellWorld.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <ostream>

#include "QStringPrinting.h"

namespace {

const QString kLst = QStringLiteral(DD_TEST_LST);

// Gives each test a fresh message log, preferences, settings and an open parameter database. The
// program directory is the parent of kLst and is set after resetParamDb() and before
// openParamDb(), which needs to know where to look. TearDown() resets the database alone; the
// other state is reset by the next SetUp().
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLog();
        resetPreferences();
        resetShellWorld();
        resetParamDb();
        setParamDbProgramDir(QFileInfo(kLst).absolutePath() + '/');
        ASSERT_TRUE(openParamDb());
    }
    void TearDown() override { resetParamDb(); }
    // Collects the parameter rows by device type. The table TB20 holds the rows of all types, told
    // apart by DevType. openParamQuery() leaves its result in the shared paramDbWorld().query, so
    // the rows are copied into the map before the next type replaces them. Afterwards the shared
    // query still holds the last type.
    static std::map<QString, std::vector<ParamRow>> allRows() {
        std::map<QString, std::vector<ParamRow>> out;
        QSqlQuery q(paramDb());
        EXPECT_TRUE(q.exec("SELECT DISTINCT DevType FROM TB20"));
        QStringList types;
        while (q.next())
            types << q.value(0).toString();
        for (const QString& t : types) {
            EXPECT_TRUE(openParamQuery(t));
            out[t] = paramDbWorld().query.rows;
        }
        return out;
    }
    // Monitoring rows exist separately for "TB20E", but their registers are described by the
    // parameter rows of "TB20". Other types use their own name in both tables.
    static QString paramType(const QString& gridType) { return gridType == "TB20E" ? "TB20" : gridType; }
};

TEST_F(DataSetTest, TablesHaveTheirColumnsInTheSearchOrder) {
    QSqlQuery q(paramDb());
    ASSERT_TRUE(q.exec("SELECT * FROM TB20 LIMIT 1"));
    ASSERT_TRUE(q.next());
    const QSqlRecord r = q.record();
    // Pairs of column position and name, for code that reads fields by number: moving a column
    // would give it the wrong field without any SQL error. Positions 7 and 8 are not fixed here.
    const std::pair<int, const char*> places[] = {{0, "FunctNo"},     {1, "ID"},       {2, "Name"},
                                                  {3, "Default1"},    {4, "MaxValue"}, {5, "MinValue"},
                                                  {6, "DotPosition"}, {9, "Unit"},     {10, "WriteProperty"}};
    for (const auto& [i, name] : places)
        EXPECT_EQ(r.fieldName(i), name);
    // These tables are checked by column name alone. The query fails if a table or column is
    // missing, and no row is read.
    for (const char* sql :
         {"SELECT Name, InvType, Code FROM Invfault", "SELECT Name, Ind, dot, sType, ID FROM inf_Grid",
          "SELECT FunctNo, FunctGroup, DevType, Visible FROM InvGroup"})
        EXPECT_TRUE(q.exec(sql)) << sql;
}

TEST_F(DataSetTest, FunctionNumbersMatchAddressesAndAddressesAreUnique) {
    const auto rows = allRows();
    for (const auto& [type, list] : rows) {
        QSet<int> ids;
        for (const ParamRow& r : list) {
            EXPECT_FALSE(ids.contains(r.ID)) << type << " duplicate " << r.ID;
            ids.insert(r.ID);
            ASSERT_EQ(r.FunctNo.size(), 5) << type << " " << r.FunctNo;
            EXPECT_EQ(r.FunctNo[2], u'.');
            preferences().functionPrefix = "P";
            const uint16_t base = Device::groupBaseAddress(type, r.FunctNo.left(2));
            ASSERT_NE(base, kUnknownKey) << type << " " << r.FunctNo;
            // The two characters before the dot select the base address and the digits after it
            // are added as a decimal number: "P1.12" is the base of P1 plus 12, not plus 0x12.
            EXPECT_EQ(base + r.FunctNo.mid(3).toInt(), r.ID) << type << " " << r.FunctNo;
            preferences().functionPrefix = "P";
            const QString shown = Device::functionNumber(type, uint16_t(r.ID));
            // Skips just the comparison of the text; the address of such a row has been checked
            // above.
            if (type == "WQ20E") continue; // hexadecimal group keys have no function-number text of their own
            QString expected = r.FunctNo;
            if (isInFamily(type, "KR31E MV3E KR31PE MV5E AC60E"))
                expected.remove(u'.'); // "P1.02" shows as P102
            EXPECT_EQ(shown, expected) << type << " " << r.ID;
        }
    }
}

TEST_F(DataSetTest, GeneralPurposeTypeIsCompleteAndVaried) {
    const auto rows = allRows();
    ASSERT_TRUE(rows.count("TB20"));
    const auto& tb = rows.at("TB20");
    EXPECT_GE(tb.size(), 150u);
    QSet<QString> groups;
    int signedRows = 0, hexRows = 0, binaryRows = 0, wide = 0;
    QSet<int> ids;
    // The addresses are gathered in a pass of their own, because the check of a 32-bit value below
    // looks for the register after it, whose row may come later in the list.
    for (const ParamRow& r : tb)
        ids.insert(r.ID);
    for (const ParamRow& r : tb) {
        groups.insert(r.FunctNo.left(2));
        // DotPosition is a format code, not merely a number of decimals. The comparisons add 0 or
        // 1, so these totals count the rows in each range and show that the type has signed,
        // hexadecimal, binary and 32-bit parameters.
        signedRows += r.DotPosition >= 90 && r.DotPosition <= 94;
        hexRows += r.DotPosition >= 70 && r.DotPosition <= 89;
        binaryRows += r.DotPosition >= 5 && r.DotPosition <= 19;
        if (r.DotPosition >= 50 && r.DotPosition <= 54) {
            ++wide;
            EXPECT_TRUE(ids.contains(r.ID + 1)) << "32-bit value without its high word " << r.FunctNo;
        }
        EXPECT_FALSE(r.Name.trimmed().isEmpty()) << r.FunctNo;
    }
    for (const char* g :
         {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "PA", "PB", "PC", "PP", "D0"})
        EXPECT_TRUE(groups.contains(g)) << g;
    EXPECT_GT(signedRows, 0);
    EXPECT_GT(hexRows, 0);
    EXPECT_GT(binaryRows, 0);
    EXPECT_GT(wide, 0);
    // Registers other parts of the program rely on.
    for (int reg :
         {0xF002, 0xF003, 0xF004, 0xF00C, 0xF101, 0xF125, 0x1F00, 0x1F01, 0x7000, 0xF90E, 0xF910, 0xF911})
        EXPECT_TRUE(ids.contains(reg)) << std::hex << reg;
    EXPECT_EQ(std::find_if(tb.begin(), tb.end(), [](const ParamRow& r) { return r.ID == 0xF101; })->Name,
              QStringLiteral("额定功率"));
}

TEST_F(DataSetTest, DecimalFamiliesHaveTheirKeyRegisters) {
    const auto rows = allRows();
    for (const auto& [type, regs] :
         std::map<QString, std::vector<int>>{{"KR31E", {2, 27, 28, 100, 101, 102, 117}},
                                             {"AC60E", {2, 10, 14, 117}},
                                             {"WQ20E", {2, 0x0D01}}}) {
        // This has to stop the test when the type is missing, since rows.at() below would throw.
        ASSERT_TRUE(rows.count(type)) << type;
        QSet<int> ids;
        for (const ParamRow& r : rows.at(type))
            ids.insert(r.ID);
        for (int reg : regs)
            EXPECT_TRUE(ids.contains(reg)) << type << " " << reg;
    }
}

TEST_F(DataSetTest, DefaultsLieWithinTheirLimits) {
    for (const auto& [type, list] : allRows()) {
        for (const ParamRow& r : list) {
            const int code = r.DotPosition;
            double value;
            // Turns the stored register value into the number shown, because the limits are texts
            // in shown units. With code 2 a default of 5000 is 50.00. With code 91 a default of
            // 65436 is first read as the signed -100 and becomes -10.0. Codes outside these ranges
            // are skipped.
            if (code <= 4)
                value = r.Default1 / std::pow(10.0, code);
            else if (code >= 20 && code <= 49)
                value = r.Default1;
            else if (code >= 90 && code <= 94)
                value = int16_t(uint16_t(r.Default1)) / std::pow(10.0, code - 90);
            else
                continue;
            bool okMax = false, okMin = false;
            const double mx = r.MaxValue.toDouble(&okMax);
            const double mn = r.MinValue.toDouble(&okMin);
            ASSERT_TRUE(okMax && okMin) << type << " " << r.FunctNo;
            EXPECT_LE(mn, mx) << type << " " << r.FunctNo;
            // The small allowance keeps a default that equals its limit from failing through
            // rounding in the division.
            EXPECT_GE(value + 1e-9, mn) << type << " " << r.FunctNo;
            EXPECT_LE(value - 1e-9, mx) << type << " " << r.FunctNo;
            // Signed defaults too are stored as the unsigned register value, so -1 has to appear
            // as 65535 and not as a negative number.
            EXPECT_GE(r.Default1, 0);
            EXPECT_LE(r.Default1, 0xFFFF);
        }
    }
}

TEST_F(DataSetTest, MonitoringRowsPointAtDescribedRegisters) {
    const auto rows = allRows();
    QSqlQuery q(paramDb());
    ASSERT_TRUE(q.exec("SELECT DISTINCT sType FROM inf_Grid"));
    QStringList types;
    while (q.next())
        types << q.value(0).toString();
    for (const char* required : {"TB20", "TB20E"})
        EXPECT_TRUE(types.contains(required));
    for (const QString& t : types) {
        const QList<GridRow> grid = monitorRows(t);
        // Twelve rows is the upper limit for any type; the two TB20 variants must use all of them.
        EXPECT_LE(grid.size(), 12) << t;
        if (t.startsWith("TB20")) {
            EXPECT_EQ(grid.size(), 12);
        }
        ASSERT_TRUE(rows.count(paramType(t))) << t;
        for (const GridRow& g : grid) {
            const auto& list = rows.at(paramType(t));
            auto it =
                std::find_if(list.begin(), list.end(), [&](const ParamRow& r) { return r.ID == g.Ind; });
            // Stops before the next line would dereference the end iterator when no parameter row
            // describes the register.
            ASSERT_NE(it, list.end()) << t << " " << g.Ind;
            // Both tables carry a format code for the register. If they differed, the same value
            // would appear with different decimals or sign in monitoring and in the parameter
            // list.
            EXPECT_EQ(it->DotPosition, g.dot) << t << " " << g.Name;
        }
    }
}

TEST_F(DataSetTest, EveryGroupHasParametersAndFaultFamiliesComeInPairs) {
    const auto rows = allRows();
    QSqlQuery q(paramDb());
    ASSERT_TRUE(q.exec("SELECT FunctNo, DevType FROM InvGroup"));
    int groups = 0;
    while (q.next()) {
        ++groups;
        // A group is identified by the first two characters of its function number, such as "P1",
        // and needs at least one parameter of the same type that begins with them.
        const QString prefix = q.value(0).toString().left(2);
        const QString type = q.value(1).toString();
        ASSERT_TRUE(rows.count(type)) << type;
        const auto& list = rows.at(type);
        EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                                [&](const ParamRow& r) { return r.FunctNo.startsWith(prefix); }))
            << type << " " << prefix;
    }
    EXPECT_GT(groups, 15);
    for (const char* fam : {"TB20", "KR31", "AC60"}) {
        auto codes = [&](const QString& f) {
            QSqlQuery c(paramDb());
            // Sorting by code makes the two lists comparable whatever the order of rows in the
            // table. A code missing or doubled in one language still makes them differ.
            c.prepare("SELECT Code FROM Invfault WHERE InvType = :f ORDER BY Code");
            c.bindValue(":f", f);
            EXPECT_TRUE(c.exec());
            QList<int> out;
            while (c.next())
                out << c.value(0).toInt();
            return out;
        };
        const QList<int> zh = codes(fam);
        EXPECT_FALSE(zh.isEmpty()) << fam;
        // The second set of names is stored under the family name with "E" added, for example
        // "KR31" and "KR31E".
        EXPECT_EQ(zh, codes(QString(fam) + "E")) << fam;
    }
}

TEST_F(DataSetTest, SettingsTypeListAndRequestSections) {
    shellWorld().file.setFileName(kLst + "/SysSet.dll");
    shellWorld().file.open();
    const IniFile& ini = shellWorld().file.ini();
    const QStringList types = ini.sectionLines("DevType");
    // The number loaded equals the number of lines, so no line was rejected. The empty message log
    // is meaningful because SetUp() has reset it.
    EXPECT_EQ(loadDeviceTypes(types), types.size());
    EXPECT_EQ(messageLog().count(), 0);
    EXPECT_EQ(*shellWorld().deviceTypeCodes, (QStringList{"TB20", "KR31E", "AC60E", "WQ20E", "GX90E"}));
    const auto rows = allRows();
    for (const QString& code : *shellWorld().deviceTypeCodes) {
        // This type is in the list without needing parameter rows, but it must still have a
        // section of requests.
        if (code != "GX90E") {
            EXPECT_TRUE(rows.count(code)) << code;
        }
        const QStringList lines = ini.sectionLines(requestSectionFor(code));
        ASSERT_FALSE(lines.isEmpty()) << code;
        // The line is a copy because its "=" is removed before parsing. What remains is six
        // hexadecimal bytes: function, start register high and low, count high and low, and a last
        // byte of at least 89. For example, 03 70 00 00 0A 59 reads ten registers from 0x7000.
        for (QString line : lines) {
            line.remove(u'=');
            uint8_t b[10] = {};
            int n = 0;
            ASSERT_TRUE(parseHexBytes(line, b, 10, &n));
            EXPECT_EQ(n, 6) << line;
            EXPECT_EQ(b[0], 3) << line;
            EXPECT_GE(b[5], 89) << line; // polled cyclically
            EXPECT_GE(b[3] * 256 + b[4], 1);
        }
    }
    EXPECT_EQ(ini.readString("Device", "COM", ""), "SIM");

    // Every monitoring row shows a register that the cyclic requests of its type read.
    QSqlQuery q(paramDb());
    ASSERT_TRUE(q.exec("SELECT sType, Ind FROM inf_Grid"));
    while (q.next()) {
        const QString type = paramType(q.value(0).toString());
        const int reg = q.value(1).toInt();
        bool covered = false;
        for (QString line : ini.sectionLines(requestSectionFor(type))) {
            line.remove(u'=');
            uint8_t b[10] = {};
            parseHexBytes(line, b, 10);
            const int start = b[1] * 256 + b[2];
            // The end is exclusive: a start of 0x7000 and a count of 10 cover 0x7000 to 0x7009.
            // One matching request in the section is enough.
            covered |= reg >= start && reg < start + b[3] * 256 + b[4];
        }
        EXPECT_TRUE(covered) << type << " " << reg;
    }
}

TEST_F(DataSetTest, DemoDevicesAreEnabledDrivesOfThreeFamilies) {
    QTemporaryDir dir;
    // DeviceList is given a program directory with a closing slash and finds its file in "Lst"
    // below it. Working in a temporary directory keeps the shipped file out of its reach.
    QDir().mkpath(dir.filePath("Lst"));
    ASSERT_TRUE(QFile::copy(kLst + "/dJSON.dll", dir.filePath("Lst/dJSON.dll")));
    DeviceList list(dir.path() + '/');
    ASSERT_EQ(list.count(), 3);
    // Sets drop duplicates, so a size of 3 after the loop proves that the three devices have
    // different stations and different types.
    QSet<int> stations, typeIndexes;
    for (int i = 0; i < list.count(); ++i) {
        const Device* d = list.at(i);
        stations.insert(d->station());
        typeIndexes.insert(d->imageByte(devdata::kTypeIndex));
        EXPECT_EQ(d->imageByte(devdata::kOptions) & 1, 1);
        // The number must match one of the shipped animations, animat1.gif to animat5.gif, whose
        // presence is checked further down.
        const int anim = d->imageByte(devdata::kAnimation);
        EXPECT_TRUE(anim >= 1 && anim <= 5);
    }
    EXPECT_EQ(stations.size(), 3);
    EXPECT_EQ(typeIndexes.size(), 3);
    EXPECT_EQ(messageLog().count(), 0);
}

} // namespace

namespace {

TEST(ShippedFiles, HelpTextsPictureAndAnimationsArePresent) {
    const QString lst = QStringLiteral(DD_TEST_LST);
    // Returns the first n bytes, or an empty array for a missing file, which then fails the
    // comparison. The pictures are recognised by their opening signature and are not decoded.
    auto head = [&](const QString& name, int n) {
        QFile f(lst + '/' + name);
        return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
    };
    for (const char* help : {"help.txt", "helpE.txt"}) {
        QFile f(lst + '/' + help);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << help;
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF")) << help; // the mark tells the reader the encoding
        EXPECT_GT(text.size(), 1000) << help;
        // "SIM" is the port that the shipped settings file selects, so both help texts have to
        // mention it.
        EXPECT_TRUE(text.contains("SIM")) << help;
    }
    EXPECT_EQ(head("help.jpg", 3), QByteArray("\xFF\xD8\xFF"));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(head(QString("animat%1.gif").arg(i), 6), QByteArray("GIF89a")) << i;
}

} // namespace
