/*
 * Builds a read-only table grid whose column count and widths both come from one list, and answers
 * whether the preferences ask for English.
 */
#include "FileGrid.h"

#include "Preferences.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget* makeFileGrid(QWidget* parent, const QString& objectName, const QList<int>& widths) {
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(objectName);
    // The columns must exist before their widths are set below; a list of seven widths gives seven
    // columns.
    grid->setColumnCount(static_cast<int>(widths.size()));
    // Starts with one empty row.
    grid->setRowCount(1);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c]);
    return grid;
}

namespace filesui {

bool english() {
    return preferences().english;
}

} // namespace filesui
