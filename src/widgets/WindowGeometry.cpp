/*
 * Restores a window's size and its grid's column widths from stored values, and reads the current
 * ones back for storing. The window and grid are used unchecked, so both must outlive this object.
 */
#include "WindowGeometry.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <utility>

WindowGeometry::WindowGeometry(QWidget* window, QTableWidget* grid, QList<int> designedWidths,
                               int shownColumns)
    : m_window(window), m_grid(grid), m_designed(std::move(designedWidths)), m_shown(shownColumns) {}

void WindowGeometry::apply(int width, int height, const QString& columnWidths,
                           const QStringList& captions) const {
    m_window->resize(width, height);
    const QList<int> widths = gridWidthsFromText(columnWidths, m_designed);
    const QFontMetrics fm = m_grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < m_shown && c < widths.size(); ++c) {
        int w = widths[c];
        // A caption sets the least width: one 70 pixels wide turns a stored 50 into 86.
        if (c < captions.size()) w = std::max(w, fm.horizontalAdvance(captions[c]) + 16);
        m_grid->setColumnWidth(c, w);
    }
}

QString WindowGeometry::columnWidthsText() const {
    QList<int> widths;
    // Columns not shown are written as 1, so with five designed and three shown the list still has
    // five entries.
    for (int c = 0; c < m_designed.size(); ++c)
        widths << (c < m_shown ? m_grid->columnWidth(c) : 1);
    return gridWidthsToText(widths);
}

int WindowGeometry::width() const {
    return m_window->width();
}

int WindowGeometry::height() const {
    return m_window->height();
}
