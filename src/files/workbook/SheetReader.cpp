/*
 * Turns the first worksheet of an Office Open XML workbook into a Sheet that holds the shown text
 * of each non-empty cell and, for numeric cells, the stored number as well. readOoxml loads the
 * shared strings and cell formats before the sheet, because cells refer to both by index.
 * SheetParser then streams through the rows and cells, tracking the current position so that cells
 * without a reference still get a place. The first problem found ends the reading with an error
 * text.
 */
#include "SheetReader.h"

#include "OoxmlPackage.h"

#include <QXmlStreamReader>

#include <quazip.h>

namespace workbook {

namespace {

// The text of a string item (<si> or <is>): its plain <t> or the <t> of its rich-text runs;
// phonetic runs (<rPh>) are not part of the text shown.
QString readStringItem(QXmlStreamReader& reader) {
    QString text;
    // Remembered because the same loop serves <si> and <is>; it ends at the closing tag of
    // whichever element it started on.
    const QString itemName = reader.name().toString();
    while (reader.readNext() != QXmlStreamReader::Invalid && !reader.atEnd()) {
        if (reader.isEndElement() && reader.name() == itemName) break;
        if (!reader.isStartElement()) continue;
        if (reader.name() == u"rPh")
            reader.skipCurrentElement();
        else if (reader.name() == u"t")
            text += reader.readElementText();
    }
    // Decoding waits until the runs are joined, so it happens once for the whole text.
    return decodeCellText(text);
}

// A missing attribute and one that is not an integer both give the fallback.
int intAttribute(const QXmlStreamAttributes& attrs, QLatin1StringView name, int fallback) {
    bool ok = false;
    const int value = attrs.value(name).toInt(&ok);
    return ok ? value : fallback;
}

// A cell as stored, before indexes and formats are applied. The type is empty when the attribute
// is absent, which the format defines as a number.
struct RawCell {
    QString type; // the t attribute
    int style = 0;
    QString value; // <v>, or the inline string's text
};

// Starts on <c> and leaves the reader on </c>, so the caller's loop goes on with the next cell. A
// formula (<f>) is skipped; the result stored in <v> is used.
RawCell readCell(QXmlStreamReader& reader) {
    RawCell cell;
    // Taken first, since the attributes are gone once the reader moves to a child element.
    const QXmlStreamAttributes attrs = reader.attributes();
    cell.type = attrs.value(QLatin1StringView("t")).toString();
    cell.style = intAttribute(attrs, QLatin1StringView("s"), 0);
    while (reader.readNextStartElement()) {
        if (reader.name() == u"v")
            cell.value = reader.readElementText();
        else if (reader.name() == u"is")
            cell.value = readStringItem(reader);
        else
            reader.skipCurrentElement();
    }
    return cell;
}

// The text a cell shows; nullopt for a shared-string index outside the table.
std::optional<QString> cellText(const RawCell& cell, const QStringList& sharedStrings,
                                const std::vector<NumberFormat>& cellFormats) {
    // The value is an index from 0: with three shared strings, 0 to 2 are valid and 3 gives
    // nullopt.
    if (cell.type == u"s") {
        bool ok = false;
        const int index = cell.value.trimmed().toInt(&ok);
        if (!ok || index < 0 || index >= sharedStrings.size()) return std::nullopt;
        return sharedStrings.at(index);
    }
    // Only "str" is decoded here, as readStringItem has already decoded inline strings. A second
    // pass would alter text: "_x005F_x0041_" becomes the literal "_x0041_" once and "A" if decoded
    // again.
    if (cell.type == u"inlineStr" || cell.type == u"str" || cell.type == u"e" || cell.type == u"d")
        return cell.type == u"str" ? decodeCellText(cell.value) : cell.value;
    if (cell.type == u"b")
        return cell.value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (cell.value.isEmpty()) return QString();
    // A style index outside the table, or a workbook without styles, falls back to a default
    // NumberFormat.
    const bool styled = cell.style >= 0 && static_cast<size_t>(cell.style) < cellFormats.size();
    return formatNumber(cell.value, styled ? cellFormats[static_cast<size_t>(cell.style)] : NumberFormat{});
}

// Parser for a single pass over one sheet. It keeps references to the strings and formats, so both
// must outlive it.
class SheetParser {
public:
    SheetParser(const QByteArray& xml, const QStringList& sharedStrings,
                const std::vector<NumberFormat>& formats)
        : m_reader(xml), m_sharedStrings(sharedStrings), m_formats(formats) {}

    bool parse(Sheet* sheet, QString* error) {
        while (!m_reader.atEnd() && m_error.isEmpty()) {
            m_reader.readNext();
            if (m_reader.isStartElement() && m_reader.name() == u"row")
                startRow();
            else if (m_reader.isStartElement() && m_reader.name() == u"c")
                takeCell(sheet);
        }
        // An error set by startRow or takeCell takes precedence; XML damage, such as a file cut
        // short, is reported only when there is none.
        if (m_error.isEmpty() && m_reader.hasError())
            m_error = QStringLiteral("Worksheet 1 is damaged: %1 (line %2)")
                          .arg(m_reader.errorString())
                          .arg(m_reader.lineNumber());
        if (!m_error.isEmpty()) {
            *error = m_error;
            return false;
        }
        // Relies on the cell keys being sorted by row first. With text in rows 4 to 9,
        // firstUsedRow is 4 and usedRows is 6, counting blank rows in between.
        if (!sheet->cells.empty()) {
            sheet->firstUsedRow = sheet->cells.begin()->first.first;
            sheet->usedRows = sheet->cells.rbegin()->first.first - sheet->firstUsedRow + 1;
        }
        return true;
    }

private:
    void startRow() {
        // A row without a number follows the previous one: after row 4 it is row 5.
        const int row = intAttribute(m_reader.attributes(), QLatin1StringView("r"), m_row + 1);
        if (row < 1 || row > kMaxRow) {
            m_error = QStringLiteral("Worksheet 1 has a row number out of range (%1).").arg(row);
            return;
        }
        m_row = row;
        // The first cell without a reference in this row then lands in column 1.
        m_col = 0;
    }

    // Places a cell, reads it and stores it. An explicit reference overrides the position counted
    // so far, its row included.
    void takeCell(Sheet* sheet) {
        const QStringView ref = m_reader.attributes().value(QLatin1StringView("r"));
        int row = m_row < 1 ? 1 : m_row;
        int col = m_col + 1;
        if (!ref.isEmpty() && !parseCellReference(ref, &row, &col)) {
            m_error = QStringLiteral("Worksheet 1 has an invalid cell reference \"%1\".").arg(ref.toString());
            return;
        }
        // Reached only by counting on without references, since parseCellReference rejects such
        // columns itself.
        if (col > kMaxCol) {
            m_error = QStringLiteral("Worksheet 1 has a cell beyond the last column.");
            return;
        }
        // Saved for the next cell: after C5, a cell without a reference becomes D5.
        m_row = row;
        m_col = col;
        // Empty cells count too, so the limit bounds the work done and not just the cells stored.
        if (++m_cellCount > kMaxCells) {
            m_error = QStringLiteral("Worksheet 1 has more than %1 cells; it is not read.").arg(kMaxCells);
            return;
        }
        const RawCell cell = readCell(m_reader);
        const std::optional<QString> text = cellText(cell, m_sharedStrings, m_formats);
        if (!text) {
            m_error = QStringLiteral("Worksheet 1 refers to a shared string that does not exist (cell %1).")
                          .arg(cellReference(row, col));
            return;
        }
        // A cell absent from the map is therefore an empty one; styled cells without a value leave
        // no entry.
        if (text->isEmpty()) return;
        sheet->cells[{row, col}] = *text;
        // The type check matters because a shared-string cell also holds digits in its value, but
        // they are an index.
        if (cell.type.isEmpty() || cell.type == u"n") {
            bool ok = false;
            const double value = cell.value.trimmed().toDouble(&ok);
            if (ok) sheet->numbers[{row, col}] = value;
        }
    }

    QXmlStreamReader m_reader;
    const QStringList& m_sharedStrings;
    const std::vector<NumberFormat>& m_formats;
    // Empty while all is well; setting it ends the loop in parse.
    QString m_error;
    int m_row = 0;
    int m_col = 0;
    qint64 m_cellCount = 0;
};

QString damaged(const QString& what, const QXmlStreamReader& reader) {
    return QStringLiteral("%1 is damaged: %2 (line %3)")
        .arg(what, reader.errorString())
        .arg(reader.lineNumber());
}

} // namespace

// Reads references such as "AB12": A is 1, then B gives 1 * 26 + 2 = 28, so column 28, row 12.
// Lower case is accepted, "$" is not. The outputs are written only on success.
bool parseCellReference(QStringView ref, int* row, int* col) {
    qsizetype i = 0;
    qint64 c = 0;
    for (; i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128; ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        // Checking inside the loop stops an overlong reference before the number can overflow; the
        // row digits are handled likewise.
        if (c > kMaxCol) return false;
    }
    qint64 r = 0;
    const qsizetype digitsFrom = i;
    for (; i < ref.size() && ref[i].isDigit() && ref[i].unicode() < 128; ++i) {
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > kMaxRow) return false;
    }
    // Rejects "A" and "12" (one half missing), "A0" (rows start at 1) and "A1B" (trailing text).
    if (c < 1 || r < 1 || i != ref.size() || digitsFrom == i) return false;
    *row = static_cast<int>(r);
    *col = static_cast<int>(c);
    return true;
}

// Appends one entry per <si>, even an empty one, because cells address the strings by position.
bool parseSharedStrings(const QByteArray& xml, QStringList* strings, QString* error) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != u"si") continue;
        if (strings->size() >= kMaxCells) {
            *error = QStringLiteral("The workbook has more than %1 shared strings; it is not read.")
                         .arg(kMaxCells);
            return false;
        }
        strings->append(readStringItem(reader));
    }
    if (reader.hasError()) {
        *error = damaged(QStringLiteral("The shared strings of the workbook"), reader);
        return false;
    }
    return true;
}

// Fills the list in <xf> order, so that a cell's s attribute can index it directly.
bool parseCellFormats(const QByteArray& xml, std::vector<NumberFormat>* formats, QString* error) {
    // Spreadsheet programs allow about 64,000 cell formats.
    constexpr size_t kMaxCellFormats = 65536;
    // Formats defined by the workbook, by numFmtId. <numFmts> comes before <cellXfs> in the styles
    // part, so the map is filled when the lookups start.
    std::map<int, NumberFormat> custom;
    QXmlStreamReader reader(xml);
    // Only <numFmts> and <cellXfs> count: differential formats (<dxfs>) and cell styles
    // (<cellStyleXfs>) hold elements of the same names.
    QString section;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == section) section.clear();
        if (!reader.isStartElement()) continue;
        const QXmlStreamAttributes attrs = reader.attributes();
        if (reader.name() == u"numFmts" || reader.name() == u"cellXfs") {
            section = reader.name().toString();
        } else if (section == u"numFmts" && reader.name() == u"numFmt") {
            custom[intAttribute(attrs, QLatin1StringView("numFmtId"), -1)] =
                parseFormatCode(attrs.value(QLatin1StringView("formatCode")).toString());
        } else if (section == u"cellXfs" && reader.name() == u"xf" && formats->size() < kMaxCellFormats) {
            const int id = intAttribute(attrs, QLatin1StringView("numFmtId"), 0);
            const auto it = custom.find(id);
            // The workbook's own definition wins over the built-in format of the same id. Formats
            // past the limit are left out, and cells using them get the default format.
            formats->push_back(it != custom.end() ? it->second : builtinNumberFormat(id));
        }
    }
    if (reader.hasError()) {
        *error = damaged(QStringLiteral("The styles of the workbook"), reader);
        return false;
    }
    return true;
}

bool parseSheet(const QByteArray& xml, const QStringList& sharedStrings,
                const std::vector<NumberFormat>& cellFormats, Sheet* sheet, QString* error) {
    SheetParser parser(xml, sharedStrings, cellFormats);
    return parser.parse(sheet, error);
}

std::optional<Sheet> readOoxml(QIODevice* device, QString* error) {
    QuaZip zip(device);
    // The device belongs to the caller and stays open when the zip is closed.
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = QStringLiteral("The file is not a readable workbook (zip error %1).").arg(zip.getZipError());
        return std::nullopt;
    }
    SheetLocation location;
    if (!locateFirstSheet(zip, &location, error)) return std::nullopt;
    // One buffer serves all three parts in turn; each is fully parsed before the next is read.
    QByteArray xml;
    QStringList sharedStrings;
    // A part that is named but absent counts as no shared strings; a cell that needs one then
    // fails in cellText.
    if (!location.sharedStringsPart.isEmpty() && hasPart(zip, location.sharedStringsPart)) {
        if (!readPart(zip, location.sharedStringsPart, &xml, error) ||
            !parseSharedStrings(xml, &sharedStrings, error))
            return std::nullopt;
    }
    std::vector<NumberFormat> cellFormats;
    if (!location.stylesPart.isEmpty() && hasPart(zip, location.stylesPart)) {
        if (!readPart(zip, location.stylesPart, &xml, error) || !parseCellFormats(xml, &cellFormats, error))
            return std::nullopt;
    }
    // Unlike the strings and styles, the sheet itself is required, so a missing part is an error
    // here.
    if (!readPart(zip, location.sheetPart, &xml, error)) return std::nullopt;
    Sheet sheet;
    if (!parseSheet(xml, sharedStrings, cellFormats, &sheet, error)) return std::nullopt;
    return sheet;
}

} // namespace workbook
