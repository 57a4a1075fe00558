#pragma once
// The link settings as one value: what the serial monitor panel gives the main window and what
// the settings file stores (group "Device"). The parity and stop-bit texts of the panel's boxes
// and of the settings file are mapped here and nowhere else.

#include "CommPort.h"

#include <QString>
#include <cstdint>

struct LinkSettings {
    QString portName;
    int baudRate = 9600;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    uint16_t pollIntervalMs = 80; // the scheduler's interval between requests
    int readIntervalMs = 20;      // the port's read interval
    bool fastSend = false;
};

// "NO check", "Odd parity", "Even parity"; any other text is no parity, as start-up has always
// read an unknown text from the settings file (the panel used to fall back to even parity).
Parity parityFromText(const QString& text);
// "1", "1.5", "2"; any other text is one stop bit (start-up's fallback as well).
StopBits stopBitsFromText(const QString& text);
QString parityText(Parity p);
QString stopBitsText(StopBits s);
