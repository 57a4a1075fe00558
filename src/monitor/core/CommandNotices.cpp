/*
 * Turns a refused command or an out-of-range frequency into a translated sentence for the user.
 * Both functions only build text; showing it is left to the caller.
 */
#include "CommandNotices.h"
#include <QCoreApplication>

#include "FrequencyRules.h"

QString commandNotSentText(QueueRefusal why) {
    QString reason;
    // There is no default branch, so a compiler can warn when a new refusal has no text here.
    switch (why) {
    case QueueRefusal::QueueFull:
        reason =
            QCoreApplication::translate("CommandNotices", "the command queue is full (10 requests waiting)");
        break;
    case QueueRefusal::Duplicate:
        reason = QCoreApplication::translate("CommandNotices",
                                             "an earlier command to this drive is still waiting to be sent");
        break;
    case QueueRefusal::PollingPaused:
        reason = QCoreApplication::translate(
            "CommandNotices", "polling is paused (serial monitor); close the serial monitor to resume");
        break;
    case QueueRefusal::PortClosed:
        reason = QCoreApplication::translate("CommandNotices", "the port is closed");
        break;
    case QueueRefusal::BadStation:
        reason = QCoreApplication::translate("CommandNotices",
                                             "the station number is not one a drive can have (1-247)");
        break;
    // Neither value has a cause the user could act on, so they share a general text.
    case QueueRefusal::BadRequest:
    case QueueRefusal::None:
        reason = QCoreApplication::translate("CommandNotices", "the link did not take it");
        break;
    }
    return QCoreApplication::translate("CommandNotices", "Command not sent: ") + reason;
}

std::optional<QString> frequencyRangeMessage(double valueHz, uint16_t max) {
    const double maxHz = hundredthUnits(max) ? max / 100.0 : max / 10.0;
    // Half a unit of tolerance: with max 5000 the limit is 50 Hz, so 50.004 passes and 50.005 is
    // refused. With max 600 it is 60 Hz plus 0.05.
    const double unit = hundredthUnits(max) ? 0.005 : 0.05; // what rounds to the maximum word
    // Negative entries get no tolerance.
    if (valueHz >= 0 && valueHz < maxHz + unit) return std::nullopt;
    // Both numbers are formatted by max, so they appear in the same resolution.
    const QString limit = formatHz(maxHz, max);
    const QString entry = formatHz(valueHz, max);
    return QCoreApplication::translate("CommandNotices",
                                       "Frequency %1 Hz is out of range: it must lie between 0 and %2 Hz "
                                       "(the maximum frequency). Nothing was sent.")
        .arg(entry, limit);
}
