#pragma once
// What the serial monitor panel asks of its surroundings beyond every window's host,
// implemented by the main window.

#include "WindowHost.h"

#include <QString>
#include <QStringList>

class SerialPanelContext : public virtual WindowHost {
public:
    virtual ~SerialPanelContext() = default;
    // Lines for the memo when the "接收:" caption is double-clicked: the parameter row of an
    // address typed in the send box, the sizes of the tree and of the device list.
    virtual QString diagnostics(const QString& sendText) = 0;
    virtual QStringList portNames() = 0; // the machine's serial ports
    // The name to open and store for a port the user chose: its stable name when it has one.
    virtual QString stablePortName(const QString& name) { return name; }
};
