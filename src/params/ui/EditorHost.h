#pragma once
// What the database editors need from the main window: every window's host (the status bar for
// short notices, the message boxes that tests answer). The main window implements it.

#include "WindowHost.h"

class EditorHost : public virtual WindowHost {
protected:
    ~EditorHost() = default;
};
