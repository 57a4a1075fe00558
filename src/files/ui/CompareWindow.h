#pragma once
// The compare window: two parameter sets side by side, each a drive (read live when compared),
// a parameter file or (on the right) the database defaults, with a filter over the rows. The
// differences can be written into the right-hand drive through the batch write window (its
// checks, backup and journal) or saved as a parameter text file.

#include "ParamCompare.h"
#include "ParamFileLoad.h"
#include "ReadPass.h"
#include "WorkbookIo.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <memory>
#include <span>
#include <vector>

class Device;
class WindowHost;
class QComboBox;
class QLineEdit;
class QPushButton;
struct ReplyEvent;
namespace Ui {
class CompareWindow;
}

class CompareWindow : public QWidget {
    Q_OBJECT
public:
    // workbookIo null: the workbook library's own.
    explicit CompareWindow(WindowHost* host, QWidget* parent = nullptr,
                           std::unique_ptr<WorkbookIo> workbookIo = {});
    ~CompareWindow() override;

    // Shows the window with dev on the left and the database defaults of its model on the right,
    // not compared yet.
    void openFor(Device* dev);

    // The sources (the boxes and file buttons call them); side 0 is the left, 1 the right.
    void chooseDrive(int side, Device* dev);
    void chooseFile(int side, const QString& path);
    void chooseDefaults();

    // Handlers, public for the tests.
    void onCompare();
    void onReadTick();
    void onWriteSelected();
    void onExportDifferences();
    void setFilter(CompareFilter filter);

    const std::vector<CompareRow>& rows() const { return m_rows; }
    CompareSummary summary() const { return summarise(m_rows); }
    bool reading() const { return m_timer.isActive(); }
    // What the state line says: reading, a drive that refused or did not answer, a saved file.
    QString stateText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The drives of the device list, in its order (none without a host).
    std::vector<Device*> listedDevices() const;
    struct Source {
        ParamSide::Kind kind = ParamSide::Kind::Defaults;
        QPointer<Device> drive;
        QString path;
        ParamFileLoad file; // as loaded by the last comparison
    };
    struct PendingRead {
        int side = 0;
        uint8_t station = 0;
        ReadRun run;
    };
    void applyLanguage();
    void fillSourceBoxes();
    void showSource(int side);
    void onSourcePicked(int side, int index);
    void pickFile(int side);
    Device* model() const;
    bool buildSide(int side);
    void clearComparison();
    void refresh();
    void showRows();
    void showState();
    void stopReading();
    void failRead(const QString& why, bool dropRest);
    void onBatchWritten();
    void onAnswered(const ReplyEvent& event, bool exception);
    void onDropped(std::span<const uint8_t> request);
    QString sideLabel(int side) const;

    WindowHost* m_host;
    std::unique_ptr<WorkbookIo> m_workbook;
    std::unique_ptr<Ui::CompareWindow> m_ui;
    QComboBox* m_boxes[2]{};
    QLineEdit* m_fileEdits[2]{};
    QPointer<Device> m_dev; // the drive the window was opened for: the model when no drive is compared
    Source m_sources[2];
    ParamSide m_sides[2];
    std::vector<CompareRow> m_rows;
    std::vector<int> m_shown; // the rows the grid shows under the filter
    CompareFilter m_filter = CompareFilter::All;
    std::deque<PendingRead> m_runs;
    std::optional<PendingRead> m_waiting;
    int m_waitedMs = 0;
    int m_runsTotal = 0;
    int m_answered[2]{};
    QString m_note;           // the last saved file, for the state line
    bool m_writeSent = false; // rows went to the batch write window: compare again when it wrote them
    QTimer m_timer;
    QMetaObject::Connection m_answeredConnection;
    QMetaObject::Connection m_droppedConnection;
};
