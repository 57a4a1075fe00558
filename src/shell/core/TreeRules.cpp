/*
 * Builds the texts of the device tree and reads them back: a node's text is the link to its
 * station or action. A change to how deviceNodeText() or functionNodes() writes must therefore be
 * matched in stationFromNodeText() or nodeActionFor().
 */
#include "TreeRules.h"
#include <QCoreApplication>

#include "Device.h"
#include "Frames.h"

QString deviceNodeText(const QString& name, int station) {
    return name + QStringLiteral("_") + QString::number(station);
}

QStringList functionNodes(const FunctionSwitches& sw) {
    QStringList out;
    out << QCoreApplication::translate("TreeRules", "Real-time Monitoring");
    out << QCoreApplication::translate("TreeRules", "Parameter List");
    if (sw.inParam) out << QCoreApplication::translate("TreeRules", "upload Parameters");
    if (sw.keyBoard) out << QCoreApplication::translate("TreeRules", "Operate Keyboard");
    if (sw.oscill) out << QCoreApplication::translate("TreeRules", "Oscilloscope");
    if (sw.fault) out << QCoreApplication::translate("TreeRules", "Fault Log");
    return out;
}

DriveLook driveLook(uint16_t fault, uint16_t state, uint16_t runningValue) {
    // The order decides: a fault wins over running, and a running value wins over the off-line
    // state. Code 1024 does not count as a fault.
    if (fault != 0 && fault != 1024) return DriveLook::Fault;
    if (runningValue > 0) return DriveLook::Running;
    if (state == kStateOffline) return DriveLook::Unknown;
    return DriveLook::Stopped;
}

int stationFromNodeText(const QString& text) {
    const int pos = lastUnderscorePos(text); // 1-based position of the "_", 0 when none
    // The 1-based position of "_" is also the 0-based index of the character after it: "Pump_2_17"
    // gives 7, and from there "17".
    const QString digits = text.mid(pos, 3);
    bool ok = false;
    const int station = digits.toInt(&ok, 10);
    // toInt() accepts a sign, so "+5" has to be refused separately.
    if (!ok || station < 0 || station > 255 || digits.startsWith(u'+') || digits.startsWith(u'-')) return -1;
    return station;
}

// Captions of both languages are compared, whichever is active; an unknown text gives None.
NodeAction nodeActionFor(const QString& t) {
    if (t == QStringLiteral("实时监控") || t == QStringLiteral("Real-time Monitoring"))
        return NodeAction::Monitor;
    if (t == QStringLiteral("参数列表") || t == QStringLiteral("Parameter List"))
        return NodeAction::ParamList;
    if (t == QStringLiteral("导入参数") || t == QStringLiteral("upload Parameters"))
        return NodeAction::ImportParams;
    if (t == QStringLiteral("操作键盘") || t == QStringLiteral("Operate Keyboard"))
        return NodeAction::Keyboard;
    if (t == QStringLiteral("示波器") || t == QStringLiteral("Oscilloscope")) return NodeAction::Oscilloscope;
    if (t == QStringLiteral("故障记录") || t == QStringLiteral("Fault Log")) return NodeAction::FaultLog;
    return NodeAction::None;
}
