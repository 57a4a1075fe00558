#include "FaultLogRows.h"

#include "Device.h"
#include "MessageLog.h"

namespace {

QString timeText(const QDateTime& t) {
    return t.toString(QStringLiteral("MM-dd hh:mm:ss"));
}

QString scaled(uint16_t raw, double divisor, int decimals) {
    return QString::number(raw / divisor, 'f', decimals);
}

} // namespace

QStringList faultlog::headers(bool english) {
    if (english)
        return {QStringLiteral("NO"),         QStringLiteral("deviceName"), QStringLiteral("fault inf"),
                QStringLiteral("State Time"), QStringLiteral("display"),    QStringLiteral("Run Hz"),
                QStringLiteral("Current"),    QStringLiteral("Valtage"),    QStringLiteral("End Time"),
                QStringLiteral("State"),      QStringLiteral("Time M"),     QStringLiteral("Run Time M"),
                QStringLiteral("Type")};
    return {QStringLiteral("序号"),     QStringLiteral("设备名称"),  QStringLiteral("故障信息"),
            QStringLiteral("开始时间"), QStringLiteral("显示"),      QStringLiteral("运行频率Hz"),
            QStringLiteral("电流"),     QStringLiteral("母线电压"),  QStringLiteral("更新时间"),
            QStringLiteral("运行状态"), QStringLiteral("上电时间M"), QStringLiteral("运行时间M"),
            QStringLiteral("类型")};
}

QStringList faultlog::rowCells(const LogEntry& e, int index, const Device* dev) {
    QString info = e.text;
    if (info.isEmpty() && dev) info = dev->faultText(e.faultCode, false);
    const auto& w = e.values;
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
