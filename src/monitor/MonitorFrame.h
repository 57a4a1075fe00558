#pragma once
// The monitoring frame inside a desktop monitoring panel: the value grid m_grid, the state
// bar m_stateBar, the operating buttons and the frequency setter of one drive.

#include "Device.h"
#include "FrequencyRules.h"
#include "MonitorContext.h"
#include "MonitorGrid.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QTableWidget;

class MonitorFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 485;
    static constexpr int kDesignHeight = 278;
    static constexpr int kBottomHeight = 66;

    MonitorFrame(MonitorContext* ctx, Device* device, QWidget* parent = nullptr);

    void showFrame();
    // Off-line: the station has not answered for the time-out of its cyclic requests. The
    // values read "-.-" in grey and the state bar says off-line until a reply clears it.
    void setOffline(bool offline);
    bool isOffline() const { return m_offline; }
    void closeFrame();
    // A reply was decoded for requestAddr: the grid's values and the set-point box follow it.
    void refreshGrid(uint16_t requestAddr);
    // The device model applied a status change (Device::applyStatus bits): the state bar shows it,
    // also while the panel is hidden, so that it is right when it opens.
    void showStatus(int bits);
    void loadGridRows();
    bool findFormat(uint16_t address, bool wantCode, uint16_t* out) const {
        return m_pairs.findFormat(address, wantCode, out);
    }
    QString gridCellText(int position) const;
    // Text of a grid cell by the designed numbering: row 0 is the header row, rows 1..6 the values.
    QString cellText(int row, int col) const;
    QString stateBarText(int index) const;
    int bottomHeight() const;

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
    static constexpr int kMenuJogMs = 1000;
    // How long a drive has to follow a run or stop command before it is said that it did not.
    static constexpr int kRunCheckMs = 3000;
    // Why the drive's state does not follow the last run/stop command, or empty.
    QString runStateProblem() const;
    void onFreeStop();
    void onResetFault();
    void onFactoryDefaults();
    void onSelfLearning();
    void onFindFaultCode();

    Device* device() const { return m_device; }
    const MonitorPairs& pairs() const { return m_pairs; }
    QMenu* popupMenu() const { return m_moreMenu; }

    QPointer<Device> m_device;
    QString gridType;
    int frequencySource = kNoValue;
    int clickedRow = 0, clickedCol = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    std::vector<int> columnWidths() const;
    void applyCaptions();
    // True when the text grew longer.
    bool setCellText(int row, int col, const QString& text);
    void paintValues();
    // A value is never shown cut: a value column narrower than its widest value takes the room
    // the name columns do not need.
    void fitValueColumns();
    void showStateText();
    // Says that a command was not sent when the device reports that the link refused it.
    bool reportRefusal();
    // Puts back the text the box showed before the user edited it.
    void restoreFrequencyBox();
    void setStateBarText(int index, const QString& text);
    void setStatus(StatusSlot slot, const QString& text);
    void showMessage(const QString& text);
    void clearFault();
    void showFaultName();
    void onTrackBarMoved(int pos);
    void Timer1Timer();
    void onGridDoubleClick();
    void onStateBarDoubleClick();
    // After a run or stop command the drive's state is checked once it had time to change:
    // a drive that acknowledged but did not follow (commands not from the bus) is said.
    void expectRunning(bool running);
    void checkRunState();
    void startJog(bool forward);

    MonitorContext* m_ctx;
    MonitorPairs m_pairs;
    int m_lastSent = 0;
    bool m_trackFromCode = false;
    FreqDebounce m_debounce;
    bool m_bottomShrunk = false;
    std::vector<int> m_widthsAtPress;
    bool m_offline = false;
    bool m_userEditing = false; // the user typed into m_frequencyEdit since it was last filled
    QString m_boxShown;         // the text the box showed when code last filled it
    bool m_jogging = false;
    std::optional<bool> m_expectRunning; // what the last run/stop command asked for
    QTimer m_runCheck;
    QTimer m_menuJog;

    QTableWidget* m_grid = nullptr;
    QWidget* m_stateBar = nullptr;
    QLabel* m_stateBarPanels[4]{};
    QWidget* m_buttonPanel = nullptr;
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
