#pragma once
// What lives on the desktop besides the panels: the text labels (static, or live values of one
// register of one station) kept in Lst/DisplayLab.dll, and one animated picture per device that
// plays while the drive runs. In drag mode both can be moved with the mouse.

#include "DesktopLabelsFile.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <array>
#include <vector>

class QLabel;
class QMovie;
class QWidget;
class TDeviceClass;
class TDeviceList;

class TDesktop : public QObject {
    Q_OBJECT
public:
    TDesktop(QWidget* desktop, QObject* parent = nullptr);

    // Both lists are emptied first; a failure keeps the labels read so far and is logged.
    void LoadLabels(const QString& fileName);
    bool SaveLabels(const QString& fileName) const;
    void FlashLabels(TDeviceClass* dev);

    bool LoadAnimation(TDeviceClass* dev, const QString& programDir);
    void ShowAnimations(TDeviceList& devices, const QString& programDir);
    void FlashAnimation(TDeviceClass* dev);

    bool UpdateLayout = false;     // drag mode
    std::function<void()> onMoved; // a label or animation was dragged

    const std::vector<QLabel*>& staticLabels() const { return FStatic; }
    const std::vector<QLabel*>& dynamicLabels() const { return FDynamic; }
    static LabelRec recordOf(const QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* makeLabel(const LabelRec& rec);

    QWidget* FDesktop;
    std::vector<QLabel*> FStatic;
    std::vector<QLabel*> FDynamic;
    std::array<int, 6> FSlotState{}; // 0 not tried, 1 loaded, -1 failed (slots 1..5)
    QPointer<QWidget> FDragItem;
    QPoint FDragOffset;
};
