/*
 * Builds an Excel-readable workbook from constant XML strings plus one generated worksheet and
 * packs them into a zip. writeParameterTemplate drives it: it opens an AtomicFile, feeds the parts
 * one by one through addPart, closes the zip and only then commits, cancelling the output on any
 * zip failure. sheetXml streams the worksheet, taking its column titles from the two title
 * functions and its style numbers from positions in kStyles. The parts find each other by part
 * name and relationship id, so a renamed part has to change in the content types, the
 * relationships and the parts list together.
 */
#include "ParameterTemplate.h"

#include "SafeFile.h"

#include <QDateTime>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <array>
#include <utility>

namespace workbook {

namespace {

// Default namespace of the generated worksheet; kWorkbook and kStyles spell out the same URI in
// their own text.
const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Cell formats of styles.xml, by index.
constexpr int kStyleText = 1;   // data cells: text, so values keep their decimals
// Position of the third <xf> in the cellXfs of kStyles, which selects font 1, fill 2 and border 1.
// Inserting an <xf> before it shifts this number and the next one.
constexpr int kStyleHeader = 2; // column titles: bold, shaded, boxed, text
// Fourth <xf> of cellXfs: font 2 (bold, 14 point), with neither fill nor border.
constexpr int kStyleTitle = 3;  // the title row

// Parts ending in .rels get their type by extension; the workbook, sheet, styles and properties
// parts each need an Override, whose name starts with "/" although the zip entry does not. A new
// part with its own type needs a line here as well as an entry in the parts list.
const char* const kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
    R"(</Types>)";

// Entry point for readers: the officeDocument relationship leads to the workbook. These targets
// are relative to the package root.
const char* const kPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
    R"(</Relationships>)";

const char* const kAppProperties =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">)"
    R"(<Application>DriveDesk</Application></Properties>)";

// The r:id of the sheet has to equal the Id of the worksheet relationship in kWorkbookRels; here
// both are rId1.
const char* const kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<bookViews><workbookView activeTab="0"/></bookViews>)"
    R"(<sheets><sheet name="Parameters" sheetId="1" r:id="rId1"/></sheets>)"
    R"(</workbook>)";

// Targets are relative to the folder of the workbook part, so "worksheets/sheet1.xml" means
// xl/worksheets/sheet1.xml, the name used in the parts list.
const char* const kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// Cell formats: 0 default, 1 text (numFmtId 49), 2 header, 3 title.
const char* const kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="3">)"
    R"(<font><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font>)"
    R"(<font><b/><sz val="14"/><name val="Calibri"/><family val="2"/></font>)"
    R"(</fonts>)"
    R"(<fills count="3">)"
    R"(<fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFDDEBF7"/><bgColor indexed="64"/></patternFill></fill>)"
    R"(</fills>)"
    R"(<borders count="2">)"
    R"(<border><left/><right/><top/><bottom/><diagonal/></border>)"
    R"(<border><left style="thin"><color auto="1"/></left><right style="thin"><color auto="1"/></right>)"
    R"(<top style="thin"><color auto="1"/></top><bottom style="thin"><color auto="1"/></bottom><diagonal/></border>)"
    R"(</borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="4">)"
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>)"
    R"(<xf numFmtId="49" fontId="1" fillId="2" borderId="1" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf>)"
    R"(<xf numFmtId="49" fontId="2" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/>)"
    R"(</cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(<dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium2" defaultPivotStyle="PivotStyleLight16"/>)"
    R"(</styleSheet>)";

// Widths in characters of columns A to M: function number, name, value, default, unit, max, min,
// property, output mark, address, and three more for the all-columns layout.
constexpr std::array<double, 13> kColumnWidths{10, 34, 12, 12, 8, 12, 12, 10, 8, 10, 10, 10, 10};

// Writes one <c> into the row that is currently open. The column counts from 1 and becomes a
// single letter, so 1 gives "A" and 10 gives "J"; it has to stay within 1 to 26. Cells of a row
// have to be written from left to right.
void writeTextCell(QXmlStreamWriter& xml, int row, int col, int style, const QString& text) {
    xml.writeStartElement(QStringLiteral("c"));
    xml.writeAttribute(QStringLiteral("r"), QChar(u'A' + col - 1) + QString::number(row));
    xml.writeAttribute(QStringLiteral("s"), QString::number(style));
    // An inline string keeps the text inside the sheet, which is why the package carries no shared
    // strings part.
    xml.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
    xml.writeStartElement(QStringLiteral("is"));
    // The stream writer escapes characters such as "&" and "<" itself, so the text is passed
    // unescaped.
    xml.writeTextElement(QStringLiteral("t"), text);
    xml.writeEndElement();
    xml.writeEndElement();
}

// Title i of the list lands in column i + 1, so ten titles fill A to J. The caller must have
// <sheetData> open and call this in ascending row order.
void writeHeaderRow(QXmlStreamWriter& xml, int row, const QStringList& titles) {
    xml.writeStartElement(QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("r"), QString::number(row));
    for (qsizetype i = 0; i < titles.size(); ++i)
        writeTextCell(xml, row, static_cast<int>(i) + 1, kStyleHeader, titles.at(i));
    xml.writeEndElement();
}

// Writes the children of <worksheet> in the order the format's schema prescribes: dimension,
// sheetViews, sheetFormatPr, cols, sheetData, pageMargins. Spreadsheet programs may report a file
// as damaged when that order is changed.
QByteArray sheetXml() {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("worksheet"));
    // Both namespace declarations follow the start tag so that they attach to <worksheet>.
    xml.writeDefaultNamespace(QString::fromLatin1(kMainNs));
    xml.writeNamespace(QString::fromLatin1(kRelNs), QStringLiteral("r"));
    // An empty element takes the attributes written right after it and closes itself, so it has no
    // matching writeEndElement here or below.
    xml.writeEmptyElement(QStringLiteral("dimension"));
    // Ten title columns by three header rows; this range has to follow when a title or a header
    // row is added.
    xml.writeAttribute(QStringLiteral("ref"), QStringLiteral("A1:J3"));

    // The header rows stay in view while the parameters scroll.
    xml.writeStartElement(QStringLiteral("sheetViews"));
    xml.writeStartElement(QStringLiteral("sheetView"));
    xml.writeAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
    xml.writeEmptyElement(QStringLiteral("pane"));
    // Number of rows above the split: with data starting in row 4, rows 1 to 3 are frozen.
    xml.writeAttribute(QStringLiteral("ySplit"), QString::number(kTemplateFirstDataRow - 1));
    xml.writeAttribute(QStringLiteral("topLeftCell"), QStringLiteral("A%1").arg(kTemplateFirstDataRow));
    xml.writeAttribute(QStringLiteral("activePane"), QStringLiteral("bottomLeft"));
    xml.writeAttribute(QStringLiteral("state"), QStringLiteral("frozen"));
    // Puts the cursor on the first data cell, A4, in the pane that scrolls.
    xml.writeEmptyElement(QStringLiteral("selection"));
    xml.writeAttribute(QStringLiteral("pane"), QStringLiteral("bottomLeft"));
    xml.writeAttribute(QStringLiteral("activeCell"), QStringLiteral("A%1").arg(kTemplateFirstDataRow));
    xml.writeAttribute(QStringLiteral("sqref"), QStringLiteral("A%1").arg(kTemplateFirstDataRow));
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeEmptyElement(QStringLiteral("sheetFormatPr"));
    xml.writeAttribute(QStringLiteral("defaultRowHeight"), QStringLiteral("15"));

    xml.writeStartElement(QStringLiteral("cols"));
    // Each width gets its own <col> with min equal to max, counted from 1. The 13 widths cover A
    // to M, three columns more than the titles fill.
    for (size_t i = 0; i < kColumnWidths.size(); ++i) {
        xml.writeEmptyElement(QStringLiteral("col"));
        xml.writeAttribute(QStringLiteral("min"), QString::number(i + 1));
        xml.writeAttribute(QStringLiteral("max"), QString::number(i + 1));
        xml.writeAttribute(QStringLiteral("width"), QString::number(kColumnWidths[i]));
        // No data rows are written, so the column style is what gives the empty cells below the
        // headers their text format. Without it, a value such as 1.50 typed there would be turned
        // into a number and lose its last zero.
        xml.writeAttribute(QStringLiteral("style"), QString::number(kStyleText));
        xml.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("sheetData"));
    xml.writeStartElement(QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("r"), QStringLiteral("1"));
    // The height is in points and takes effect as a fixed height through customHeight on the next
    // line.
    xml.writeAttribute(QStringLiteral("ht"), QStringLiteral("21"));
    xml.writeAttribute(QStringLiteral("customHeight"), QStringLiteral("1"));
    writeTextCell(xml, 1, 1, kStyleTitle, QStringLiteral("Parameters / 参数表"));
    xml.writeEndElement();
    // The two title rows take rows 2 and 3, directly above kTemplateFirstDataRow; another header
    // row would have to move that constant too.
    writeHeaderRow(xml, 2, templateTitlesChinese());
    writeHeaderRow(xml, 3, templateTitlesEnglish());
    xml.writeEndElement();

    // Margins are in inches; the loop below adds all six to this element.
    xml.writeEmptyElement(QStringLiteral("pageMargins"));
    for (const auto& [name, value] :
         {std::pair{"left", "0.7"}, std::pair{"right", "0.7"}, std::pair{"top", "0.75"},
          std::pair{"bottom", "0.75"}, std::pair{"header", "0.3"}, std::pair{"footer", "0.3"}})
        xml.writeAttribute(QString::fromLatin1(name), QString::fromLatin1(value));
    xml.writeEndElement();
    // Flushes the end of the document; anything still open would be closed here too.
    xml.writeEndDocument();
    return out;
}

// Adds one entry to the open archive. False means that the entry could not be opened, that fewer
// bytes were accepted than given, or that closing it reported a zip error.
bool addPart(QuaZip& zip, const QString& name, const QByteArray& data) {
    QuaZipNewInfo info(name);
    // A fixed time keeps the generated template the same from build to build.
    info.dateTime = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, info) || file.write(data) != data.size()) return false;
    file.close();
    // Closing finishes the compressed entry, so the error code is read only afterwards.
    return file.getZipError() == ZIP_OK;
}

} // namespace

// List order is column order, A to J. The English list must keep the same order and length,
// because both rows label the same columns.
QStringList templateTitlesChinese() {
    return {QStringLiteral("功能码"), QStringLiteral("名称"),     QStringLiteral("当前值"),
            QStringLiteral("默认值"), QStringLiteral("单位"),     QStringLiteral("最大值"),
            QStringLiteral("最小值"), QStringLiteral("读写属性"), QStringLiteral("导出"),
            QStringLiteral("地址")};
}

// Entry n names the same column as entry n of the Chinese list; "Unit", for instance, is the fifth
// in both and lands in column E.
QStringList templateTitlesEnglish() {
    return {QStringLiteral("F.Code"),    QStringLiteral("ParameterName"), QStringLiteral("Value"),
            QStringLiteral("Default"),   QStringLiteral("Unit"),          QStringLiteral("Max value"),
            QStringLiteral("Min value"), QStringLiteral("Property"),      QStringLiteral("output"),
            QStringLiteral("address")};
}

// Every failure path returns a non-empty text, so callers can test the result with isEmpty().
QString writeParameterTemplate(const QString& path) {
    AtomicFile out(path);
    if (!out.open()) return QStringLiteral("%1 cannot be written: %2").arg(path, out.error());
    // The archive is written to the device of the AtomicFile and not to the path itself, which
    // leaves the decision to commit or cancel until the end.
    QuaZip zip(out.device());
    // Keeps zip.close() from closing the device, which still belongs to the AtomicFile and is
    // needed for the commit.
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate)) {
        out.cancel();
        return QStringLiteral("%1 cannot be written (zip error %2).").arg(path).arg(zip.getZipError());
    }
    // The array size is fixed at 7 and has to grow with a new part. The sheet is generated here,
    // before the first entry is written.
    const std::array<std::pair<const char*, QByteArray>, 7> parts{{
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kPackageRels},
        {"docProps/app.xml", kAppProperties},
        {"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
        {"xl/styles.xml", kStyles},
        {"xl/worksheets/sheet1.xml", sheetXml()},
    }};
    // Once a part fails, the && skips addPart for the remaining ones.
    bool ok = true;
    for (const auto& [name, data] : parts)
        ok = ok && addPart(zip, QString::fromLatin1(name), data);
    // Closing writes the zip's central directory, without which the archive cannot be opened, so
    // it has to come before the error check and the commit.
    zip.close();
    if (!ok || zip.getZipError() != ZIP_OK) {
        out.cancel();
        return QStringLiteral("%1 cannot be written (zip error %2).").arg(path).arg(zip.getZipError());
    }
    // The output counts as written only when the commit succeeds; its failure is reported with the
    // file's error and not a zip code.
    return out.commit() ? QString() : QStringLiteral("%1 cannot be written: %2").arg(path, out.error());
}

} // namespace workbook
