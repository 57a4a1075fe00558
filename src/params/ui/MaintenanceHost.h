#pragma once
// What the maintenance windows (fault log, factory defaults, self-learning) need from the main
// window: the scheduler whose working-window events they take, message boxes and questions
// (tests answer them), and the operation panel for editing one nameplate value.

class Dialogs;
class OperationPanel;
class PollScheduler;

class MaintenanceHost {
public:
    virtual ~MaintenanceHost() = default;
    virtual PollScheduler* scheduler() const = 0;
    virtual Dialogs& dialogs() = 0;
    // The operation panel, created on first use and kept.
    virtual OperationPanel* operationPanel() = 0;
};
