#pragma once
// GoogleTest shows QString values in failure messages as text, not as bytes.

#include <QString>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
