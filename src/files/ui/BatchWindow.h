#pragma once
// The batch write window: loads a parameter set from a parameter text file or workbook, reads
// the drive's values beside it, and writes every parameter that differs, one request per
// interval, checking each reply ("OK", "over", "Fail"). A read pass afterwards verifies.

#include "BatchRows.h"
#include "Device.h"
#include "WindowEvents.h"
#include "WorkbookIo.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class WindowHost;
struct ReplyEvent;

class BatchWindow : public QWidget {
    Q_OBJECT
public:
    // workbookIo null: the workbook library's own.
    explicit BatchWindow(WindowHost* host, QWidget* parent = nullptr,
                         std::unique_ptr<WorkbookIo> workbookIo = {});
    ~BatchWindow() override;

    // Shows the window modally (without a nested event loop) for the device selected in the
    // main window.
    void open();
    Device* device() const { return m_dev; }
    // Shows the window modally for dev with these rows (a set to write from elsewhere, source
    // names it in the caption), reads the drive's values and then asks, backs up and writes
    // what differs as for a loaded file. model: the set's model, questioned when it is not dev's.
    void writeRows(Device* dev, std::vector<BatchRow> rows, const QString& model, bool fromWorkbook,
                   const QString& source);

    // Handlers, public for the tests.
    void onOpenFile();
    // Loads a file chosen by name (the kind from the name); false for an unknown kind or an
    // unreadable file.
    bool loadFile(const QString& path);
    void onExecute();
    void onTick();
    void onReply(const ReplyEvent& event);
    void onDeleteRow();
    void onClearGrid();
    void onRepeatRead();
    void onCellDoubleClicked(int row, int column);

    const std::vector<BatchRow>& rows() const { return m_rows; }
    bool passRunning() const { return m_timer.isActive(); }
    BatchPass::Kind passKind() const { return m_pass.kind(); }
    QString backupFile() const { return m_backupFile; }

signals:
    // A write pass ended (every row written, refused or failed).
    void writeFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void bindDevice(Device* dev);
    void applyLanguage();
    void applyStoredLayout();
    bool startPass(BatchPass::Kind kind);
    void stopPass();
    // After the read pass of writeRows: asks and writes once the reads are answered (or given up).
    void executeOnceRead();
    void showRows();
    void showRow(int row);
    void rememberLayout();
    QString description() const;
    bool modelAccepted();
    bool writeBackup();
    // Says what could not be loaded from a file: a summary in a box, the whole list logged.
    void reportProblems(const QStringList& problems);
    void journal(const BatchRow& row, const ReplyEvent& event, const QString& oldValue);

    WindowHost* m_host;
    std::unique_ptr<WorkbookIo> m_workbook;
    QPointer<Device> m_dev;
    WindowEventsLease m_events;
    bool m_firstShow = true;
    std::vector<BatchRow> m_rows;
    BatchPass m_pass;
    QString m_fileModel; // the loaded file's model; empty for a workbook
    bool m_fileIsWorkbook = false;
    bool m_executeAfterRead = false;  // writeRows: ask and write once the drive's values are read
    QElapsedTimer m_readsOutstanding; // runs while the read pass is done but replies are awaited
    QString m_backupFile;
    int m_writeTotal = 0;
    int m_writeDone = 0;

    QLabel* m_intervalLabel = nullptr;
    QLineEdit* m_intervalEdit = nullptr;
    QPushButton* m_executeButton = nullptr;
    QPushButton* m_openButton = nullptr;
    QToolButton* m_arrowButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_note = nullptr;
    QTableWidget* m_grid = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_repeatAction = nullptr;
    QTimer m_timer;
};
