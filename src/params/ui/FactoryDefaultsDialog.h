#pragma once
// The factory-defaults window: restores a drive's parameters (motor parameters excepted) or
// clears its recorded information. Most drives check the user password (PP.00) themselves.

#include "MaintenanceRules.h"
#include "WriteWatch.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class Device;
class WindowHost;
namespace Ui {
class FactoryDefaultsDialog;
}

class FactoryDefaultsDialog : public QDialog {
    Q_OBJECT
public:
    explicit FactoryDefaultsDialog(WindowHost* host, QWidget* parent = nullptr);
    ~FactoryDefaultsDialog() override;

    // Takes the device and the captions of the current language; openFor then shows it modally.
    void prepare(Device* dev);
    void openFor(Device* dev);

    // Handlers, public for the tests.
    void onRestoreDefaults() { send(FactoryJob::RestoreDefaults); }
    void onClearRecords() { send(FactoryJob::ClearRecords); }
    // Writes sent and not yet answered.
    int writesOutstanding() const { return m_outstanding; }

private:
    void applyLanguage();
    void send(FactoryJob job);
    void onOutcome(const WriteOutcome& outcome, const RegisterWrite& write, const QString& jobName);
    void setBusy(bool busy);

    WindowHost* m_host;
    std::unique_ptr<Ui::FactoryDefaultsDialog> m_ui;
    QPointer<Device> m_dev;
    WriteWatch m_writes;
    int m_outstanding = 0;
    bool m_failed = false;
};
