#pragma once
// What every window needs from the program around it: the scheduler whose working-window
// events it takes, the message boxes and file dialogs (tests answer them), the main status bar
// and the device selected in the tree. Each kind of window adds what only it needs in its own
// interface, derived from this one; the main window implements them all.

#include <QString>
#include <cstdint>

class Device;
class Dialogs;
class PollScheduler;

// The cells of the main status bar, by what they show.
enum class StatusSlot : uint8_t {
    SentCaption,
    SentCount,
    ReceivedCaption,
    ReceivedCount,
    TimeoutCaption,
    TimeoutCount,
    Notice,   // short notices: a grid row, a deleted device, a drive answering late
    Activity, // what runs now: a window's timer, a tree node opened, a database change
};

class WindowHost {
public:
    // The bus; null without a port.
    virtual PollScheduler* scheduler() const = 0;
    virtual Dialogs& dialogs() = 0;
    virtual void status(StatusSlot slot, const QString& text) = 0;
    // The device selected in the main window's tree, or null.
    virtual Device* selectedDevice() = 0;

protected:
    ~WindowHost() = default;
};
