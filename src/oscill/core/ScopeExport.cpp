/*
 * Builds the whole CSV text of a recording in memory, oldest sample first. Header and data rows
 * skip the same null channels, which keeps each value under its name.
 */
#include "ScopeExport.h"

#include <QDateTime>
#include <cmath>

namespace {
// Quotes only when needed, doubling inner quotes: a"b,c becomes "a""b,c".
QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"')) return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// 1234 with dot 2 gives "12.34"; with a dot outside 1 to 4 the integer is written unscaled.
QString registerText(uint16_t raw, int dot) {
    if (dot <= 0 || dot > 4) return QString::number(raw);
    return QString::number(raw / std::pow(10.0, dot), 'f', dot);
}
} // namespace

QByteArray scopeCsv(const ScopeRecording& rec,
                    const std::array<const ChannelRecord*, scope::kChannels>& channels) {
    QString out;
    out += QStringLiteral("Time(ms)");
    for (const ChannelRecord* ch : channels) {
        if (!ch) continue;
        out += u',' + csvField(ch->unit1.isEmpty() ? ch->name1 : ch->name1 + u'(' + ch->unit1 + u')');
    }
    out += QStringLiteral("\r\n");
    const int n = rec.storedCount();
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += out.toUtf8();
    for (int i = 0; i < n; ++i) {
        // Times are computed from the average period, not stored per sample: at 20.5 ms, sample 3
        // is at 61.5.
        QString line = QString::number(i * rec.periodMs(), 'f', 1);
        for (int c = 0; c < scope::kChannels; ++c) {
            const ChannelRecord* ch = channels[size_t(c)];
            if (!ch) continue;
            line += u',' + registerText(rec.storedSample(c, i), ch->dot);
        }
        line += QStringLiteral("\r\n");
        bytes += line.toUtf8();
    }
    return bytes;
}

QString stampedName(const QString& prefix, const QDateTime& when) {
    return prefix + when.toString(QStringLiteral("_yyMMdd_hhmmss"));
}
