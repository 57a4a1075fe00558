#pragma once
// What the serial monitor panel asks of its surroundings, implemented by the main window.

#include <QString>
#include <QStringList>

class Dialogs;

class SerialPanelContext {
public:
    virtual ~SerialPanelContext() = default;
    // Lines for the memo when the "接收:" caption is double-clicked: the parameter row of an
    // address typed in the send box, the sizes of the tree and of the device list.
    virtual QString diagnostics(const QString& sendText) = 0;
    virtual QStringList portNames() = 0; // the machine's serial ports
    virtual Dialogs& dialogs() = 0;
};
