#pragma once
// The self-learning window: shows the motor nameplate held by the drive, lets the user correct a
// value through the operation panel, selects static or rotating self-learning and starts the
// drive.

#include "MaintenanceRules.h"
#include "WindowEvents.h"
#include "WriteWatch.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <memory>

class Device;
class WindowHost;
class QLineEdit;
namespace Ui {
class SelfLearningDialog;
}

class SelfLearningDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelfLearningDialog(WindowHost* host, QWidget* parent = nullptr);
    ~SelfLearningDialog() override;

    // Takes the device, reads its motor data and becomes the working window; openFor then shows
    // the window modally.
    void prepare(Device* dev);
    void openFor(Device* dev);

    // Handlers, public for the tests.
    void onStatic() { choose(SelfLearningMode::Static); }
    void onRotating() { choose(SelfLearningMode::Rotating); }
    void onRun();
    void onReply(const ReplyEvent& event);
    // Double-click on a nameplate box (0..4).
    void onEditNameplate(int box);

    uint16_t base() const { return m_base; }
    SelfLearningMode mode() const { return m_mode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyLanguage();
    void choose(SelfLearningMode mode);
    void showMode();

    WindowHost* m_host;
    std::unique_ptr<Ui::SelfLearningDialog> m_ui;
    QPointer<Device> m_dev;
    std::array<QLineEdit*, motordata::kNameplateCount> m_boxes{};
    uint16_t m_base = motordata::kGroupP2;
    SelfLearningMode m_mode = SelfLearningMode::None;
    WindowEventsLease m_events;
    WriteWatch m_writes;
    bool m_firstShow = true;
};
