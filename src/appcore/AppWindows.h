#pragma once
// The program's shared windows as the other windows reach them: each is created on first use and
// kept, so a window never builds another window itself. Also the desktop's items and background,
// which the labels and layout windows edit. Reached through WindowHost::windows().

#include <QImage>
#include <QString>
#include <cstdint>

class BatchWindow;
class Device;
class DesktopItems;
class OperationPanel;
class QWidget;

// The database record editor of one parameter.
class ParamRecordEditor {
public:
    enum class Result { Cancelled, Changed, Added, Deleted };
    virtual ~ParamRecordEditor() = default;
    // Edits the row of the register; for Added, *newAddress is the added row's register and
    // *functionNumber its function number.
    virtual Result edit(QWidget* parent, Device* dev, uint16_t address, uint16_t* newAddress,
                        QString* functionNumber) = 0;
};

class AppWindows {
public:
    virtual OperationPanel* operationPanel() = 0;
    virtual ParamRecordEditor* recordEditor() = 0;
    // The batch write window; the compare window writes through it.
    virtual BatchWindow* batchWindow() = 0;
    virtual void openParameterList(Device* dev) = 0;
    virtual void openReadout(Device* dev) = 0;
    virtual void openCompare(Device* dev) = 0;
    virtual void openFactoryDefaults(Device* dev) = 0;
    virtual void openSelfLearning(Device* dev) = 0;
    virtual void openReport(Device* dev) = 0;
    // The oscilloscope's chart with its legend and title while a recording is open; null otherwise.
    virtual QImage scopePicture() = 0;
    virtual DesktopItems* desktopItems() = 0;
    // The background picture's stretching, applied at once.
    virtual void setBackgroundStretch(bool stretch) = 0;

protected:
    ~AppWindows() = default;
};

// The shared windows reachable from a window's host; null without a host or without them.
template <class Host> AppWindows* appWindows(Host* host) {
    return host ? host->windows() : nullptr;
}

// The desktop's items through a window's host; null without the shared windows.
template <class Host> DesktopItems* desktopItemsOf(Host& host) {
    AppWindows* windows = host.windows();
    return windows ? windows->desktopItems() : nullptr;
}
