#pragma once
// SIGTERM and SIGINT end the program the orderly way: the handler only writes a byte to a
// socket pair; the event loop reads it and closes the main window, whose close event saves
// settings and devices.

class QWidget;

// Installs the handlers for this window (once per process; a later call rebinds the window).
bool installShutdownSignals(QWidget* mainWindow);
