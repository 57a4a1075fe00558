/*
 * Turns a write-property code into texts for the user. Codes from 32 up are read-only; lower ones
 * are judged by range, oddness or single bits, depending on the function.
 */
#include "RegisterValue.h"
#include <QCoreApplication>

QString accessText(uint16_t pro) {
    if (pro >= 32) return QCoreApplication::translate("RegisterValue", "readOnly");
    if (pro >= 15) return QCoreApplication::translate("RegisterValue", "writeOnly");
    if (pro % 2 == 1) return QCoreApplication::translate("RegisterValue", "stopWrite");
    return QCoreApplication::translate("RegisterValue", "write");
}

QString propertyKindText(uint16_t pro) {
    if (pro >= 32) return QCoreApplication::translate("RegisterValue", "monitor paramet");
    if (pro < 2) return {};
    // The lowest of these bits wins: 6 has bits 2 and 4 set and gives "factory corrected".
    if (pro & 2) return QCoreApplication::translate("RegisterValue", "factory corrected");
    if (pro & 4) return QCoreApplication::translate("RegisterValue", "study param");
    if (pro & 8) return QCoreApplication::translate("RegisterValue", "model dependent");
    return {};
}

QString accessMarker(uint16_t pro) {
    if (pro >= 32) return QStringLiteral("●");
    return pro % 2 == 1 ? QStringLiteral("★") : QStringLiteral("☆");
}
