#pragma once

// The zip package of an Office Open XML workbook: reading its parts with a size limit and finding
// worksheet 1 through the package's relationships.

#include <QByteArray>
#include <QString>

class QuaZip;

namespace workbook {

// True when the package holds a part of that name (part names compare without regard to case).
bool hasPart(QuaZip& zip, const QString& partName);
// Reads one part, uncompressed, into `out`; fails with an error text when it is missing, damaged
// or larger than kMaxXmlBytes.
bool readPart(QuaZip& zip, const QString& partName, QByteArray* out, QString* error);

struct SheetLocation {
    QString workbookPart;      // "xl/workbook.xml"
    QString sheetPart;         // the first worksheet's part, e.g. "xl/worksheets/sheet1.xml"
    QString sharedStringsPart; // empty when the workbook has none
    QString stylesPart;        // empty when the workbook has none
    QString workbookRelsPart;  // the workbook's relationships, e.g. "xl/_rels/workbook.xml.rels"
    QString calcChainPart;     // the formula calculation order; empty when the workbook has none
};

// Follows _rels/.rels to the workbook, its first <sheet> to the worksheet's relationship and
// the workbook's relationships to the shared strings and styles.
bool locateFirstSheet(QuaZip& zip, SheetLocation* location, QString* error);

// A relationship target resolved against the folder of the part that names it; "/x" is from
// the package root, ".." climbs.
QString resolvePartName(const QString& sourcePart, const QString& target);

} // namespace workbook

namespace workbook {

// Cell text in OOXML escapes characters XML cannot carry as "_xHHHH_" (and a literal "_x" that
// would read as such an escape as "_x005F_x").
QString encodeCellText(const QString& text);
QString decodeCellText(const QString& text);

} // namespace workbook
