/*
 * Presents the message log's current banner entry as red text in a sunken frame. The log holds the
 * position, so each call of advance moves it on, and the frame hides itself when nothing is left
 * to show.
 */
#include "FaultBanner.h"

#include "MessageLog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

FaultBanner::FaultBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel3"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setMinimumWidth(420);
    installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("La_Fault"));
    m_label->setStyleSheet(QStringLiteral("color: #C00000;"));
    // The label takes the mouse events over its own area, so it needs the filter as well as the
    // frame.
    m_label->installEventFilter(this);
    layout->addWidget(m_label);
    hide();
}

void FaultBanner::advance(MessageLog& log) {
    if (!log.advanceBanner()) {
        hide();
        return;
    }
    // If the lookup finds no entry, the label keeps its previous text.
    if (LogEntry* m = log.entry(log.bannerIndex)) m_label->setText(m->text);
    show();
}

void FaultBanner::applyFixedFont() {
    QFont f = m_label->font();
    f.setBold(true);
    f.setPointSize(18);
    m_label->setFont(f);
}

QString FaultBanner::text() const {
    return m_label->text();
}

bool FaultBanner::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == this || watched == m_label) && event->type() == QEvent::MouseButtonDblClick) {
        emit doubleClicked();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
