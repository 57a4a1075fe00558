#pragma once
// The remembered size of a window with a grid and the widths of the grid's columns, kept in the
// window's settings group (any group with width, height and columnWidths, StoredSettings.h).
//
// Usage: a window makes one WindowGeometry for itself and its grid, restores it when it is
// first shown and remembers it when it is resized or closed:
//     m_geometry.restore(*shellWorld().settings.faultLog);
//     m_geometry.remember(shellWorld().settings.faultLog, WindowGeometry::SizeChange::Marks);
// A new size marks the group changed (unless the window only stores its size along with
// another change); the column widths are kept without marking: the window marks its group when
// the user drags a column border, which it sees itself.

#include "GridWidths.h"
#include "StoredSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

class WindowGeometry {
public:
    enum class SizeChange { Marks, Kept };

    // shownColumns: the grid's first columns, which are restored and stored with their width;
    // the columns after them are stored as 1.
    WindowGeometry(QWidget* window, QTableWidget* grid, QList<int> designedWidths, int shownColumns);

    // Sizes the window and its shown columns as stored. captions (when given): a stored width
    // never cuts the column's caption.
    template <class Stored> void restore(const Stored& stored, const QStringList& captions = {}) const {
        apply(stored.width, stored.height, stored.columnWidths, captions);
    }
    // Hands the window's size and column widths to its settings group.
    template <class Stored> void remember(SettingsGroup<Stored>& group, SizeChange sizeChange) const {
        const int w = width();
        const int h = height();
        const QString columns = columnWidthsText();
        auto keep = [&](Stored& s) {
            s.width = w;
            s.height = h;
            s.columnWidths = columns;
        };
        if (sizeChange == SizeChange::Marks && (group->width != w || group->height != h))
            group.update(keep);
        else
            group.remember(keep);
    }
    QString columnWidthsText() const;

private:
    void apply(int width, int height, const QString& columnWidths, const QStringList& captions) const;
    int width() const;
    int height() const;

    QWidget* m_window;
    QTableWidget* m_grid;
    QList<int> m_designed;
    int m_shown;
};
