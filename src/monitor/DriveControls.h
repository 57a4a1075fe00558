#pragma once
// The commands of a monitoring frame for its drive: run forward, stop, reverse (or load a
// compressor), jog, free stop, the frequency setter with its box and slider, the "more" menu
// (reset, defaults, self-learning ...) and the check that the drive followed a run or stop.
// What the commands change on the drive's status is shown by the frame's MonitorDisplay.

#include "Device.h"
#include "FrequencyRules.h"
#include "MonitorContext.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class MonitorDisplay;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;

class DriveControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 66;
    static constexpr int kMenuJogMs = 1000;
    // How long a drive has to follow a run or stop command before it is said that it did not.
    static constexpr int kRunCheckMs = 3000;

    DriveControls(MonitorContext* ctx, Device* device, MonitorDisplay* display, QWidget* parent = nullptr);

    // The buttons the drive's options offer; without a frequency setter the panel is lower.
    void showDeviceOptions();
    // The box and the slider follow the drive's set-point shown in the grid.
    void followSetPoint();

    void onSetFrequency();
    void onRunForward();
    void onStop();
    void onRunReverseOrLoad();
    // Jog runs while its button is held: pressed starts it, released (or the window losing
    // focus) stops it. From the menu, where nothing can be held, a jog lasts kMenuJogMs.
    void onJogForward();
    void onJogReverse();
    void onJogReleased();
    bool jogging() const { return m_jogging; }
    // Why the drive's state does not follow the last run/stop command, or empty.
    QString runStateProblem() const;
    void onFreeStop();
    void onResetFault();
    void onFactoryDefaults();
    void onSelfLearning();
    void onFindFaultCode();

    QMenu* popupMenu() const { return m_moreMenu; }
    int frequencySource = kNoValue;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildButtons();
    void buildFrequencyLine();
    void buildMenu();
    void connectCommands();
    void applyCaptions();
    // Says that a command was not sent when the device reports that the link refused it.
    bool reportRefusal();
    // Puts back the text the box showed before the user edited it.
    void restoreFrequencyBox();
    void setStatus(StatusSlot slot, const QString& text);
    void showMessage(const QString& text);
    void clearFault();
    void onTrackBarMoved(int pos);
    void Timer1Timer();
    // After a run or stop command the drive's state is checked once it had time to change:
    // a drive that acknowledged but did not follow (commands not from the bus) is said.
    void expectRunning(bool running);
    void checkRunState();
    void startJog(bool forward);

    MonitorContext* m_ctx;
    QPointer<Device> m_device;
    MonitorDisplay* m_display;
    int m_lastSent = 0;
    bool m_trackFromCode = false;
    FreqDebounce m_debounce;
    bool m_bottomShrunk = false;
    bool m_userEditing = false; // the user typed into m_frequencyEdit since it was last filled
    QString m_boxShown;         // the text the box showed when code last filled it
    bool m_jogging = false;
    std::optional<bool> m_expectRunning; // what the last run/stop command asked for
    QTimer m_runCheck;
    QTimer m_menuJog;

    QWidget* m_frequencyLine = nullptr;
    QPushButton* m_runForwardButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_moreButton = nullptr;
    QPushButton* m_runReverseButton = nullptr;
    QPushButton* m_jogForwardButton = nullptr;
    QPushButton* m_jogReverseButton = nullptr;
    QPushButton* m_freeStopButton = nullptr;
    QLabel* m_frequencyLabel = nullptr;
    QLineEdit* m_frequencyEdit = nullptr;
    QPushButton* m_setFrequencyButton = nullptr;
    QSlider* m_frequencySlider = nullptr;
    QTimer Timer1;
    QMenu* m_moreMenu = nullptr;
    QAction* m_moreActions[8]{}; // N1..N7
};
