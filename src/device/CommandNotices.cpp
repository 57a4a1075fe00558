/*
 * Turns the reason a command was refused into one translated sentence: a fixed lead-in followed by
 * the text the switch picks. The switch has no default, so a reason without its own case would
 * leave the lead-in with nothing after it.
 */
#include "CommandNotices.h"

#include <QCoreApplication>

QString commandNotSentText(QueueRefusal why) {
    QString reason;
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
    // None shares the general text with BadRequest, so a caller that passes it still gets a
    // complete sentence.
    case QueueRefusal::BadRequest:
    case QueueRefusal::None:
        reason = QCoreApplication::translate("CommandNotices", "the link did not take it");
        break;
    }
    return QCoreApplication::translate("CommandNotices", "Command not sent: ") + reason;
}
