#pragma once
// What the labels, layout, device management and diagnostic windows need from the main window.

class Dialogs;
class DeviceList;
class PollScheduler;
class DesktopItems;
class QString;

class ShellWindowHost {
public:
    virtual Dialogs& dialogs() = 0;
    virtual DeviceList* devices() const = 0;
    // The bus, for the bus scan; null without a port.
    virtual PollScheduler* scheduler() const = 0;
    virtual DesktopItems* desktopItems() const = 0;
    virtual void setStatusText(int index, const QString& text) = 0;
    // The background picture's stretching, applied at once.
    virtual void setBackgroundStretch(bool stretch) = 0;

protected:
    ~ShellWindowHost() = default;
};
