#include "CommandNotices.h"

#include "FrequencyRules.h"

QString commandNotSentText(QueueRefusal why, bool english) {
    QString reason;
    switch (why) {
    case QueueRefusal::QueueFull:
        reason = english ? QStringLiteral("the command queue is full (10 requests waiting)")
                         : QStringLiteral("命令队列已满（10 条命令等待中）");
        break;
    case QueueRefusal::Duplicate:
        reason = english ? QStringLiteral("an earlier command to this drive is still waiting to be sent")
                         : QStringLiteral("之前发给此设备的命令仍在等待发送");
        break;
    case QueueRefusal::PollingPaused:
        reason =
            english ? QStringLiteral("polling is paused (serial monitor); close the serial monitor to resume")
                    : QStringLiteral("通讯已暂停（监视串口）；关闭监视串口即可恢复");
        break;
    case QueueRefusal::PortClosed:
        reason = english ? QStringLiteral("the port is closed") : QStringLiteral("串口已关闭");
        break;
    case QueueRefusal::BadStation:
        reason = english ? QStringLiteral("the station number is not one a drive can have (1-247)")
                         : QStringLiteral("站号无效（应为 1-247）");
        break;
    case QueueRefusal::BadRequest:
    case QueueRefusal::None:
        reason = english ? QStringLiteral("the link did not take it") : QStringLiteral("通讯未接受该命令");
        break;
    }
    return english ? QStringLiteral("Command not sent: ") + reason : QStringLiteral("命令未发送：") + reason;
}

std::optional<QString> frequencyRangeMessage(double valueHz, uint16_t max, bool english) {
    const double maxHz = hundredthUnits(max) ? max / 100.0 : max / 10.0;
    const double unit = hundredthUnits(max) ? 0.005 : 0.05; // what rounds to the maximum word
    if (valueHz >= 0 && valueHz < maxHz + unit) return std::nullopt;
    const QString limit = formatHz(maxHz, max);
    const QString entry = formatHz(valueHz, max);
    if (english)
        return QStringLiteral("Frequency %1 Hz is out of range: it must lie between 0 and %2 Hz "
                              "(the maximum frequency). Nothing was sent.")
            .arg(entry, limit);
    return QStringLiteral("频率 %1 Hz 超出范围：必须在 0 到 %2 Hz（最大频率）之间。未发送。")
        .arg(entry, limit);
}
