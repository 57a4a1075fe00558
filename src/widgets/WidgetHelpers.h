#pragma once
// Small helpers the shell's windows share.

#include <QColor>
#include <QLatin1String>

namespace shellui {

// A colour stored the way the settings and label files keep it: 0x00BBGGRR.
inline QColor fromWindowsColour(int c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline int toWindowsColour(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// w with its object name set (the name tests and stored layouts find it by).
template <typename T> T* named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace shellui
