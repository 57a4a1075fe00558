#pragma once
// What lives on the desktop besides the panels: the text labels (static, or live values of one
// register of one station) kept in Lst/DisplayLab.dll, and one animated picture per device that
// plays while the drive runs. In drag mode both can be moved with the mouse.

#include "DesktopLabelsFile.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QMovie;
class QWidget;
class Device;
class DeviceList;

class DesktopItems : public QObject {
    Q_OBJECT
public:
    DesktopItems(QWidget* desktop, QObject* parent = nullptr);

    // Both lists are emptied first. Elements that cannot be read, and those beyond
    // kMaxDesktopLabels, are logged (with the file's name) and kept for saving; a file that
    // exists but cannot be read or parsed is never saved over.
    void loadLabels(const QString& fileName);
    // False (logged, and noted in shellWorld().failedSaves) when the file could not be written
    // or saving it is refused.
    bool saveLabels(const QString& fileName) const;
    // Values of the replying station; its labels count as live again.
    void refreshLabels(Device* dev);
    // A station silent for its time-out: its dynamic labels read "-.-" in grey until it answers.
    void setStationOffline(uint8_t station, bool offline);
    static bool isLabelOffline(const QLabel* label);

    bool loadAnimation(Device* dev, const QString& programDir);
    void showAnimations(DeviceList& devices, const QString& programDir);
    // After the device's record was edited: its animation as the record now says (another
    // picture, another place, or none).
    void applyAnimation(Device* dev, const QString& programDir);
    void refreshAnimation(Device* dev);

    bool dragMode = false;         // drag mode
    std::function<void()> onMoved; // a label or animation was dragged

    const std::vector<QLabel*>& staticLabels() const { return m_static; }
    const std::vector<QLabel*>& dynamicLabels() const { return m_dynamic; }
    static DesktopLabel recordOf(const QLabel* label);

    // The labels window's edits. A dynamic label shows "-.-" and its unit until its station
    // answers. updateLabel moves a label to the list of its new kind.
    QLabel* addLabel(const DesktopLabel& rec);
    bool removeLabel(QLabel* label);
    void updateLabel(QLabel* label, const DesktopLabel& rec);
    bool hasLabel(const QLabel* label) const;
    // The device's animation goes with it (the device is being removed).
    void removeAnimation(Device* dev);

signals:
    // Double-clicks in drag mode: the labels window and the device management window open.
    void labelDoubleClicked(QLabel* label);
    void animationDoubleClicked(Device* dev);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* makeLabel(const DesktopLabel& rec);

    QWidget* m_desktop;
    std::vector<QLabel*> m_static;
    std::vector<QLabel*> m_dynamic;
    QJsonArray m_unread;              // elements of the file not loaded, written back unchanged
    QJsonObject m_otherKeys;          // the file's other keys besides "Devs"
    QString m_blockedReason;          // not empty: the file could not be read and is never saved over
    std::array<int, 6> m_slotState{}; // 0 not tried, 1 loaded, -1 failed (slots 1..5)
    QPointer<QWidget> m_dragItem;
    QPoint m_dragOffset;
};
