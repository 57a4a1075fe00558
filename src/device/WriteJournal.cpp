/*
 * Keeps an append-only CSV record of parameter writes. writeJournalReady belongs before a series
 * of writes: it creates the folder and the file and tests that lines can be stored. journalLineOf
 * then turns the outcome of a write into a line, and appendWriteJournal adds it. Both file
 * functions write the header into an empty file, and both join folder and file name as they stand,
 * so folder has to end with a separator.
 */
#include "WriteJournal.h"

#include "Device.h"
#include "WriteWatch.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <cstring>

namespace {

constexpr const char* kJournalHeader =
    "\xEF\xBB\xBFtime,station,device,type,function,address,old value,new value,source,answer\r\n";
constexpr qint64 kJournalReserveBytes = 16LL * 1024; // each line is checked as well

// Quotes only where needed and doubles inner quotes: 5" pump becomes "5"" pump".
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
    // Asked before open, which creates a missing file.
    const bool fresh = !f.exists() || f.size() == 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    QByteArray out;
    if (fresh) out += kJournalHeader;
    // The order has to match the ten columns of kJournalHeader.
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
    // The line is in the file only once the flush took it (a full disk fails here, not at write).
    return f.write(out) == out.size() && f.flush();
}

bool writeJournalReady(const QString& folder, QString* why) {
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("changes.csv"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (why) *why = f.errorString();
        return false;
    }
    if (f.size() == 0 && (f.write(kJournalHeader) != qint64(std::strlen(kJournalHeader)) || !f.flush())) {
        // The reason is read before close and resize can replace it. Cutting the file to 0 removes
        // a partial header, so the next call finds an empty file and writes a whole one.
        if (why) *why = f.errorString();
        f.close();
        f.resize(0);
        return false;
    }
    // Room for the lines of a run: a disk that is full (or nearly) would take the writes to the
    // drive but not their lines.
    const QStorageInfo disk(folder);
    // An unknown amount of free space, given as a negative number, does not block the writes;
    // fewer than 16384 bytes do.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kJournalReserveBytes) {
        if (why) *why = QStringLiteral("the disk is full (%1 bytes free)").arg(disk.bytesAvailable());
        return false;
    }
    return true;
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
    // The exception code is read only for a refused write; code 2 gives "exception 2".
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
