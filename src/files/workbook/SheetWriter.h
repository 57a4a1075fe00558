#pragma once

// Rewrites a worksheet part of a template: rows before the first data row stay byte for byte as
// the template has them (header rows), rows from it on are replaced by the exported cells, and
// <dimension> is set to the new used range. Everything else of the part is copied unchanged.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

#include <functional>
#include <vector>

namespace workbook {

// Returns an empty string on success, else the error text.
QString rewriteSheet(const QByteArray& templateXml, int firstRow, const std::vector<QStringList>& cells,
                     const std::function<void(int)>& progress, QByteArray* out);

// A copy of an XML part without the elements `drop` picks (by local name and attributes); the
// rest stays as written. Returns an empty string on success, else the error text.
QString
dropElements(const QByteArray& xml,
             const std::function<bool(QStringView localName, const QXmlStreamAttributes& attrs)>& drop,
             QByteArray* out);

} // namespace workbook
