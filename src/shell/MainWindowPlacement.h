#pragma once
// The main window at start: maximised on the screen it was last on, or its stored size fitted to
// the screen at its stored place (on a screen the user can see), or centred when it has none.

class QMainWindow;
struct MainWindowSettings;

void placeMainWindow(QMainWindow& window, const MainWindowSettings& stored, bool maximised);
