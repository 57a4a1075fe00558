#pragma once
// What the maintenance windows (fault log, factory defaults, self-learning) need beyond every
// window's host: the operation panel for editing one nameplate value.

#include "WindowHost.h"

class OperationPanel;

class MaintenanceHost : public virtual WindowHost {
public:
    // The operation panel, created on first use and kept.
    virtual OperationPanel* operationPanel() = 0;

protected:
    ~MaintenanceHost() = default;
};
