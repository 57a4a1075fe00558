#pragma once
// What a monitoring frame needs from its surroundings, implemented by the main window: the
// options, the shared grid widths and change mask, the parameter database and the grid editors, besides every
// window's host (the main status bar, the message boxes, the shared windows such as factory defaults and
// self-learning).

#include "MonitorGrid.h"
#include "WindowHost.h"

#include <QString>
#include <cstdint>
#include <vector>

class MonitorFrame;

class MonitorContext : public virtual WindowHost {
public:
    virtual ~MonitorContext() = default;

    bool oscill = true; // function switch: with it off, the Chinese panel shows "启动"/"加载"
    QString fontFamily;

    // Shared column widths of every monitoring grid (settings key DispGrid) and the change mask.
    virtual QString gridWidths() const = 0;
    virtual void setGridWidths(const QString& text) = 0;
    virtual void setChangeBit(uint16_t bit) = 0;
    virtual bool changeBitSet(uint16_t bit) const = 0;

    // Parameter database: open it on demand, rows of inf_Grid for a type, fault name of the
    // device's current fault (empty when none).
    virtual bool openParamDb() = 0;
    virtual bool loadRows(const QString& type, std::vector<MonitorRow>* rows, QString* error) = 0;
    virtual QString faultName(Device* dev) = 0;

    // The layout window's "Set monitor grid": while it is on, double-clicks edit a grid row
    // (true when the row changed) or the fault names of a family.
    virtual bool monitorGridEdit() const { return false; }
    virtual bool editMonitorRow(MonitorFrame*, const QString& /*title*/, int /*position*/, uint16_t /*addr*/,
                                uint16_t /*code*/) {
        return false;
    }
    virtual void editFaultName(MonitorFrame*, const QString& /*family*/) {}
};
