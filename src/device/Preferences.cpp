/*
 * Holds the one preferences object, handed out by reference.
 */
#include "Preferences.h"

namespace {
Preferences g_preferences;
}

Preferences& preferences() {
    return g_preferences;
}

void resetPreferences() {
    g_preferences = Preferences{};
}
