#pragma once
// The monitoring frame inside a desktop monitoring panel, for one drive: its MonitorDisplay (the
// value grid and the state bar) above its DriveControls (the operating buttons, the frequency
// setter and the "more" menu). The frame shows and closes them with the panel, hands them the
// replies and status changes, and opens the grid and fault-name editors from the display.

#include "Device.h"
#include "DriveControls.h"
#include "MonitorContext.h"
#include "MonitorDisplay.h"
#include "MonitorGrid.h"

#include <QFrame>
#include <QPointer>

class QMenu;

class MonitorFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 485;
    static constexpr int kDesignHeight = 278;
    static constexpr int kBottomHeight = DriveControls::kHeight;
    static constexpr int kMenuJogMs = DriveControls::kMenuJogMs;
    static constexpr int kRunCheckMs = DriveControls::kRunCheckMs;

    MonitorFrame(MonitorContext* ctx, Device* device, QWidget* parent = nullptr);

    void showFrame();
    // Off-line: the station has not answered for the time-out of its cyclic requests. The
    // values read "-.-" in grey and the state bar says off-line until a reply clears it.
    void setOffline(bool offline) { m_display->setOffline(offline); }
    bool isOffline() const { return m_display->isOffline(); }
    void closeFrame();
    // A reply was decoded for requestAddr: the grid's values and the set-point box follow it.
    void refreshGrid(uint16_t requestAddr);
    // The device model applied a status change (Device::applyStatus bits): the state bar shows it,
    // also while the panel is hidden, so that it is right when it opens.
    void showStatus(int bits) { m_display->showStatus(bits); }
    void loadGridRows() { m_display->loadGridRows(); }
    bool findFormat(uint16_t address, bool wantCode, uint16_t* out) const {
        return m_display->pairs().findFormat(address, wantCode, out);
    }
    QString gridCellText(int position) const { return m_display->gridCellText(position); }
    // Text of a grid cell by the designed numbering: row 0 is the header row, rows 1..6 the values.
    QString cellText(int row, int col) const { return m_display->cellText(row, col); }
    QString stateBarText(int index) const { return m_display->stateBarText(index); }
    int bottomHeight() const { return m_controls->height(); }
    // The type whose rows the grid shows.
    const QString& gridType() const { return m_display->gridType; }

    void onRunForward() { m_controls->onRunForward(); }
    bool jogging() const { return m_controls->jogging(); }
    // Why the drive's state does not follow the last run/stop command, or empty.
    QString runStateProblem() const { return m_controls->runStateProblem(); }
    int frequencySource() const { return m_controls->frequencySource; }

    Device* device() const { return m_device; }
    const MonitorPairs& pairs() const { return m_display->pairs(); }
    QMenu* popupMenu() const { return m_controls->popupMenu(); }

    QPointer<Device> m_device;

protected:
    void changeEvent(QEvent* event) override;

private:
    void onGridDoubleClick();
    void onStateBarDoubleClick();

    MonitorContext* m_ctx;
    MonitorDisplay* m_display = nullptr;
    DriveControls* m_controls = nullptr;
};
