#pragma once
// What the parameter windows need beyond every window's host: each other (the operation
// panel, the record editor, the readout). The main window implements it; nothing else of the
// main window is reached.

#include "WindowHost.h"

#include <QString>
#include <cstdint>

class QWidget;
class Device;
class OperationPanel;

// The database record editor of one parameter (not built yet: without one the windows keep
// their "edit database" entries disabled).
class ParamRecordEditor {
public:
    enum class Result { Cancelled, Changed, Added, Deleted };
    virtual ~ParamRecordEditor() = default;
    // Edits the row of the register; for Added, *newAddress is the added row's register and
    // *functionNumber its function number.
    virtual Result edit(QWidget* parent, Device* dev, uint16_t address, uint16_t* newAddress,
                        QString* functionNumber) = 0;
};

class ParamWindowHost : public virtual WindowHost {
public:
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // The operation panel, created on first use and kept.
    virtual OperationPanel* operationPanel() = 0;
    virtual ParamRecordEditor* recordEditor() { return nullptr; }
    // The parameter list window closed.
    virtual void parameterListClosed() {}
    // The parameter readout window for a device (button "导出参数"); without one the button
    // stays disabled.
    virtual bool canOpenReadout() const { return false; }
    virtual void openReadout(Device*) {}
    // The compare window for a device (button "比较参数"); without one the button stays disabled.
    virtual bool canOpenCompare() const { return false; }
    virtual void openCompare(Device*) {}

protected:
    ~ParamWindowHost() = default;
};
