#pragma once
// The commissioning report window: asks for the site and the operator (both remembered), reads
// the drive (or every drive of the device list) one request after the other with its progress
// shown, then writes the report as a PDF in the program's Data/ folder and says where. A drive
// that does not answer or refuses a read ends the run with that said, and nothing is written.
// What is read and what the report says are ReportReading's and ReportContent's rules.

#include "ReportContent.h"
#include "ReportReading.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <span>

class Device;
class WindowHost;
struct ReplyEvent;
namespace Ui {
class ReportDialog;
}

class ReportDialog : public QDialog {
    Q_OBJECT
public:
    // One read at a time, the next one at most this long after the answer.
    static constexpr int kTickMs = 20;
    // A read that got neither an answer nor a failure by then (dropped from the queue unsent)
    // counts as not answered.
    static constexpr int kGiveUpMs = 6000;

    explicit ReportDialog(WindowHost* host, QWidget* parent = nullptr);
    ~ReportDialog() override;

    // Shows the window (not modal) for the drive; the entries keep what was stored.
    void openFor(Device* dev);

    // Handlers, public for the tests.
    void onWrite();
    void onTick();
    bool running() const { return m_timer.isActive(); }
    QString stateText() const;
    // The report written last (empty before one was).
    QString writtenFile() const { return m_written; }

private:
    void applyLanguage();
    void nextDrive();
    void onAnswered(const ReplyEvent& event, bool exception);
    void onDropped(std::span<const uint8_t> request);
    bool isPending(uint8_t station, uint16_t address) const;
    void fail(const QString& why);
    void finish();
    void showProgress();
    void setBusy(bool busy);

    WindowHost* m_host;
    std::unique_ptr<Ui::ReportDialog> m_ui;
    QPointer<Device> m_dev;
    QList<QPointer<Device>> m_toRead;
    QPointer<Device> m_reading; // the drive read now
    std::optional<ReportReading> m_pass;
    CommissioningReport m_report;
    QTimer m_timer;
    QElapsedTimer m_waiting; // since the pending read was queued
    bool m_pending = false;
    int m_exceptionCode = -1; // the drive refused the pending read with this exception
    QString m_written;
    QList<QMetaObject::Connection> m_links;
};
