#pragma once
// What a monitoring frame shows of its drive: the value grid m_grid with the rows of the drive's
// type from the parameter database, and the state bar m_stateBar with the drive's state and
// current fault. Values read off-line are shown as "-.-" in grey.

#include "Device.h"
#include "MonitorContext.h"
#include "MonitorGrid.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;
class QTableWidget;
class QVBoxLayout;

class MonitorDisplay : public QWidget {
    Q_OBJECT
public:
    MonitorDisplay(MonitorContext* ctx, Device* device, QWidget* parent = nullptr);

    void loadGridRows();
    void paintValues();
    void setOffline(bool offline);
    bool isOffline() const { return m_offline; }
    void showStatus(int bits);
    void showStateText();
    void showFaultName();
    void clearFault();
    // The shared column widths go into the settings when the user changed them.
    void saveColumnWidths();

    const MonitorPairs& pairs() const { return m_pairs; }
    QString gridCellText(int position) const;
    // Text of a grid cell by the designed numbering: row 0 is the header row, rows 1..6 the values.
    QString cellText(int row, int col) const;
    QString stateBarText(int index) const;
    void setStateBarText(int index, const QString& text);

    QString gridType;
    int clickedRow = 0, clickedCol = 0;

signals:
    // Double-clicks that open the grid row editor (on clickedRow, clickedCol) and the fault-name
    // editor; the frame decides whether they are on.
    void gridDoubleClicked();
    void stateBarDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildGrid(QVBoxLayout* lay);
    void buildStateBar(QVBoxLayout* lay);
    std::vector<int> columnWidths() const;
    void applyCaptions();
    // True when the text grew longer.
    bool setCellText(int row, int col, const QString& text);
    // A value is never shown cut: a value column narrower than its widest value takes the room
    // the name columns do not need.
    void fitValueColumns();
    void showMessage(const QString& text);

    MonitorContext* m_ctx;
    QPointer<Device> m_device;
    MonitorPairs m_pairs;
    std::vector<int> m_widthsAtPress;
    bool m_offline = false;

    QTableWidget* m_grid = nullptr;
    QWidget* m_stateBar = nullptr;
    QLabel* m_stateBarPanels[4]{};
};
