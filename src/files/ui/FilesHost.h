#pragma once
// What the readout and batch write windows need beyond every window's host: the record editor
// and the debug panel's memo. The main window implements it.

#include "WindowHost.h"

class ParamRecordEditor;

class FilesHost : public virtual WindowHost {
public:
    virtual ParamRecordEditor* recordEditor() { return nullptr; }
    // A line for the debug panel's message memo when it is shown.
    virtual void debugLine(const QString&) {}

protected:
    ~FilesHost() = default;
};
