#pragma once
// "Scan bus": which stations answer on the bus, with a progress bar; the ones not in the device
// list can be added, enabled, named after their station, of the type picked in their row (a
// drive does not tell its type over the bus).

#include <QDialog>
#include <QList>

class BusScan;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class WindowHost;
struct ScanHit;

class BusScanDialog : public QDialog {
    Q_OBJECT
public:
    BusScanDialog(WindowHost& host, QWidget* parent = nullptr);
    ~BusScanDialog() override;

    void showWindow();
    BusScan* scan() const { return m_scan; }

signals:
    // Devices were added to the device list (the main window shows and polls them at once).
    void devicesAdded(int count);

private:
    void applyLanguage();
    void onStart();
    void onFound(const ScanHit& hit);
    void onFinished();
    void onAddSelected();
    void closeEvent(QCloseEvent* event) override;

    WindowHost& m_host;
    BusScan* m_scan = nullptr;
    QLabel* m_rangeLabel;
    QSpinBox* m_fromBox;
    QSpinBox* m_toBox;
    QPushButton* m_startButton;
    QProgressBar* m_progress;
    QTableWidget* m_table;
    QLabel* m_summary;
    QPushButton* m_addButton;
};
