#pragma once
// The user's interface preferences that the whole program reads: the language and the first
// character of function numbers. This is their one home: the settings file is read into it at
// start and written from it at shutdown, and every window and the device model read it when
// they need it, so a change at run time reaches them all. The device model may change the
// function prefix itself (a typed "F…" or "P…" key), which is then stored with the layout.

#include <QString>

struct Preferences {
    QString functionPrefix = QStringLiteral("P"); // first character of function numbers ("P" or "F")
    bool english = false;                         // English texts instead of Chinese
};

// The current values. Tests call resetPreferences() to start from the defaults.
Preferences& preferences();
void resetPreferences();
