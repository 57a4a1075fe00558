#pragma once
// What the readout, batch write and compare windows need beyond every window's host: the record
// editor, the debug panel's memo, the drives of the device list and the batch write window. The
// main window implements it.

#include "WindowHost.h"

#include <vector>

class BatchWindow;
class Device;
class ParamRecordEditor;

class FilesHost : public virtual WindowHost {
public:
    virtual ParamRecordEditor* recordEditor() { return nullptr; }
    // A line for the debug panel's message memo when it is shown.
    virtual void debugLine(const QString&) {}
    // The drives of the device list, in its order.
    virtual std::vector<Device*> listedDevices() { return {}; }
    // The batch write window (created on first use and kept); without one nothing is written.
    virtual BatchWindow* batchWindow() { return nullptr; }

protected:
    ~FilesHost() = default;
};
