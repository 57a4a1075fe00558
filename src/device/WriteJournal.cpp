#include "WriteJournal.h"

#include "Device.h"
#include "WriteWatch.h"

#include <QFile>

namespace {

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

bool appendWriteJournal(const QString& folder, const JournalLine& line) {
    QFile f(folder + QStringLiteral("changes.csv"));
    const bool fresh = !f.exists() || f.size() == 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    QByteArray out;
    if (fresh)
        out += "\xEF\xBB\xBFtime,station,device,type,function,address,old value,new value,source,answer\r\n";
    const QStringList fields = {line.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                QString::number(line.station),
                                line.deviceName,
                                line.deviceType,
                                QString::number(line.function),
                                QString::number(line.address),
                                line.oldValue,
                                line.newValue,
                                line.source,
                                line.answer};
    QStringList escaped;
    for (const QString& field : fields)
        escaped << csvField(field);
    out += escaped.join(QLatin1Char(',')).toUtf8() + "\r\n";
    const bool ok = f.write(out) == out.size();
    f.flush();
    return ok;
}

JournalLine journalLineOf(const Device& dev, const QString& typeName, uint8_t function, uint16_t address,
                          const QString& oldValue, const QString& newValue, const QString& source,
                          const WriteOutcome& outcome) {
    JournalLine line;
    line.when = QDateTime::currentDateTime();
    line.station = dev.station();
    line.deviceName = dev.name;
    line.deviceType = typeName.isEmpty() ? dev.typeCode : typeName;
    line.function = function;
    line.address = address;
    line.oldValue = oldValue;
    line.newValue = newValue;
    line.source = source;
    switch (outcome.kind) {
    case WriteOutcome::Kind::Written:
        line.answer = QStringLiteral("OK");
        break;
    case WriteOutcome::Kind::Refused:
        line.answer = QStringLiteral("exception %1").arg(outcome.exceptionCode);
        break;
    case WriteOutcome::Kind::NoAnswer:
        line.answer = QStringLiteral("time-out");
        break;
    }
    return line;
}
