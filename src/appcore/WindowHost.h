#pragma once
// The one interface every window gets from the program around it: the bus (its queues, and its
// poll scheduler when a port is there) and its device list, the message boxes and file dialogs
// (tests answer them), the main status bar, the device selected in the tree, and the program's
// shared windows. The application object implements it; a window tested on its own gets a small
// stand-in (a bus of its own without a scheduler, no shared windows).

#include <QString>
#include <cstdint>

class AppWindows;
class Bus;
class Device;
class DeviceList;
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
    // The bus the windows queue their requests on: the drives' bus.
    virtual Bus& bus() = 0;
    // The bus's poll scheduler; null without a port.
    virtual PollScheduler* scheduler() const = 0;
    virtual Dialogs& dialogs() = 0;
    virtual void status(StatusSlot slot, const QString& text) = 0;
    // The device selected in the main window's tree, or null; setting it selects its node.
    virtual Device* selectedDevice() = 0;
    virtual void setSelectedDevice(Device*) {}
    // The drives of the bus, in the list's order; null when there is no list.
    virtual DeviceList* devices() const { return nullptr; }
    // The shared windows (operation panel, record editor, batch write…) and the desktop; null
    // for a window running on its own, whose entries that would open another window stay disabled.
    virtual AppWindows* windows() { return nullptr; }

protected:
    ~WindowHost() = default;
};

// The host handed on as it is: for surroundings that add an interface of their own to the host
// they were given (the monitoring panels' context, the main window around the serial panel).
// Derive from it beside that interface; a class may still answer one call itself (status).
class ForwardedHost : public virtual WindowHost {
public:
    explicit ForwardedHost(WindowHost& host) : m_host(host) {}
    Bus& bus() override { return m_host.bus(); }
    PollScheduler* scheduler() const override { return m_host.scheduler(); }
    Dialogs& dialogs() override { return m_host.dialogs(); }
    void status(StatusSlot slot, const QString& text) override { m_host.status(slot, text); }
    Device* selectedDevice() override { return m_host.selectedDevice(); }
    void setSelectedDevice(Device* dev) override { m_host.setSelectedDevice(dev); }
    DeviceList* devices() const override { return m_host.devices(); }
    AppWindows* windows() override { return m_host.windows(); }

protected:
    ~ForwardedHost() = default;

private:
    WindowHost& m_host;
};
