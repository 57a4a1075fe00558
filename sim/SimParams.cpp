/*
 * Builds the map from register address to parameter definition, either from table TB20 of an
 * SQLite file or from a fixed set chosen by the type's family. loadSimParams() opens a connection
 * of its own and readParamRows() turns each row into a definition, adding the second register of
 * 32-bit parameters. Database limits are text in display form and pass through simRawLimit(),
 * while the built-in set states them as raw register values. Neither source calls the other, and
 * an empty map is how loading reports that it found nothing.
 */
#include "SimParams.h"

#include "SimDriveRegs.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <cmath>

namespace {

// The type is searched for in the list, not the reverse, so a partial code such as KR31 matches
// too. An empty type would be found in any list and is therefore excluded.
bool occursIn(const QString& type, const char* list) {
    return !type.isEmpty() && QString::fromLatin1(list).contains(type);
}

// Limits are converted for these codes alone. Codes 55 to 59 also span two registers but get no
// limits.
bool hasNumericForm(uint8_t dot) {
    return dot <= 4 || (dot >= 20 && dot <= 54) || (dot >= 90 && dot <= 94);
}

// Value and limits are raw: 5000 with dot 2 stands for 50.00. A later call for the same address
// replaces the earlier entry.
void add(SimParamMap& m, uint16_t addr, uint16_t value, const char* name, uint8_t dot = 0,
         std::optional<int64_t> min = std::nullopt, std::optional<int64_t> max = std::nullopt,
         uint16_t property = 0) {
    SimParamDef d;
    d.address = addr;
    d.value = value;
    d.dot = dot;
    d.property = property;
    d.name = QString::fromUtf8(name);
    d.min = min;
    d.max = max;
    m[addr] = d;
}

// One row of the parameter table; the full default, whose high word a 32-bit parameter needs too.
SimParamDef paramFromRow(const QSqlQuery& q, qint64& fullDefault) {
    SimParamDef d;
    d.address = static_cast<uint16_t>(q.value(0).toLongLong());
    fullDefault = q.value(1).toLongLong();
    // Clamped before the cast, so a code of 300 becomes 255, which has no numeric form, and does
    // not wrap to 44.
    d.dot = static_cast<uint8_t>(std::clamp<qint64>(q.value(2).toLongLong(), 0, 255));
    d.property = static_cast<uint16_t>(q.value(3).toLongLong());
    d.min = simRawLimit(q.value(4).toString(), d.dot);
    d.max = simRawLimit(q.value(5).toString(), d.dot);
    d.name = q.value(6).toString().trimmed();
    // Keeps the low 16 bits. A default of 70000 is stored as 4464 here and as 1 in the register
    // after it.
    d.value = static_cast<uint16_t>(fullDefault & 0xFFFF);
    // No value could lie within reversed limits, so both are dropped and the parameter has no
    // range.
    if (d.min && d.max && *d.min > *d.max) d.min = d.max = std::nullopt;
    return d;
}

// The second register of a 32-bit parameter, unless the table has a row of its own for it.
void addHighWord(SimParamMap& out, const SimParamDef& low, qint64 fullDefault) {
    // Address 0xFFFF has no register after it. The check covers entries already read; ORDER BY ID
    // makes a row for the next address arrive later, where it overwrites the one made here.
    if (!low.is32() || low.address >= 0xFFFF || out.count(low.address + 1)) return;
    SimParamDef hi;
    hi.address = static_cast<uint16_t>(low.address + 1);
    hi.value = static_cast<uint16_t>((fullDefault >> 16) & 0xFFFF);
    hi.property = low.property;
    hi.highWord = true;
    out[hi.address] = hi;
}

// A failed query sets errorText, while a type without rows gives an empty map and leaves errorText
// untouched.
SimParamMap readParamRows(const QSqlDatabase& db, const QString& type, QString* errorText) {
    SimParamMap out;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT ID, Default1, DotPosition, WriteProperty, MinValue, MaxValue, Name "
                             "FROM TB20 WHERE DevType = :t ORDER BY ID"));
    q.bindValue(QStringLiteral(":t"), type);
    if (!q.exec()) {
        if (errorText) *errorText = q.lastError().text();
        return out;
    }
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // Must come before paramFromRow(), whose cast to 16 bits would turn an ID of 65536 into
        // address 0.
        if (id < 0 || id > 0xFFFF) continue;
        qint64 fullDefault = 0;
        const SimParamDef d = paramFromRow(q, fullDefault);
        out[d.address] = d;
        addHighWord(out, d, fullDefault);
    }
    return out;
}

} // namespace

// The lists are tried in order and the first match wins, so a short code found in several of them,
// such as E, counts as K.
SimFamily simFamilyOf(const QString& type) {
    if (occursIn(type, "KR31E MV3E KR31PE MV5E")) return SimFamily::K;
    if (occursIn(type, "AC60E")) return SimFamily::Compressor;
    if (occursIn(type, "WQ20E")) return SimFamily::WQ;
    return SimFamily::Default;
}

const char* simFamilyName(SimFamily f) {
    switch (f) {
    case SimFamily::K:
        return "K";
    case SimFamily::Compressor:
        return "AC";
    case SimFamily::WQ:
        return "WQ";
    case SimFamily::Default:
        break;
    }
    return "default";
}

std::optional<int64_t> simRawLimit(const QString& text, uint8_t dot) {
    if (!hasNumericForm(dot)) return std::nullopt;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    // Rounding is needed because the product can fall just short: 0.29 * 100 is slightly below 29
    // in binary and would be cut to 28.
    return std::llround(v * std::pow(10.0, simreg::decimalsOf(dot)));
}

SimParamMap loadSimParams(const QString& dbPath, const QString& type, QString* errorText) {
    if (!QFileInfo::exists(dbPath)) {
        if (errorText) *errorText = QStringLiteral("no database at %1").arg(dbPath);
        return {};
    }
    SimParamMap out;
    // A fresh name per call keeps this connection from replacing another one that is still open.
    const QString conn = QStringLiteral("ddsim-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            if (errorText) *errorText = db.lastError().text();
        } else {
            out = readParamRows(db, type, errorText);
            db.close();
        }
    }
    // Has to stay outside the block above: Qt expects no QSqlDatabase object or query to use a
    // connection when it is removed.
    QSqlDatabase::removeDatabase(conn);
    return out;
}

SimParamMap builtinSimParams(const QString& type) {
    SimParamMap m;
    switch (simFamilyOf(type)) {
    case SimFamily::K:
        // The last argument is the property code. The odd values 1 and 9 make stopWrite() true,
        // while 16 on register 117 makes neither stopWrite() nor readOnly() true.
        add(m, 100, 5000, "数字频率设定", 2, 0, 5000);
        add(m, 101, 0, "频率源选择", 20, 0, 5, 1);
        add(m, 102, 0, "运行命令通道", 20, 0, 2, 1);
        add(m, 103, 5000, "最大频率", 2, 1000, 40000, 1);
        add(m, 104, 5000, "上限频率", 2, 0, 40000);
        add(m, 105, 0, "下限频率", 2, 0, 40000);
        add(m, 106, 100, "加速时间", 1, 1, 36000, 9);
        add(m, 107, 100, "减速时间", 1, 1, 36000, 9);
        add(m, 108, 0, "运行方向", 20, 0, 1);
        add(m, 109, 40, "载波频率", 1, 10, 150, 9);
        add(m, 110, 0, "停机方式", 20, 0, 1);
        // Fills the hole between 110 and 115, so addresses 100 to 117 are all defined.
        for (uint16_t a = 111; a < 115; ++a)
            add(m, a, 0, "保留", 0);
        add(m, 115, 55, "电机额定功率", 1, 4, 4000, 9);
        add(m, 116, 116, "电机额定电流", 1, 1, 9999, 9);
        add(m, 117, 0, "参数初始化", 20, 0, 9, 16);
        add(m, 200, 300, "压力设定值", 3, 0, 10000);
        break;
    case SimFamily::Compressor:
        add(m, 100, 65, "加载压力", 2, 10, 160);
        add(m, 101, 80, "卸载压力", 2, 10, 160);
        add(m, 102, 70, "目标压力", 2, 10, 160);
        add(m, 103, 100, "超压停机压力", 2, 10, 180);
        add(m, 104, 85, "风机启动温度", 0, 0, 120);
        add(m, 105, 75, "风机停止温度", 0, 0, 120);
        add(m, 117, 0, "参数初始化", 20, 0, 9, 16);
        add(m, 200, 6, "星角转换时间", 0, 1, 60);
        add(m, 201, 2, "加载延时", 0, 0, 60);
        add(m, 203, 10, "停机延时", 0, 0, 600);
        add(m, 207, 10000, "主机最高频率", 2, 1000, 40000, 1);
        add(m, 208, 3000, "主机最低频率", 2, 0, 40000, 1);
        // The panel's one-time read of twelve registers from 0xF002 is answered too.
        for (uint16_t a = 0xF000; a < 0xF010; ++a)
            add(m, a, 0, "保留", 0);
        // Replaces the zero entry made by the loop above, as does the line for 0xF00C, so both
        // have to come after it.
        add(m, 0xF002, 2, "命令源选择", 0, 0, 2);
        add(m, 0xF00C, 10000, "最大频率", 2, 100, 60000);
        break;
    case SimFamily::WQ:
    case SimFamily::Default: {
        const bool gx = type.contains(QLatin1Char('G'));
        add(m, 0xF000, 1, "GP类型显示", 0, 1, 2);
        add(m, 0xF001, 0, "第一电机控制方式", 0, 0, 2);
        add(m, 0xF002, 0, "命令源选择", 0, 0, 2);
        add(m, 0xF003, 0, "主频率源X选择", 0, 0, 9);
        add(m, 0xF004, 0, "辅助频率源Y选择", 0, 0, 9);
        add(m, 0xF005, 0, "叠加时辅助频率源Y范围选择", 0, 0, 1);
        add(m, 0xF006, 100, "叠加时辅助频率源Y范围", 0, 0, 150);
        add(m, 0xF007, 0, "频率源叠加选择", 0, 0, 99);
        add(m, 0xF008, 5000, "预置频率", 2, 0, 5000);
        add(m, 0xF009, 0, "运行方向", 0, 0, 1);
        add(m, 0xF00A, 0, "上限频率源", 0, 0, 5);
        add(m, 0xF00B, 0, "上限频率偏置", 2, 0, 60000);
        add(m, 0xF00C, 5000, "最大频率", 2, 100, 60000);
        add(m, 0xF00D, 0, "下限频率", 2, 0, 60000);
        add(m, 0xF00E, 0, "频率指令小数点", 0, 0, 2);
        add(m, 0xF00F, 40, "载波频率", 1, 5, 160);
        add(m, 0xF011, 200, "加速时间1", 1, 0, 65000);
        add(m, 0xF012, 200, "减速时间1", 1, 0, 65000);
        // The motor data sits in one of two blocks with the same layout: a type with a capital G
        // anywhere in its code uses 0xF100, others 0xF200. Offset 37 is then 0xF125 or 0xF225.
        const uint16_t base = gx ? 0xF100 : 0xF200;
        add(m, base + 0, 0, "电机类型选择", 0, 0, 2);
        add(m, base + 1, 75, "额定功率", 1, 1, 65535, 8);
        add(m, base + 2, 380, "额定电压", 0, 1, 2000, 8);
        add(m, base + 3, 150, "额定电流", 1, 1, 65535, 8);
        add(m, base + 4, 5000, "额定频率", 2, 1, 50000, 8);
        add(m, base + 5, 1460, "额定转速", 0, 1, 65535, 8);
        add(m, base + 6, 1200, "定子电阻", 3, 1, 65535, 4);
        add(m, base + 7, 1100, "转子电阻", 3, 1, 65535, 4);
        add(m, base + 8, 520, "漏感抗", 2, 1, 65535, 4);
        add(m, base + 9, 1500, "互感抗", 1, 1, 65535, 4);
        add(m, base + 10, 60, "空载电流", 1, 1, 65535, 4);
        add(m, base + 37, 0, "调谐选择", 0, 0, 2);
        add(m, 0x1F00, 0, "用户密码", 0, 0, 65535);
        add(m, 0x1F01, 0, "参数初始化", 0, 0, 2);
        break;
    }
    }
    return m;
}
