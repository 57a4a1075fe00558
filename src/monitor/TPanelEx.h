#pragma once
// A monitoring panel on the desktop: a movable box with a title bar and close button
// around the monitoring frame of one device. Created once per device, then only shown
// and hidden.

#include <QFrame>
#include <QPoint>

class QLabel;
class QPushButton;
class TDeviceClass;
class TDisplayFr;
struct MonitorContext;

class TPanelEx : public QFrame {
    Q_OBJECT
public:
    // index: the number of panels created so far + 1; it decides the first placement.
    TPanelEx(QWidget* parent, int index, TDeviceClass* device, MonitorContext* ctx);

    void ShowEx();
    void FlashData(uint16_t requestAddr);
    void closePanel(); // the "x" button

    QString TName() const { return FTName; }
    QString Text() const;
    void setText(const QString& text);
    TDisplayFr* frame() const { return DisplayFr1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FTName;
    QWidget* Pan1 = nullptr;
    QPushButton* But1 = nullptr;
    QLabel* La_Tital = nullptr;
    TDisplayFr* DisplayFr1 = nullptr;
    bool FDragging = false;
    QPoint FDragOffset;
};
