/*
 * Turns one message-log entry into the texts of one grid row and supplies the matching column
 * headers. Both lists are positional: the cell at an index belongs to the header at the same
 * index, so a column has to be added, moved or removed in both, and kColumns and kShownColumn kept
 * in step.
 */
#include "FaultLogRows.h"
#include <QCoreApplication>

#include "Device.h"
#include "MessageLog.h"

namespace {

QString timeText(const QDateTime& t) {
    return t.toString(QStringLiteral("MM-dd hh:mm:ss"));
}

// The divisor is a double, so the fraction survives: raw 4567 with divisor 100.0 and 2 decimals
// gives "45.67".
QString scaled(uint16_t raw, double divisor, int decimals) {
    return QString::number(raw / divisor, 'f', decimals);
}

} // namespace

QStringList faultlog::headers() {
    return {QCoreApplication::translate("FaultLogRows", "NO"),
            QCoreApplication::translate("FaultLogRows", "deviceName"),
            QCoreApplication::translate("FaultLogRows", "fault inf"),
            QCoreApplication::translate("FaultLogRows", "State Time"),
            QCoreApplication::translate("FaultLogRows", "display"),
            QCoreApplication::translate("FaultLogRows", "Run Hz"),
            QCoreApplication::translate("FaultLogRows", "Current"),
            QCoreApplication::translate("FaultLogRows", "Valtage"),
            QCoreApplication::translate("FaultLogRows", "End Time"),
            QCoreApplication::translate("FaultLogRows", "State"),
            QCoreApplication::translate("FaultLogRows", "Time M"),
            QCoreApplication::translate("FaultLogRows", "Run Time M"),
            QCoreApplication::translate("FaultLogRows", "Type")};
}

QStringList faultlog::rowCells(const LogEntry& e, int index, const Device* dev) {
    QString info = e.text;
    // The entry's own text wins; the device is asked only when that is empty, and without a device
    // the cell stays empty.
    if (info.isEmpty() && dev) info = dev->faultText(e.faultCode, false);
    const auto& w = e.values;
    // Positions count from 0 but the NO column counts from 1. Words 3 and 4 of the values have no
    // column.
    return {QString::number(index + 1),
            QStringLiteral("fault code=") + QString::number(e.faultCode),
            info,
            timeText(e.firstTime),
            e.inBanner ? QStringLiteral("True") : QStringLiteral("False"),
            scaled(w[0], 100.0, 2),
            scaled(w[1], 10.0, 1),
            scaled(w[2], 10.0, 1),
            timeText(e.lastTime),
            QString::number(w[5]),
            QString::number(w[6]),
            scaled(w[7], 10.0, 1),
            QString::number(e.showCount)};
}
