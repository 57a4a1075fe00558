#pragma once
// A monitoring panel on the desktop: a movable box with a title bar and close button
// around the monitoring frame of one device. Created once per device, then only shown
// and hidden.

#include <QFrame>
#include <QPoint>
#include <QRect>
#include <vector>

class QLabel;
class QPushButton;
class Device;
class MonitorFrame;
class MonitorContext;

class MonitorPanel : public QFrame {
    Q_OBJECT
public:
    // index: the number of panels created so far + 1; it decides the first placement.
    MonitorPanel(QWidget* parent, int index, Device* device, MonitorContext* ctx);

    void showPanel();
    void refresh(uint16_t requestAddr);
    void showStatus(int bits);
    void closePanel(); // the "x" button
    // Marks the station off-line (silent for its time-out) or live again.
    void setOffline(bool offline);
    // Places a panel shown for the first time where it covers no other panel, and keeps every
    // panel inside the desktop (called on showing and whenever the desktop changes size).
    void keepOnDesktop();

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
    std::vector<QRect> otherPanels() const;
    bool m_placed = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
