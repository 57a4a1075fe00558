#include "DeviceFamilies.h"

bool isInFamily(const QString& type, const char* list) {
    if (type.isEmpty() || list == nullptr) return false;
    return QString::fromLatin1(list).contains(type);
}
