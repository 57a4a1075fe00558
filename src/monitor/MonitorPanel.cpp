/*
 * Wraps one drive's monitoring frame in a movable child window of the desktop, with a title bar
 * for dragging and a close button. Showing the panel refreshes the frame and then settles the
 * position: the first time on a visible desktop it looks for a free place, later it just pulls the
 * panel back inside. Replies, status changes and the off-line state pass straight through to the
 * frame. Closing hides the panel without destroying it, so its place is kept for the next showing.
 */
#include "MonitorPanel.h"

#include "Device.h"
#include "MonitorFrame.h"
#include "PanelPlacement.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>

namespace {
constexpr int kTitleHeight = 32;

// Watches the desktop for the panel: its first showing places a panel that waited for it, and
// every resize keeps the panel inside.
class DesktopWatch : public QObject {
public:
    // Owned by the panel, so that it goes (and stops watching) with it.
    DesktopWatch(QWidget* desktop, QObject* owner, std::function<void()> onChange)
        : QObject(owner), m_desktop(desktop), m_onChange(std::move(onChange)) {
        desktop->installEventFilter(this);
    }
    // Returns false so that the desktop still handles its own events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_desktop && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            m_onChange();
        return false;
    }

private:
    QObject* m_desktop;
    std::function<void()> m_onChange;
};
} // namespace

MonitorPanel::MonitorPanel(QWidget* parent, int index, Device* device, MonitorContext* ctx) : QFrame(parent) {
    // An explicit hide keeps Qt from showing this child along with its parent, and otherPanels and
    // keepOnDesktop rely on isHidden.
    hide();
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    m_frame = new MonitorFrame(ctx, device, this);
    const int w = m_frame->width();
    const int h = m_frame->height() + kTitleHeight;
    resize(w, h);
    // The designed first place; showPanel puts the panel where it covers no other one.
    int left = (index - 1) * w;
    // Indexes count from 1. With a width of 485 on a desktop 1000 wide, panel 2 starts at 485;
    // panel 3 would start at 970, past the limit of 515, and goes to the left edge at 278 + 32 =
    // 310.
    int top = 0;
    if (parent && left > parent->width() - w) {
        left = 0;
        top = m_frame->height() + kTitleHeight;
    }
    move(left, top);
    if (parent) new DesktopWatch(parent, this, [this] { keepOnDesktop(); });

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("Pan1"));
    m_titleBar->setAutoFillBackground(true);
    m_titleBar->setGeometry(0, 0, w, kTitleHeight);
    m_titleBar->installEventFilter(this);
    m_titleLabel = new QLabel(m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("La_Tital"));
    m_titleLabel->setGeometry(10, 6, w - 50, kTitleHeight - 10);
    // The label covers much of the title bar and gets the mouse first, so dragging needs the
    // filter here too.
    m_titleLabel->installEventFilter(this);
    m_closeButton = new QPushButton(QStringLiteral("x"), m_titleBar);
    m_closeButton->setObjectName(QStringLiteral("But1"));
    m_closeButton->setGeometry(w - 32, 4, 25, 25);
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &MonitorPanel::closePanel);
    m_frame->setGeometry(0, kTitleHeight, w, h - kTitleHeight);

    if (device) {
        m_stationKey = QString::number(device->station());
        setText(device->name + QStringLiteral("  Addr=") + QString::number(device->station()));
    }
    setObjectName(QStringLiteral("PanelEx_") + m_stationKey);
}

QString MonitorPanel::Text() const {
    return m_titleLabel->text();
}
void MonitorPanel::setText(const QString& text) {
    m_titleLabel->setText(text);
}

// The position is settled last, because keepOnDesktop skips a hidden panel and needs the final
// size. In the short form 280 is the 32 of the title plus 248 for the frame.
void MonitorPanel::showPanel() {
    show();
    raise();
    m_frame->showFrame();
    if (m_frame->bottomHeight() < 40) {
        const int frameH = 248;
        resize(width(), 280);
        m_frame->setGeometry(0, kTitleHeight, width(), frameH);
    }
    keepOnDesktop();
}

// Tests isHidden rather than isVisible, so panels opened before the desktop itself is shown count
// as well.
std::vector<QRect> MonitorPanel::otherPanels() const {
    std::vector<QRect> others;
    if (!parentWidget()) return others;
    for (auto* p : parentWidget()->findChildren<MonitorPanel*>(Qt::FindDirectChildrenOnly))
        if (p != this && !p->isHidden()) others.push_back(p->geometry());
    return others;
}

void MonitorPanel::keepOnDesktop() {
    QWidget* desk = parentWidget();
    // Until the desktop is shown its size means nothing; the watch calls again then.
    if (!desk || !desk->isVisible() || isHidden()) return;
    // Set once and not reset by closing, so a place the user chose is later clamped but not
    // searched anew.
    if (!m_placed) {
        m_placed = true;
        move(placeNewPanel(desk->size(), size(), otherPanels()));
        return;
    }
    const QPoint p = clampToDesktop(pos(), size(), desk->size());
    if (p != pos()) move(p);
}

void MonitorPanel::refresh(uint16_t requestAddr) {
    // Only replies refresh a panel: the station answers, so it is on-line again.
    m_frame->setOffline(false);
    // Runs after the off-line flag is cleared; otherwise the new values would be painted as "-.-".
    m_frame->refreshGrid(requestAddr);
}

void MonitorPanel::showStatus(int bits) {
    m_frame->showStatus(bits);
}

void MonitorPanel::setOffline(bool offline) {
    m_frame->setOffline(offline);
}

// closeFrame stores changed column widths and clears the flag bit that showFrame set in the device
// image.
void MonitorPanel::closePanel() {
    hide();
    m_frame->closeFrame();
}

bool MonitorPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_titleBar && watched != m_titleLabel) return QFrame::eventFilter(watched, event);
    // Only mouse events are looked at as such: the type is checked before the cast.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QFrame::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton &&
            rect().contains(mapFromGlobal(me->globalPosition().toPoint()))) {
            m_dragging = true;
            // Global pointer position minus panel position: a press at (500, 300) on a panel at
            // (100, 50) gives (400, 250), and a move to (520, 310) then puts the panel at (120,
            // 60).
            m_dragOffset = me->globalPosition().toPoint() - pos();
            raise();
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (m_dragging) {
            QPoint p = me->globalPosition().toPoint() - m_dragOffset;
            // Keep the title bar reachable on the desktop.
            if (parentWidget()) {
                const QRect area = parentWidget()->rect();
                // Leaves about 60 pixels in reach at either side: a panel 485 wide on a desktop
                // 1000 wide keeps x within -425..939.
                p.setX(std::clamp(p.x(), area.left() - width() + 60, area.right() - 60));
                // The inner max keeps the upper bound from falling below the lower one on a very
                // low desktop, which std::clamp does not allow.
                p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - kTitleHeight)));
            }
            move(p);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Whichever button is released ends the drag; without a drag the event goes on to the base
        // class.
        if (m_dragging) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
