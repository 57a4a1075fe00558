#pragma once
// What the readout and batch write windows need from the main window: the scheduler whose
// working-window events they take, the status bar, the boxes and file dialogs (tests answer
// them), the record editor and the device selected in the tree. The main window implements it.

#include <QString>

class Device;
class Dialogs;
class ParamRecordEditor;
class PollScheduler;

class FilesHost {
public:
    virtual ~FilesHost() = default;
    virtual PollScheduler* scheduler() const = 0;
    // Panel of the main window's status bar (0-based).
    virtual void showStatus(int panel, const QString& text) = 0;
    virtual Dialogs& dialogs() = 0;
    virtual ParamRecordEditor* recordEditor() { return nullptr; }
    // The device selected in the main window's tree, or null.
    virtual Device* workingDevice() = 0;
    // A line for the debug panel's message memo when it is shown.
    virtual void debugLine(const QString&) {}
};
