#pragma once
// The operation panel: reads and writes one parameter at a time by its function number, like a
// drive's keypad. Opened on its own from a device's "操作键盘" node, or by the parameter list in
// return mode to edit one value and take the written text back.

#include "WriteWatch.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Device;
class WindowHost;
struct ReplyEvent;

class OperationPanel : public QDialog {
    Q_OBJECT
public:
    explicit OperationPanel(WindowHost* host, QWidget* parent = nullptr);

    // Shows the panel for a device, on its own.
    void openFor(Device* dev);
    // Shows it modally for one parameter; onWritten gets the value text after a write.
    void openForReturn(Device* dev, const QString& functionNumber, const QString& valueText,
                       std::function<void(const QString&)> onWritten);

    // Handlers, public for the tests.
    void onPrevious();
    void onNext();
    void onFunctionEntered();
    void onWrite();
    // The database record editor of the selected parameter; the change is written to the database.
    void onEditDatabase();
    void onReadTick();
    void onReply(const ReplyEvent& event);

    uint16_t targetRegister() const { return m_target; }
    bool rereading() const { return m_timer.isActive(); }
    bool returnMode() const { return m_returnMode; }
    // The panel's own status line: a write's outcome, "writing…".
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void buildLayout();
    void applyLanguage();
    void showFor(Device* dev);
    void selectParam(const QString& key);
    void readCurrent();
    void step(int direction);
    void release();
    void onWriteOutcome(const WriteOutcome& outcome, const QString& oldValue, const QString& written,
                        uint8_t function, bool returning);

    WindowHost* m_host;
    QPointer<Device> m_dev;
    int m_code = 0;        // display-format code of the selected parameter (0 when none)
    uint16_t m_target = 0; // register of reads and writes
    // Write property of the selected parameter (none selected: anything goes to the drive,
    // which answers for itself).
    std::optional<uint16_t> m_writeProperty;
    // Why the selected parameter cannot be written now (stop-only while the drive runs, read-only),
    // from the drive's status as the device model holds it; empty when it can.
    QString writeBlockedNow() const;
    void applyEditable();
    QString m_selectedText; // function number at the last selection
    QString m_lastRead;     // value text at the last read-back
    bool m_returnMode = false;
    bool m_bound = false;
    std::function<void(const QString&)> m_onWritten;
    // The working-window events as they were before the panel took them, given back on close.
    std::function<void(const ReplyEvent&)> m_previousReply;
    std::function<void()> m_previousTimeout;

    QLabel* m_functionLabel = nullptr;
    QLineEdit* m_functionEdit = nullptr;
    QPushButton* m_previousButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QLabel* m_valueLabel = nullptr;
    QLabel* m_accessMarker = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    QLabel* m_unitLabel = nullptr;
    QPushButton* m_writeButton = nullptr;
    QLabel* m_maxLabel = nullptr;
    QLineEdit* m_maxEdit = nullptr;
    QLabel* m_minLabel = nullptr;
    QLineEdit* m_minEdit = nullptr;
    QPushButton* m_editDatabaseButton = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_nameStatus = nullptr;
    QLabel* m_defaultStatus = nullptr;
    QLabel* m_writeStatus = nullptr;
    QTimer m_timer;
    WriteWatch m_writes;
};
