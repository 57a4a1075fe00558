#pragma once
// The serial monitor panel Pa_Debug on the desktop: link settings with the open/close button,
// the traffic memo, raw sending and the counters. A floating panel, moved with the mouse.

#include <QFrame>
#include <QPoint>
#include <functional>

class ICommPort;
class TDevList;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TSerialPanel : public QFrame {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(uint16_t bit)> setChangeBit;
        std::function<void()> clearStatusNotice; // "清零": status panel 6
        std::function<QString(const QString& sendText)> diagnostics;
        std::function<void(QWidget*, const QString&)> message;
        std::function<bool(QWidget*, const QString&)> confirm; // Yes/No
        std::function<QStringList()> portNames;                // the machine's ports
    };

    explicit TSerialPanel(QWidget* parent = nullptr);

    void bind(ICommPort* port, TDevList* scheduler, Hooks hooks);
    Hooks& hooks() { return FHooks; }
    void setEnglish(bool english);
    void applyFixedFonts();

    // Link settings of the port into the boxes.
    void showLinkSettings();
    // Opens the port with the component's current properties (ConncetSerial).
    bool ConncetSerial();
    // Menu "监视串口": toggle; on showing, fill the interval boxes.
    void toggle();

    // Traffic.
    void addLine(const QString& line);
    void onSend(const uint8_t* sendBuf);
    void onReceive();
    void onOutTime();
    void setReceiveCount(int n);

    bool ShowUART = false;

    // Controls (public for the main window's bindings and the tests).
    QComboBox* CB_Port = nullptr;
    QComboBox* CB_Baud = nullptr;
    QComboBox* CB_Parity = nullptr;
    QComboBox* CB_Stop = nullptr;
    QLabel* La_Led = nullptr;
    QPushButton* But_Open = nullptr;
    QPushButton* But_X = nullptr;
    QCheckBox* ChB_Send = nullptr;
    QCheckBox* ChB_Rec = nullptr;
    QLineEdit* Ed_ReadMs = nullptr;
    QCheckBox* ChB_Fast = nullptr;
    QLineEdit* Ed_SendMs = nullptr;
    QPushButton* But_Save = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* La_Rec = nullptr;
    QLabel* La_RecNum = nullptr;
    QLineEdit* Ed_Send = nullptr;
    QCheckBox* CkB_Dec = nullptr;
    QCheckBox* CkB_CRC = nullptr;
    QPushButton* But_Send = nullptr;
    QPushButton* But_Clear = nullptr;
    QPushButton* But_Zero = nullptr;

    void But_OpenClick();
    void But_SaveClick();
    void But_SendClick();
    void But_XClick();
    void But_ZeroClick();
    void fillPortList();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOpenState(bool open);
    void fitToContents();
    void Ed_SendChange(const QString& text);
    QLabel* FCaptions[5]{}; // "串口:", "波特率:", "校验:", "停止位:", "接收:"
    bool FEnglish = false;
    bool FPortsListed = false;
    ICommPort* FPort = nullptr;
    TDevList* FScheduler = nullptr;
    Hooks FHooks;
    bool FDragging = false;
    QPoint FDragOffset;
};
