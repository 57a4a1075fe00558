/*
 * Holds one ShellWorld in a function-local static, built on first use; a reset destroys the old
 * object, so a reference from shellWorld() is valid only until then.
 */
#include "ShellWorld.h"

#include <memory>

QString ShellWorld::lstPath(const QString& name) const {
    return programDir + QStringLiteral("Lst/") + name;
}

namespace {
std::unique_ptr<ShellWorld>& holder() {
    static std::unique_ptr<ShellWorld> w = std::make_unique<ShellWorld>();
    return w;
}
} // namespace

ShellWorld& shellWorld() {
    return *holder();
}

void resetShellWorld() {
    holder() = std::make_unique<ShellWorld>();
}

QString ShellWorld::caption() const {
    return title + QStringLiteral(" -V") + QStringLiteral(DD_VERSION);
}
