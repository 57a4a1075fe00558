// The simulator against the shipped data set: every monitoring row and every cyclic request of
// the demo settings is answered by the drive model of its type, with values in range.

#include "SimTestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// Runs the simulator on the shipped parameter database and demo settings instead of a made-up
// table. One helper reads the register addresses of a drive type from the database, the other
// reads the requests of a settings section. The tests load a drive's parameters, start it where
// live values matter, and send those reads with a hand-set time. The fixture skips every test when
// the database file is absent.
const QString kDb = QStringLiteral(DD_SHIPPED_DB);
const QString kSettings = QStringLiteral(DD_SHIPPED_SETTINGS);

struct GridRow {
    int address;
    int dot;
};

std::vector<GridRow> gridRows(const QString& type) {
    std::vector<GridRow> rows;
    {
        // The extra block ends the life of db and q before removeDatabase below, since Qt warns
        // about a connection still in use and breaks queries that depend on it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "datasettest");
        db.setDatabaseName(kDb);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("SELECT Ind, dot FROM inf_Grid WHERE sType = ? ORDER BY ID");
            q.addBindValue(type);
            if (q.exec())
                while (q.next())
                    rows.push_back({q.value(0).toInt(), q.value(1).toInt()});
            db.close();
        }
    }
    QSqlDatabase::removeDatabase("datasettest");
    return rows;
}

// The cyclic requests of one request section of the settings file: (function, address, count).
std::vector<std::array<int, 3>> requestSection(const QString& section) {
    std::vector<std::array<int, 3>> out;
    QFile f(kSettings);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QTextStream in(&f);
    bool inside = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[')) {
            // The whole bracketed name has to match, so [KR31E] does not open section KR31. Any
            // other header closes the section.
            inside = line.compare('[' + section + ']', Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inside || line.isEmpty() || line.startsWith(';')) continue;
        // With the '=' gone, ten hex digits remain to be cut by position: 0370000008 gives
        // function 3, address 0x7000, count 8.
        const QString hex = QString(line).remove('=');
        if (hex.size() < 10) continue;
        bool ok = false;
        out.push_back(
            {hex.mid(0, 2).toInt(&ok, 16), hex.mid(2, 4).toInt(&ok, 16), hex.mid(6, 4).toInt(&ok, 16)});
    }
    return out;
}

class SimDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(kDb)) GTEST_SKIP() << "the data set is not built";
    }
};

TEST_F(SimDataSetTest, MonitoringRowsReadSensibleValuesWhileRunning) {
    // The type picks the model and its database rows, the section picks the settings block; the
    // two names differ for KR31E and AC60E.
    const struct {
        const char* type;
        const char* section;
    } types[] = {{"TB20", "TB20"}, {"KR31E", "KR31"}, {"AC60E", "AC60"}, {"WQ20E", "WQ20E"}};
    for (const auto& t : types) {
        SimEngine e;
        SimDrive& d = e.addDrive(1, t.type, loadSimParams(kDb, t.type));
        d.commissionForCommunication();
        d.setAcceleration(20);
        const bool kPlus = d.family() == SimFamily::K || d.family() == SimFamily::Compressor;
        ASSERT_TRUE(writeOk(e, 1, 0x2000, kPlus ? 10 : 1, 0)) << t.type;
        // At 20 Hz/s a ramp to 50 Hz takes 2.5 s, so 20 s leaves room for it and for a
        // compressor's start delay.
        const int64_t later = 20 * 1000000LL;
        EXPECT_GT(d.runHz(), -1);
        for (const GridRow& r : gridRows(t.type)) {
            const int v = reg(e, 1, static_cast<uint16_t>(r.address), later);
            EXPECT_GE(v, 0) << t.type << " register " << r.address;
        }
        for (const auto& [func, addr, count] : requestSection(t.section)) {
            ASSERT_EQ(func, 3) << t.type;
            const Bytes reply =
                ask(e, read03(1, static_cast<uint16_t>(addr), static_cast<uint16_t>(count)), later);
            // Station, function, byte count and two CRC bytes make five, plus two per register. An
            // exception reply is five bytes in all, so the size tells them apart.
            EXPECT_EQ(reply.size(), 5u + 2 * count) << t.type << " request at " << addr;
        }
        EXPECT_GT(d.runHz(), 0) << t.type;
    }
}

TEST_F(SimDataSetTest, DefaultBusOfTheDemoHasItsParameters) {
    SimEngine e;
    // The reference is used after the second addDrive, so adding a drive must not move the earlier
    // ones.
    SimDrive& tb = e.addDrive(1, "TB20", loadSimParams(kDb, "TB20"));
    e.addDrive(2, "KR31E", loadSimParams(kDb, "KR31E"));
    // The nameplate row names the motor group; self-learning sits 37 registers above its base.
    EXPECT_EQ(tb.motorBase(), 0xF100);
    EXPECT_GE(reg(e, 1, 0xF125), 0);
    // The panel's one-time reads.
    EXPECT_EQ(ask(e, read03(1, 0xF002, 12)).size(), 29u);
    EXPECT_EQ(ask(e, read03(2, 101, 5)).size(), 15u);
    // Fault history in one read of eleven registers, then eight from each record.
    EXPECT_EQ(ask(e, read03(1, 0xF90E, 11)).size(), 27u);
    // The records begin ten registers apart, so eight from 0xF91B end at 0xF922, short of the next
    // one at 0xF925.
    EXPECT_EQ(ask(e, read03(1, 0xF91B, 8)).size(), 21u);
    EXPECT_EQ(ask(e, read03(1, 0xF925, 8)).size(), 21u);
    EXPECT_EQ(ask(e, read03(2, 10, 9)).size(), 23u);
}

} // namespace
