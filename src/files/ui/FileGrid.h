#pragma once
// The grid the readout and batch windows share: read-only cells, one row selected at a time,
// rows as high as the font, a context menu, and the designed column widths.

#include <QList>
#include <QString>

class QTableWidget;
class QWidget;

QTableWidget* makeFileGrid(QWidget* parent, const QString& objectName, const QList<int>& widths);
