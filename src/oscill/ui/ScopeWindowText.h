#pragma once
// What the oscilloscope window's source files share: the bilingual text helper and the status
// panel the window writes to.

#include <QString>

namespace scopeui {
inline QString tr2(bool en, const char* english, const QString& chinese) {
    return en ? QString::fromUtf8(english) : chinese;
}
} // namespace scopeui
