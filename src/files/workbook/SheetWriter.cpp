/*
 * Builds a worksheet part in two passes over the same template XML. The first pass gathers the
 * column, row and cell styles, the row heights and the extent of the kept rows into a
 * TemplateLayout. The second pass streams the template token by token into a writer, puts the
 * exported cells in place of the rows from the first data row on, and looks up their styles in
 * that layout. The passes cannot be merged, because the dimension element stands before the cell
 * table and needs the final extent. The filter that drops elements from other XML parts uses the
 * same token copying.
 */
#include "SheetWriter.h"

#include "OoxmlPackage.h"
#include "SheetReader.h"
#include "Workbook.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <climits>
#include <map>

namespace workbook {

namespace {

// The rewriting readers run without namespace processing, so prefixes are cut off here: "x:row"
// gives "row", and "row" comes back unchanged. The result is a view into the argument and lives
// only as long as its text.
QStringView localName(QStringView qualified) {
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// Bounding box of 1-based cell positions. The minimums start at INT_MAX and the maximums at 0, so
// the first add() sets all four.
struct Extent {
    int minRow = INT_MAX;
    int maxRow = 0;
    int minCol = INT_MAX;
    int maxCol = 0;

    void add(int row, int col) {
        minRow = std::min(minRow, row);
        maxRow = std::max(maxRow, row);
        minCol = std::min(minCol, col);
        maxCol = std::max(maxCol, col);
    }
    // maxRow stays 0 until a cell is added, so 0 means empty and gives "A1". Cells at (1, 1) and
    // (4, 3) give "A1:C4"; a single cell gives its own reference without a colon.
    QString reference() const {
        if (maxRow == 0) return QStringLiteral("A1");
        const QString from = cellReference(minRow, minCol);
        const QString to = cellReference(maxRow, maxCol);
        return from == to ? from : from + u':' + to;
    }
};

// One col element of the template: min and max are 1-based column numbers, both inclusive, and
// style is the text of its style attribute, copied through without being interpreted.
struct ColumnStyle {
    int min = 0;
    int max = 0;
    QString style;
};

// What the template says about the cells to come: the styles of its columns, of its rows and
// cells from the first data row on, and the extent of the rows that stay.
struct TemplateLayout {
    std::vector<ColumnStyle> columns;
    std::map<int, QString> rowStyles;                    // rows with customFormat="1"
    std::map<int, std::map<int, QString>> cellStyles;    // template cells from the first data row
    std::map<int, std::pair<QString, QString>> rowAttrs; // row height (ht, customHeight)
    // Cells in rows before the first data row, empty ones included; the new dimension starts from
    // this extent.
    Extent kept;

    // The most specific style wins: cell, then row, then column. A template row that has styled
    // cells, but none in this column, still falls through to the row and column styles. An empty
    // result means the cell is written without a style attribute.
    QString styleOf(int row, int col) const {
        if (const auto r = cellStyles.find(row); r != cellStyles.end()) {
            if (const auto c = r->second.find(col); c != r->second.end()) return c->second;
        }
        if (const auto r = rowStyles.find(row); r != rowStyles.end()) return r->second;
        for (const ColumnStyle& column : columns) {
            if (col >= column.min && col <= column.max) return column.style;
        }
        return {};
    }
};

// XML Schema booleans may be spelled either way, and templates may use both.
bool isTrue(QStringView value) {
    return value == u"1" || value == u"true";
}

// A missing attribute gives an empty string, so callers treat missing and empty alike.
QString attr(const QXmlStreamAttributes& attrs, const char* name) {
    return attrs.value(QLatin1StringView(name)).toString();
}

// Collects the template's layout: column styles, and from the first data row on the styles and
// heights of rows and the styles of cells.
class TemplateScanner {
public:
    TemplateScanner(int firstRow, TemplateLayout* layout) : m_firstRow(firstRow), m_layout(layout) {}

    // The reader keeps its default namespace processing here, so name() is already the local name
    // and prefixed templates match too. An invalid cell reference ends the scan at once; XML
    // damage shows only after the loop, because the reader then simply reports its end.
    QString scan(const QByteArray& xml) {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement()) continue;
            const QXmlStreamAttributes attrs = reader.attributes();
            if (reader.name() == u"col" && !attr(attrs, "style").isEmpty())
                m_layout->columns.push_back({attrs.value(QLatin1StringView("min")).toInt(),
                                             attrs.value(QLatin1StringView("max")).toInt(),
                                             attr(attrs, "style")});
            else if (reader.name() == u"row")
                onRow(attrs);
            else if (reader.name() == u"c" && !onCell(attrs))
                return QStringLiteral("The template's worksheet has an invalid cell reference.");
        }
        if (reader.hasError())
            return QStringLiteral("The template's worksheet is damaged: %1").arg(reader.errorString());
        return {};
    }

private:
    // A row without a usable number follows the one before it: after row 4 it counts as row 5. The
    // column counter restarts even for rows that are kept, since their cells are still counted for
    // the extent. Styles and heights matter only from the first data row on, because earlier rows
    // are copied whole.
    void onRow(const QXmlStreamAttributes& attrs) {
        bool ok = false;
        const int r = attrs.value(QLatin1StringView("r")).toInt(&ok);
        m_row = ok ? r : m_row + 1;
        m_col = 0;
        if (m_row < m_firstRow) return;
        if (isTrue(attrs.value(QLatin1StringView("customFormat"))))
            m_layout->rowStyles[m_row] = attr(attrs, "s");
        if (isTrue(attrs.value(QLatin1StringView("customHeight"))))
            m_layout->rowAttrs[m_row] = {attr(attrs, "ht"), attr(attrs, "customHeight")};
    }

    // A cell without a reference sits one column right of the previous one: after C4 comes D4. A
    // given reference overrides both row and column, and m_col follows it so that later cells
    // count on from there.
    bool onCell(const QXmlStreamAttributes& attrs) {
        int row = std::max(m_row, 1);
        int col = m_col + 1;
        const QStringView ref = attrs.value(QLatin1StringView("r"));
        if (!ref.isEmpty() && !parseCellReference(ref, &row, &col)) return false;
        m_col = col;
        if (row < m_firstRow)
            m_layout->kept.add(row, col);
        else if (!attr(attrs, "s").isEmpty())
            m_layout->cellStyles[row][col] = attr(attrs, "s");
        return true;
    }

    int m_firstRow;
    TemplateLayout* m_layout;
    int m_row = 0;
    int m_col = 0;
};

// Copies the reader's current token, names and attributes as they are written (prefixes and
// namespace declarations included; the reader does no namespace processing).
void copyToken(QXmlStreamReader& reader, QXmlStreamWriter& writer) {
    // Document start and end are left to the callers; token kinds without a case here write
    // nothing.
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        writer.writeStartElement(reader.qualifiedName().toString());
        for (const QXmlStreamAttribute& attr : reader.attributes())
            writer.writeAttribute(attr.qualifiedName().toString(), attr.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        writer.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        if (reader.isCDATA())
            writer.writeCDATA(reader.text().toString());
        else
            writer.writeCharacters(reader.text().toString());
        break;
    case QXmlStreamReader::Comment:
        writer.writeComment(reader.text().toString());
        break;
    case QXmlStreamReader::ProcessingInstruction:
        writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                          reader.processingInstructionData().toString());
        break;
    default:
        break;
    }
}

// Expects the reader on a start element and leaves it on the matching end element, already copied,
// so the caller's next readNext() moves to whatever follows. Reading beyond that end here would
// lose a token.
void copyElement(QXmlStreamReader& reader, QXmlStreamWriter& writer) {
    int depth = 0;
    do {
        copyToken(reader, writer);
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement())
            --depth;
        if (depth > 0) reader.readNext();
    } while (depth > 0 && !reader.atEnd() && !reader.hasError());
}

// The second pass. An object serves for one run(), which consumes the reader. Cells, progress
// callback and layout are held by reference and must outlive it.
class SheetRewriter {
public:
    SheetRewriter(const QByteArray& xml, int firstRow, const std::vector<QStringList>& cells,
                  const std::function<void(int)>& progress, const TemplateLayout& layout, QByteArray* out)
        : m_reader(xml), m_writer(out), m_firstRow(firstRow), m_cells(cells), m_progress(progress),
          m_layout(layout) {
        m_reader.setNamespaceProcessing(false);
        // The extent must be complete before streaming starts. Empty values are left out because
        // writeCell() writes nothing for them. With firstRow 5, a value at i = 2, j = 3 lies at
        // row 7, column 4 and so extends the range to D7.
        Extent extent = layout.kept;
        for (size_t i = 0; i < cells.size(); ++i) {
            for (qsizetype j = 0; j < cells[i].size(); ++j) {
                if (!cells[i].at(j).isEmpty())
                    extent.add(firstRow + static_cast<int>(i), static_cast<int>(j) + 1);
            }
        }
        m_dimension = extent.reference();
    }

    QString run() {
        bool sawSheetData = false;
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            // The XML declaration is written anew rather than copied, since the writer produces
            // UTF-8 whatever encoding the template declared.
            if (m_reader.tokenType() == QXmlStreamReader::StartDocument) {
                m_writer.writeStartDocument(QStringLiteral("1.0"), true);
            } else if (m_reader.isStartElement() && localName(m_reader.qualifiedName()) == u"dimension") {
                m_writer.writeStartElement(m_reader.qualifiedName().toString());
                // The old ref is left out here because the new one is added below, and a repeated
                // attribute would make the XML ill-formed.
                for (const QXmlStreamAttribute& attr : m_reader.attributes()) {
                    if (attr.qualifiedName() != u"ref")
                        m_writer.writeAttribute(attr.qualifiedName().toString(), attr.value().toString());
                }
                m_writer.writeAttribute(QStringLiteral("ref"), m_dimension);
                // This consumes the end tag as well, so the main loop does not see it and the
                // writer has to close the element itself.
                m_reader.skipCurrentElement();
                m_writer.writeEndElement();
            } else if (m_reader.isStartElement() && localName(m_reader.qualifiedName()) == u"sheetData") {
                sawSheetData = true;
                rewriteSheetData();
            } else if (m_reader.tokenType() == QXmlStreamReader::EndDocument) {
                m_writer.writeEndDocument();
            } else {
                copyToken(m_reader, m_writer);
            }
        }
        // Damage is checked first: a broken part may end before its cell table, and then the
        // missing table is only a consequence.
        if (m_reader.hasError())
            return QStringLiteral("The template's worksheet is damaged: %1").arg(m_reader.errorString());
        if (!sawSheetData) return QStringLiteral("The template's worksheet has no cell table.");
        return {};
    }

private:
    void rewriteSheetData() {
        const QString qualified = m_reader.qualifiedName().toString();
        // New elements must carry the prefix of the template's own: "x:sheetData" gives "x:", and
        // "sheetData" gives an empty prefix.
        m_prefix = qualified.left(qualified.size() - QStringLiteral("sheetData").size());
        copyToken(m_reader, m_writer);
        int row = 0;
        while (!m_reader.atEnd()) {
            m_reader.readNext();
            // Every child element is consumed whole, by copying or by skipping, so an end element
            // seen at this level can only be that of sheetData itself. A new branch must keep to
            // this, or the loop would stop too early.
            if (m_reader.isEndElement()) break;
            if (m_reader.isStartElement() && localName(m_reader.qualifiedName()) == u"row") {
                bool ok = false;
                const int r = m_reader.attributes().value(QLatin1StringView("r")).toInt(&ok);
                row = ok ? r : row + 1;
                if (row < m_firstRow)
                    copyElement(m_reader, m_writer);
                else
                    m_reader.skipCurrentElement();
            } else if (m_reader.isStartElement()) {
                m_reader.skipCurrentElement();
            } else {
                copyToken(m_reader, m_writer);
            }
        }
        // The new rows come after the kept ones and before the closing tag, which the loop
        // consumed without copying.
        writeRows();
        m_writer.writeEndElement();
    }

    // Writes one row element per entry of m_cells, even if all its values are empty, so that row
    // styles and heights survive. Template rows beyond the last entry disappear. Progress is
    // reported while the XML is still being built in memory, before the workbook is saved.
    void writeRows() {
        for (size_t i = 0; i < m_cells.size(); ++i) {
            const int row = m_firstRow + static_cast<int>(i);
            m_writer.writeStartElement(m_prefix + QStringLiteral("row"));
            m_writer.writeAttribute(QStringLiteral("r"), QString::number(row));
            if (const auto it = m_layout.rowStyles.find(row); it != m_layout.rowStyles.end()) {
                m_writer.writeAttribute(QStringLiteral("s"), it->second);
                m_writer.writeAttribute(QStringLiteral("customFormat"), QStringLiteral("1"));
            }
            if (const auto it = m_layout.rowAttrs.find(row); it != m_layout.rowAttrs.end()) {
                m_writer.writeAttribute(QStringLiteral("ht"), it->second.first);
                m_writer.writeAttribute(QStringLiteral("customHeight"), it->second.second);
            }
            const QStringList& values = m_cells[i];
            for (qsizetype j = 0; j < values.size(); ++j)
                writeCell(row, static_cast<int>(j) + 1, values.at(j));
            m_writer.writeEndElement();
            if (m_progress) m_progress(row);
        }
    }

    // The text is stored in the cell itself as an inline string, so the template's shared strings
    // need no change. Numbers are written as text in the same way.
    void writeCell(int row, int col, const QString& text) {
        // The front() and back() calls below rely on this return, as they need at least one
        // character.
        if (text.isEmpty()) return;
        m_writer.writeStartElement(m_prefix + QStringLiteral("c"));
        m_writer.writeAttribute(QStringLiteral("r"), cellReference(row, col));
        const QString style = m_layout.styleOf(row, col);
        if (!style.isEmpty()) m_writer.writeAttribute(QStringLiteral("s"), style);
        m_writer.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
        m_writer.writeStartElement(m_prefix + QStringLiteral("is"));
        m_writer.writeStartElement(m_prefix + QStringLiteral("t"));
        // Leading and trailing spaces are part of a parameter name or value; XML would drop them.
        if (text.front().isSpace() || text.back().isSpace())
            m_writer.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        m_writer.writeCharacters(encodeCellText(text));
        m_writer.writeEndElement();
        m_writer.writeEndElement();
        m_writer.writeEndElement();
    }

    QXmlStreamReader m_reader;
    QXmlStreamWriter m_writer;
    int m_firstRow;
    const std::vector<QStringList>& m_cells;
    const std::function<void(int)>& m_progress;
    const TemplateLayout& m_layout;
    QString m_dimension;
    QString m_prefix;
};

} // namespace

// The scan has to finish before the rewriter is built, since its constructor already reads the
// layout. If the scan fails, *out is left untouched; if the rewriting fails, it may hold part of a
// document, so use it only when the returned text is empty.
QString rewriteSheet(const QByteArray& templateXml, int firstRow, const std::vector<QStringList>& cells,
                     const std::function<void(int)>& progress, QByteArray* out) {
    TemplateLayout layout;
    if (QString error = TemplateScanner(firstRow, &layout).scan(templateXml); !error.isEmpty()) return error;
    out->clear();
    SheetRewriter rewriter(templateXml, firstRow, cells, progress, layout, out);
    return rewriter.run();
}

// `drop` is asked about start elements as they are reached; once it picks one, the whole subtree
// is skipped and its descendants are not offered. On an error *out may hold a partial copy.
QString
dropElements(const QByteArray& xml,
             const std::function<bool(QStringView localName, const QXmlStreamAttributes& attrs)>& drop,
             QByteArray* out) {
    out->clear();
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    QXmlStreamWriter writer(out);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.tokenType() == QXmlStreamReader::StartDocument)
            writer.writeStartDocument(QStringLiteral("1.0"), true);
        else if (reader.isStartElement() && drop(localName(reader.qualifiedName()), reader.attributes()))
            reader.skipCurrentElement();
        else
            copyToken(reader, writer);
    }
    if (reader.hasError()) return QStringLiteral("The template is damaged: %1").arg(reader.errorString());
    return {};
}

} // namespace workbook
