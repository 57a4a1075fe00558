#pragma once
// What a monitoring frame needs from its surroundings, bound by the main window: the
// language and options, the shared grid widths and change mask, the parameter database,
// the desktop animation, the main status bar and the editor windows that come later.
// Hooks left empty mean "not available": their menu items are disabled.

#include "GridWidths.h"
#include "MonitorGrid.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class Device;
class MonitorFrame;

struct MonitorContext {
    bool oscill = true; // function switch: with it off, the Chinese panel shows "启动"/"加载"
    QString fontFamily;

    // Shared column widths of every monitoring grid (settings key DispGrid) and the change mask.
    QString* gridWidthText = nullptr;
    std::function<void(uint16_t bit)> setChangeBit;
    std::function<bool(uint16_t bit)> changeBitSet;

    // Parameter database: open it on demand, rows of inf_Grid for a type, fault name of the
    // device's current fault (empty when none).
    std::function<bool()> openParamDb;
    std::function<bool(const QString& type, std::vector<MonitorRow>* rows, QString* error)> loadRows;
    std::function<QString(Device* dev)> faultName;

    std::function<void(Device* dev)> flashAnimation;
    // Text of a panel of the main window's status bar (6: notices, 7: second notices).
    std::function<void(int index, const QString& text)> statusText;
    // A message box; tests replace it.
    std::function<void(QWidget* parent, const QString& text)> message;
    // A text prompt; returns false when cancelled.
    std::function<bool(QWidget* parent, const QString& title, const QString& prompt, QString* answer)> prompt;

    // Windows that come later.
    std::function<void(Device* dev)> openFactoryDefaults;
    std::function<void(Device* dev)> openSelfLearning;
    std::function<bool()> monitorGridEdit; // layout window's "Set monitor grid"
    std::function<bool(MonitorFrame* frame, const QString& title, int position, uint16_t addr, uint16_t code)>
        editMonitorRow;
    std::function<void(MonitorFrame* frame, const QString& family)> editFaultName;
};
