/*
 * Sorts type codes into families by substring search and derives from the family the name under
 * which its fault texts are stored.
 */
#include "DeviceFamilies.h"

bool isInFamily(const QString& type, const char* list) {
    if (type.isEmpty() || list == nullptr) return false;
    return QString::fromLatin1(list).contains(type);
}

FaultFamily faultFamily(const QString& type) {
    if (isInFamily(type, family::kK)) return FaultFamily::WaterSupply;
    if (isInFamily(type, family::kAC)) return FaultFamily::Compressor;
    return FaultFamily::General;
}

QString faultFamilyName(const QString& type, bool english) {
    const char* plain = "TB20";
    // MV5E occurs in the first list tested, so it yields KR31, or KR31E for English.
    switch (faultFamily(type)) {
    case FaultFamily::WaterSupply:
        plain = "KR31";
        break;
    case FaultFamily::Compressor:
        plain = "AC60";
        break;
    case FaultFamily::General:
        break;
    }
    const QString name = QString::fromLatin1(plain);
    return english ? name + u'E' : name;
}
