#pragma once
// The commissioning report as an A4 PDF, drawn by Qt's own PDF writer from a rich-text
// document. The fonts are embedded (subsets with their Unicode maps), so Chinese and English
// both show on any reader and can be searched and copied. Needs a QGuiApplication (the offscreen
// platform is enough) for the fonts; no widgets.

#include <QString>

struct CommissioningReport;

// The report as rich text (HTML subset of QTextDocument); pictures are named "report:scope".
QString reportHtml(const CommissioningReport& report);

// The PDF with the characters of its text maps made the ones a reader searches for (ideographs
// rather than radicals sharing their glyphs, spaces rather than tabs). Same size.
QByteArray readableTextMaps(QByteArray pdf);

// Writes the report to path through a temporary file. False, with the reason in *error
// (naming the file), when it could not be written; an old file of that name is then intact.
bool writeReportPdf(const CommissioningReport& report, const QString& path, QString* error);
