#pragma once
// The serial monitor panel m_serialPanel on the desktop: link settings with the open/close button,
// the traffic memo, raw sending and the counters. A floating panel, moved with the mouse.

#include "LinkSettings.h"

#include <QFrame>
#include <QPoint>
#include <cstdint>
#include <span>

class CommPort;
class PollScheduler;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SerialPanelContext;

class SerialMonitorPanel : public QFrame {
    Q_OBJECT
public:
    explicit SerialMonitorPanel(SerialPanelContext& context, QWidget* parent = nullptr);

    // The port and the scheduler the panel shows and drives (none before start-up made them).
    void bind(CommPort* port, PollScheduler* scheduler);
    void applyLanguage(); // the captions in the language in use
    void applyFixedFonts();

    // Link settings of the port into the boxes.
    void showLinkSettings();
    // The link settings as the user chose them: port, baud rate, parity and stop bits from the
    // boxes, the intervals in force (saved with "设置"), the fast-send box.
    LinkSettings linkSettings() const;
    // Opens the port with the component's current properties (openPort).
    bool openPort();
    // Why the last open failed, with its remedy (empty after a good open).
    QString lastOpenError() const { return m_lastOpenError; }
    // Menu "监视串口": toggle; on showing, fill the interval boxes.
    void toggle();

    // Traffic.
    void addLine(const QString& line);
    void onRequestSent(std::span<const uint8_t> request);
    void onReply(std::span<const uint8_t> reply);
    void onTimeout(std::span<const uint8_t> request);
    // Every chunk from the port: an exception reply gets a memo line with its meaning.
    void onChunk(const uint8_t* data, int len);
    void setReceiveCount(int n);

    bool showTraffic = false;
    // Polling is paused by typing more than 9 characters in the send box or by a raw send, and
    // resumed whenever the panel is hidden (its X, the menu item, any other hide).
    bool pollingPaused() const;

    // The open mark and the open button's caption.
    void setOpenState(bool open);

signals:
    void pollingPausedChanged(bool paused);
    // The outcome of openPort() and of the open/close button.
    void portOpened();
    void portOpenFailed();
    void portClosed();
    // "清零": the link counters were set to zero.
    void countersZeroed();

public:
    void onOpenClose();
    void onSaveSettings();
    void onSendRaw();
    void onClosePanel();
    void onZeroCounters();
    void fillPortList();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* e) override;

private:
    void pausePolling();
    void resumePolling();
    void fitToContents();
    void onSendTextChanged(const QString& text);
    // Controls; the tests find them by their object names.
    QComboBox* portBox = nullptr;
    QComboBox* baudBox = nullptr;
    QComboBox* parityBox = nullptr;
    QComboBox* stopBitsBox = nullptr;
    QLabel* ledLabel = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* closePanelButton = nullptr;
    QCheckBox* showSentBox = nullptr;
    QCheckBox* showReceivedBox = nullptr;
    QLineEdit* readIntervalEdit = nullptr;
    QCheckBox* fastSendBox = nullptr;
    QLineEdit* pollIntervalEdit = nullptr;
    QPushButton* saveButton = nullptr;
    QPlainTextEdit* trafficMemo = nullptr;
    QLabel* receivedCaption = nullptr;
    QLabel* receivedCount = nullptr;
    QLineEdit* sendEdit = nullptr;
    QCheckBox* decimalBox = nullptr;
    QCheckBox* appendCrcBox = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* zeroButton = nullptr;

    QLabel* m_captions[5]{}; // "串口:", "波特率:", "校验:", "停止位:", "接收:"
    bool m_portsListed = false;
    CommPort* m_port = nullptr;
    PollScheduler* m_scheduler = nullptr;
    SerialPanelContext& m_context;
    bool m_dragging = false;
    QByteArray m_replyBytes; // bytes received since the last request
    QPoint m_dragOffset;
    QString m_lastOpenError;
};
