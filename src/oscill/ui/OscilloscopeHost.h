#pragma once
// What the oscilloscope needs from the main window: the scheduler whose working-window reply
// event it takes, the device selected in the tree, the status bar and the message boxes and
// file dialogs (tests answer them).

#include <QString>

class Device;
class Dialogs;
class PollScheduler;

class OscilloscopeHost {
public:
    virtual ~OscilloscopeHost() = default;
    virtual PollScheduler* scheduler() const = 0;
    virtual Dialogs& dialogs() = 0;
    // Panel of the main window's status bar (0-based: 6 is the seventh).
    virtual void showStatus(int panel, const QString& text) = 0;
    virtual Device* currentDevice() = 0;
    virtual void setCurrentDevice(Device* dev) = 0;
};
