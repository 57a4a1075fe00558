#pragma once
// Fields of the JSON list files (device list, desktop labels, oscilloscope channels), which
// write numbers both as numbers and as strings of digits.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A whole number given as a number or as a string; false when missing or not a whole number.
inline bool jsonIntOf(const QJsonObject& o, const char* key, qint64* out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble()) {
        *out = static_cast<qint64>(v.toDouble());
        return true;
    }
    if (v.isString()) {
        bool ok = false;
        *out = v.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    return false;
}
