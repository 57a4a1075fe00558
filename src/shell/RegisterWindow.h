#pragma once
// A register window: the poll window of a generic Modbus master, for devices on the bus the
// parameter database does not know (a PLC, an energy meter, a transmitter). It reads coils,
// inputs or registers of one station at its own interval, through the one poll scheduler, and
// shows them beside their addresses in a chosen format; a value typed into the grid, or several
// typed below it, is written with 05, 06, 15 or 16 once it has been checked to fit.
//
// Honest: values are shown as live only while replies to this window's read keep coming. A
// time-out, an exception (with its meaning), paused polling or a closed port greys them and
// says why; a changed read clears them.

#include "RegisterPoll.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <span>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class WindowHost;
struct ReplyEvent;

class RegisterWindow : public QWidget {
    Q_OBJECT
public:
    RegisterWindow(WindowHost& host, QWidget* parent = nullptr);
    ~RegisterWindow() override;

    // Shows this read in the fields; running: polls it at once.
    void setPoll(const RegisterPoll& poll, bool running);
    RegisterPoll poll() const { return m_poll; }
    bool running() const { return m_running; }
    // Starts polling what the fields say (false, said, when they do not make a read) or stops.
    bool start();
    void stop();
    // Writes texts from address on (a coil window writes coils); false, said, when refused.
    bool writeValues(int address, const QStringList& texts);

    // What the status line says now, and whether the shown values are live.
    QString statusText() const;
    // What became of the last write ("HH:mm:ss  Written.", the refusal and its reason).
    QString writeStatusText() const;
    bool valuesLive() const { return m_live; }
    QTableWidget* grid() const { return m_grid; }

    // The line stored for this window: its read, and ",stopped" when it does not poll.
    QString storedText() const;
    static std::optional<std::pair<RegisterPoll, bool>> fromStoredText(const QString& text);

signals:
    // The read or the running state changed (to be remembered).
    void definitionChanged();
    // The user closed the window (it is forgotten).
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // This window's read as a paced cyclic record of the one scheduler.
    bool putReadOnBus();
    void takeReadOffBus();
    bool readOnBus() const;
    void applyLanguage();
    std::optional<RegisterPoll> pollFromFields(QString* why) const;
    void showFields(const RegisterPoll& poll);
    void onFieldsEdited();
    void onFormatChanged();
    void onAnswered(const ReplyEvent& event, bool exception);
    void onTimedOut(std::span<const uint8_t> request);
    void onWriteDropped(std::span<const uint8_t> request);
    void onCellEdited(QTableWidgetItem* item);
    void onWriteButton();
    void onStatusTick();
    void resetGrid();
    void showRows();
    void setLive(bool live, const QString& why);
    void setStatus(const QString& text, bool problem);
    void setWriteStatus(const QString& text, bool problem);
    bool english() const;

    WindowHost& m_host;
    RegisterPoll m_poll;
    bool m_running = false;
    bool m_live = false;
    bool m_filling = false;           // the grid is being filled by the program
    std::vector<uint8_t> m_lastReply; // the last good reply to this read
    QDateTime m_lastReplyAt;
    int m_replies = 0;
    int m_timeouts = 0;
    int m_exceptions = 0;
    std::optional<RawWrite> m_pendingWrite; // written and not yet answered
    int m_pendingStation = 0;
    QTimer m_statusTimer;

    QSpinBox* m_station;
    QComboBox* m_function;
    QLineEdit* m_address;
    QSpinBox* m_quantity;
    QSpinBox* m_interval;
    QComboBox* m_format;
    QComboBox* m_order;
    QPushButton* m_startButton;
    QTableWidget* m_grid;
    QLineEdit* m_writeAddress;
    QLineEdit* m_writeValues;
    QPushButton* m_writeButton;
    QLabel* m_status;
    QLabel* m_counters;
    QLabel* m_writeStatus;
    std::vector<QLabel*> m_captions;
};
