#pragma once
// The parameter readout window: every writable parameter of one drive beside its default,
// read in the background (one run of consecutive registers per 200 ms tick while the window is
// active, no value again within 10 seconds), with the export marks set by four filter boxes
// or by hand, and the exports to the parameter text file and the parameter workbook.

#include "Device.h"
#include "ReadoutRows.h"
#include "WindowEvents.h"
#include "WorkbookIo.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;
class WindowHost;
struct ReplyEvent;

class ReadoutWindow : public QWidget {
    Q_OBJECT
public:
    // workbookIo null: the workbook library's own.
    explicit ReadoutWindow(WindowHost* host, QWidget* parent = nullptr,
                           std::unique_ptr<WorkbookIo> workbookIo = {});
    ~ReadoutWindow() override;

    // Shows the window modally (without a nested event loop) for a device.
    void openFor(Device* dev);
    Device* device() const { return m_dev; }

    // Handlers, public for the tests.
    void fillGrid();
    void onReadTick();
    void onReply(const ReplyEvent& event);
    void onBoxClicked();
    void onExport();
    void onExportText();
    void onExportWorkbook();
    void onDeleteRow();
    void onClearGrid();
    void onEditRecord();
    void onCellDoubleClicked(int row, int column);

    const std::vector<ReadoutRow>& rows() const { return m_rows; }
    int readCounter() const { return m_readCounter; }
    // Reading needs the window to be the active one; tests switch that off.
    void setReadOnlyWhenActive(bool on) { m_readOnlyWhenActive = on; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void applyLanguage();
    void applyStoredLayout();
    void showRows();
    void showRow(int row);
    void showReadCounter();
    void rememberLayout();
    void storeExportCaption(bool exported);
    MarkBoxes boxes() const;
    QString textCaption() const;
    QString workbookCaption() const;
    QString workbookExtension() const;
    bool gridEmpty();
    void popupBelowExportButton();

    WindowHost* m_host;
    std::unique_ptr<WorkbookIo> m_workbook;
    QPointer<Device> m_dev;
    QPointer<Device> m_filledFor; // the device the rows were filled for
    WindowEventsLease m_events;
    bool m_firstShow = true;
    bool m_readOnlyWhenActive = true;
    std::vector<ReadoutRow> m_rows;
    int m_readCounter = 0;

    QLabel* m_totalLabel = nullptr;
    QLabel* m_readLabel = nullptr;
    QPushButton* m_exportButton = nullptr;
    QToolButton* m_arrowButton = nullptr;
    QCheckBox* m_onlyModifiedBox = nullptr;
    QCheckBox* m_studyBox = nullptr;
    QCheckBox* m_factoryBox = nullptr;
    QCheckBox* m_modelBox = nullptr;
    QTableWidget* m_grid = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_workbookAction = nullptr;
    QAction* m_textAction = nullptr;
    QAction* m_refreshAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_editAction = nullptr;
    QTimer m_timer;
};
