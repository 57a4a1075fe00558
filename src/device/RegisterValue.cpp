#include "RegisterValue.h"

QString accessText(uint16_t pro, bool english) {
    if (pro >= 32) return english ? QStringLiteral("readOnly") : QStringLiteral("只读");
    if (pro >= 15) return english ? QStringLiteral("writeOnly") : QStringLiteral("只写");
    if (pro % 2 == 1) return english ? QStringLiteral("stopWrite") : QStringLiteral("停止写");
    return english ? QStringLiteral("write") : QStringLiteral("可读写");
}

QString propertyKindText(uint16_t pro, bool english) {
    if (pro >= 32) return english ? QStringLiteral("monitor paramet") : QStringLiteral("监视参数");
    if (pro < 2) return {};
    if (pro & 2) return english ? QStringLiteral("factory corrected") : QStringLiteral("出厂校正");
    if (pro & 4) return english ? QStringLiteral("study param") : QStringLiteral("学习参数");
    if (pro & 8) return english ? QStringLiteral("model dependent") : QStringLiteral("机型确定");
    return {};
}

QString accessMarker(uint16_t pro) {
    if (pro >= 32) return QStringLiteral("●");
    return pro % 2 == 1 ? QStringLiteral("★") : QStringLiteral("☆");
}
