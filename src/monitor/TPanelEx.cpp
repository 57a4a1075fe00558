/*
 * Wraps a monitoring frame in a gray box with a title bar, places it on the parent and lets the
 * user drag it. Showing, refreshing and closing are passed on to DisplayFr1, and the box follows
 * when the frame has shrunk. The drag runs through eventFilter, which watches the title bar and
 * its label and shares FDragging and FDragOffset between press, move and release.
 */
#include "TPanelEx.h"

#include "TDeviceClass.h"
#include "TDisplayFr.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
constexpr int kTitleHeight = 32;
}

TPanelEx::TPanelEx(QWidget* parent, int index, TDeviceClass* device, MonitorContext* ctx) : QFrame(parent) {
    hide();
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    DisplayFr1 = new TDisplayFr(ctx, device, this);
    const int w = DisplayFr1->width();
    const int h = DisplayFr1->height() + kTitleHeight;
    resize(w, h);
    // Panels line up from the left until one no longer fits. With 485 pixels each on a parent 1000
    // wide, index 2 stands at 485; index 3 would need 970, more than 515, so it goes to the left
    // edge at top 278 + 32 = 310.
    int left = (index - 1) * w;
    int top = 0;
    if (parent && left > parent->width() - w) {
        left = 0;
        top = DisplayFr1->height() + kTitleHeight;
    }
    move(left, top);

    Pan1 = new QWidget(this);
    Pan1->setObjectName(QStringLiteral("Pan1"));
    Pan1->setAutoFillBackground(true);
    Pan1->setGeometry(0, 0, w, kTitleHeight);
    Pan1->installEventFilter(this);
    La_Tital = new QLabel(Pan1);
    La_Tital->setObjectName(QStringLiteral("La_Tital"));
    La_Tital->setGeometry(10, 6, w - 50, kTitleHeight - 10);
    // The label covers most of the title bar, so a drag must be able to start on it too.
    La_Tital->installEventFilter(this);
    But1 = new QPushButton(QStringLiteral("x"), Pan1);
    But1->setObjectName(QStringLiteral("But1"));
    But1->setGeometry(w - 32, 4, 25, 25);
    But1->setAutoDefault(false);
    connect(But1, &QPushButton::clicked, this, &TPanelEx::closePanel);
    DisplayFr1->setGeometry(0, kTitleHeight, w, h - kTitleHeight);

    // Without a device the station name and the title stay empty.
    if (device) {
        FTName = QString::number(device->DevID());
        setText(device->DevName + QStringLiteral("  Addr=") + QString::number(device->DevID()));
    }
    setObjectName(QStringLiteral("PanelEx_") + FTName);
}

QString TPanelEx::Text() const {
    return La_Tital->text();
}
void TPanelEx::setText(const QString& text) {
    La_Tital->setText(text);
}

void TPanelEx::ShowEx() {
    show();
    raise();
    // Must come before the height test, because this call may shrink the bottom area from 66 to
    // 36.
    DisplayFr1->ShowEx();
    if (DisplayFr1->bottomHeight() < 40) {
        // The lower box is 280 high, less the 32 of the title bar.
        const int frameH = 248;
        resize(width(), 280);
        DisplayFr1->setGeometry(0, kTitleHeight, width(), frameH);
    }
}

void TPanelEx::FlashData(uint16_t requestAddr) {
    DisplayFr1->FlashGrid(requestAddr);
}

// The panel is hidden, not deleted, so a later ShowEx finds its grid still loaded.
void TPanelEx::closePanel() {
    hide();
    DisplayFr1->CloseEx();
}

bool TPanelEx::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Pan1 && watched != La_Tital) return QFrame::eventFilter(watched, event);
    // Only the three mouse events are QMouseEvents; every other event passes through.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QFrame::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton &&
            rect().contains(mapFromGlobal(me->globalPosition().toPoint()))) {
            FDragging = true;
            // Global pointer minus position in the parent; the difference stays constant during
            // the drag. Pressing at (700, 300) with the panel at (100, 50) gives (600, 250), and
            // moving to (720, 310) puts the panel at (120, 60).
            FDragOffset = me->globalPosition().toPoint() - pos();
            raise();
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (FDragging) {
            QPoint p = me->globalPosition().toPoint() - FDragOffset;
            // Keep the title bar reachable on the desktop.
            if (parentWidget()) {
                const QRect area = parentWidget()->rect();
                // About 60 pixels stay visible at either side: a panel 485 wide can go left as far
                // as -425.
                p.setX(std::clamp(p.x(), area.left() - width() + 60, area.right() - 60));
                // The inner max keeps the upper bound from falling below the lower one on a very
                // low parent, which std::clamp does not allow.
                p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - kTitleHeight)));
            }
            move(p);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FDragging) {
            FDragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
