#pragma once
// What the database editors need from the main window: its status bar for short notices and the
// message boxes (tests answer them). The main window implements it.

#include <QString>

class Dialogs;

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // Panel of the main window's status bar (0-based: 6 is the seventh).
    virtual void showStatus(int panel, const QString& text) = 0;
    virtual Dialogs& dialogs() = 0;
};
