/*
 * Keeps eight text cells on the left of the bar and two permanent labels, the pause notice and the
 * port, on the right. A StatusSlot's numeric value is the index of its cell, so slots, widths and
 * cells must keep the same order. The constructor creates the cells before it writes the zero
 * counters and the captions, since setText reaches straight into the cell array.
 */
#include "MainStatusBar.h"

#include "StatusCell.h"

#include <QLabel>

namespace {
// Minimum widths by cell index, 830 pixels in all before spacing. The array size must match
// m_cells, because the constructor walks both with one index.
constexpr std::array<int, 8> kStatusCellWidths = {80, 60, 90, 60, 90, 100, 300, 50};
}

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("SBar1"));
    setSizeGripEnabled(false);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        // The designed widths are minimums: captions and counters (English, other fonts) grow
        // their cell; the two message cells end a long message with "…".
        auto* cell = new StatusCell(kStatusCellWidths[i], i >= 6, this);
        cell->setObjectName(QStringLiteral("SBar1Panel%1").arg(i));
        // Only the last cell has a stretch factor, so it takes the width left over; the others
        // keep to their own size.
        addWidget(cell, i == 7 ? 1 : 0);
        m_cells[i] = cell;
    }
    m_paused = new QLabel(this);
    m_paused->setObjectName(QStringLiteral("SBarPaused"));
    m_paused->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));
    m_paused->hide();
    addPermanentWidget(m_paused);
    m_port = new QLabel(this);
    m_port->setObjectName(QStringLiteral("SBarPort"));
    m_port->setFrameShape(QFrame::Panel);
    m_port->setFrameShadow(QFrame::Sunken);
    addPermanentWidget(m_port);
    for (StatusSlot counter : {StatusSlot::SentCount, StatusSlot::ReceivedCount, StatusSlot::TimeoutCount})
        setText(counter, QStringLiteral("0"));
    applyLanguage();
}

QString MainStatusBar::text(StatusSlot slot) const {
    return m_cells[size_t(slot)]->fullText();
}

void MainStatusBar::setText(StatusSlot slot, const QString& text) {
    m_cells[size_t(slot)]->setFullText(text);
}

// The minimum width is set anew from each text, plus 8 pixels for the frame, so a long port name
// is not squeezed by the cells.
void MainStatusBar::showPort(const QString& text, bool open) {
    m_port->setText(text);
    m_port->setMinimumWidth(m_port->fontMetrics().horizontalAdvance(text) + 8);
    m_port->setStyleSheet(open ? QString() : QStringLiteral("color: #C00000;"));
}

QString MainStatusBar::portText() const {
    return m_port->text();
}

void MainStatusBar::showPaused(bool paused) {
    if (!paused) {
        m_paused->hide();
        return;
    }
    m_paused->setText(tr("Polling paused"));
    m_paused->setToolTip(tr("Close the serial monitor to resume polling"));
    // Never cut: the notice is the one thing on screen saying why values stand still.
    m_paused->setMinimumWidth(m_paused->fontMetrics().horizontalAdvance(m_paused->text()) + 8);
    m_paused->show();
}

QString MainStatusBar::pausedText() const {
    // isHidden tells whether the label itself was hidden, so the answer is right even while the
    // main window is not on screen; isVisible would be false then.
    return m_paused->isHidden() ? QString() : m_paused->text();
}

void MainStatusBar::applyLanguage() {
    setText(StatusSlot::SentCaption, tr("serial send"));
    setText(StatusSlot::ReceivedCaption, tr("serial receive"));
    setText(StatusSlot::TimeoutCaption, tr("serial overtime"));
}
