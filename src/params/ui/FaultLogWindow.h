#pragma once
// The fault log window: the message log in a grid (plain messages and the fault records read
// from drives) and the reading of a drive's fault history into that log.

#include "FaultRecordChain.h"
#include "WindowEvents.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class Device;
class WindowHost;
class QTableWidget;
namespace Ui {
class FaultLogWindow;
}

class FaultLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit FaultLogWindow(WindowHost* host, QWidget* parent = nullptr);
    ~FaultLogWindow() override;

    // Shows the log for a device (may be none) modally.
    void openFor(Device* dev);
    // Takes the device and fills the grid (the first time also the stored layout); openFor then
    // shows the window.
    void prepare(Device* dev);

    // Handlers, public for the tests.
    void onClearAll();
    void onReadFaults();
    void onCellDoubleClicked(int row, int column);
    void onReply(const ReplyEvent& event);
    // A request failed for good (time-out or exception reply with no retry left).
    void onAttemptFailed();

    void fillGrid();
    bool readingHistory() const { return m_events.held(); }
    QTableWidget* grid() const;

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void applyStoredLayout();
    void rememberLayout();
    void endChain();
    bool queueRead(const FaultRead& read);

    WindowHost* m_host;
    std::unique_ptr<Ui::FaultLogWindow> m_ui;
    QPointer<Device> m_dev;
    FaultRecordChain m_chain;
    uint16_t m_pendingAddress = 0; // register of the chain's read that is waiting
    WindowEventsLease m_events;
    bool m_firstShow = true;
    bool m_columnDragged = false;
};
