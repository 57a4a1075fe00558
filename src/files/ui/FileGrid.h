#pragma once
// The grid the readout and batch windows share: read-only cells, one row selected at a time,
// rows as high as the font, a context menu, and the designed column widths.

#include <QList>
#include <QString>

class QTableWidget;
class QWidget;

namespace filesui {
// The status-bar cells the two windows write to.
// The user's language (preferences).
bool english();
} // namespace filesui

QTableWidget* makeFileGrid(QWidget* parent, const QString& objectName, const QList<int>& widths);
