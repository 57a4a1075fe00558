#pragma once
// What the report window needs beyond every window's host: the drives of a report of the whole
// bus and the oscilloscope's picture. The main window implements it.

#include "WindowHost.h"

#include <QImage>
#include <QList>

class ReportHost : public virtual WindowHost {
public:
    // Every drive in the device list, in its order.
    virtual QList<Device*> reportDevices() = 0;
    // The oscilloscope's chart with its legend and title while a recording is open; null
    // otherwise.
    virtual QImage scopePicture() { return {}; }

protected:
    ~ReportHost() = default;
};
