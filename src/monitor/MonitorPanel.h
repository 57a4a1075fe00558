#pragma once
// A monitoring panel on the desktop: a movable box with a title bar and close button
// around the monitoring frame of one device. Created once per device, then only shown
// and hidden.

#include <QFrame>
#include <QPoint>

class QLabel;
class QPushButton;
class Device;
class MonitorFrame;
struct MonitorContext;

class MonitorPanel : public QFrame {
    Q_OBJECT
public:
    // index: the number of panels created so far + 1; it decides the first placement.
    MonitorPanel(QWidget* parent, int index, Device* device, MonitorContext* ctx);

    void showPanel();
    void refresh(uint16_t requestAddr);
    void closePanel(); // the "x" button

    QString stationKey() const { return m_stationKey; }
    QString Text() const;
    void setText(const QString& text);
    MonitorFrame* frame() const { return m_frame; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_stationKey;
    QWidget* m_titleBar = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_titleLabel = nullptr;
    MonitorFrame* m_frame = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
