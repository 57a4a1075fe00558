/*
 * Finds and reads the parts of a zipped OOXML workbook and translates the escapes used in cell
 * text. locateFirstSheet follows the relationships from the package root to the workbook part and
 * on to the first worksheet, reading the XML through readPart and turning targets into zip names
 * with resolvePartName. The current file of the QuaZip object is shared state that hasPart and
 * readPart both move. Functions that fail return false and write to *error without testing the
 * pointer, so callers must pass a valid one.
 */
#include "OoxmlPackage.h"

#include "Workbook.h"

#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

#include <map>

namespace workbook {

namespace {

// Bounds how much is inflated beyond the size limit before readPart notices.
constexpr qint64 kChunk = 64LL * 1024;

struct Relationship {
    QString type; // the last segment of the type URI: "officeDocument", "worksheet", ...
    QString target;
};

// Reads a relationships part into id → relationship. A missing part gives an empty map.
bool readRelationships(QuaZip& zip, const QString& relsPart, std::map<QString, Relationship>* out,
                       QString* error) {
    if (!hasPart(zip, relsPart)) return true;
    QByteArray xml;
    if (!readPart(zip, relsPart, &xml, error)) return false;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != u"Relationship") continue;
        const QXmlStreamAttributes attrs = reader.attributes();
        // External targets lie outside the package, so they cannot be looked up as zip entries.
        if (attrs.value(QLatin1StringView("TargetMode")) == u"External") continue;
        // Keeping only the last segment lets transitional and strict documents match alike, though
        // their URIs begin differently.
        const QString type = attrs.value(QLatin1StringView("Type")).toString();
        (*out)[attrs.value(QLatin1StringView("Id")).toString()] = {
            type.section(u'/', -1), attrs.value(QLatin1StringView("Target")).toString()};
    }
    // Entries read before the damage remain in the map, so it must not be used after a failure.
    if (reader.hasError()) {
        *error = QStringLiteral("The workbook part %1 is damaged: %2").arg(relsPart, reader.errorString());
        return false;
    }
    return true;
}

// "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels". For a part without a slash lastIndexOf
// gives -1, the folder is empty, and the result starts with "_rels/".
QString relsPartOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// The r:id of the first <sheet> of the workbook part; chart sheets are skipped by the caller.
QStringList sheetIds(const QByteArray& workbookXml, QString* parseError) {
    // Collects the ids of all sheets in document order, so the caller's first match is the first
    // worksheet.
    QStringList ids;
    QXmlStreamReader reader(workbookXml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"sheet") {
            // The relationship id is the "id" attribute in the relationships namespace, whatever
            // its prefix (transitional and strict documents use different URIs).
            const QXmlStreamAttributes attrs = reader.attributes();
            for (const QXmlStreamAttribute& attr : attrs) {
                // An attribute without a prefix has an empty namespace, so a plain "id" is not
                // mistaken for the relationship id.
                if (attr.name() == u"id" && !attr.namespaceUri().isEmpty()) {
                    ids << attr.value().toString();
                    break;
                }
            }
        }
    }
    if (reader.hasError()) *parseError = reader.errorString();
    return ids;
}

} // namespace

// A relative target starts from the folder of the source part: "xl/workbook.xml" with
// "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and with "../docProps/app.xml" it
// gives "docProps/app.xml". A leading slash means the package root.
QString resolvePartName(const QString& sourcePart, const QString& target) {
    QString path =
        target.startsWith(u'/') ? target.mid(1) : sourcePart.left(sourcePart.lastIndexOf(u'/') + 1) + target;
    QStringList parts;
    for (const QString& segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u"..") {
            // A ".." above the root is dropped, so the result never climbs out of the package.
            if (!parts.isEmpty()) parts.removeLast();
        } else if (segment != u".") {
            parts << segment;
        }
    }
    return parts.join(u'/');
}

// Success also makes the part the current file of the zip.
bool hasPart(QuaZip& zip, const QString& partName) {
    return zip.setCurrentFile(partName, QuaZip::csInsensitive);
}

bool readPart(QuaZip& zip, const QString& partName, QByteArray* out, QString* error) {
    if (!zip.setCurrentFile(partName, QuaZip::csInsensitive)) {
        *error = QStringLiteral("The workbook has no part %1.").arg(partName);
        return false;
    }
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The workbook part %1 cannot be opened (zip error %2).")
                     .arg(partName)
                     .arg(file.getZipError());
        return false;
    }
    out->clear();
    // The sizes in the zip directory may lie, so the limit is checked on what is really inflated.
    while (true) {
        const QByteArray chunk = file.read(kChunk);
        // An empty chunk means either the end or a read error; the zip error checked after the
        // loop tells them apart.
        if (chunk.isEmpty()) break;
        // Tested before appending, so the buffer never grows past the limit.
        if (out->size() + chunk.size() > kMaxXmlBytes) {
            *error = QStringLiteral("The workbook part %1 is larger than %2 MiB; it is not read.")
                         .arg(partName)
                         .arg(kMaxXmlBytes / (1024LL * 1024));
            out->clear();
            return false;
        }
        out->append(chunk);
    }
    // Saved before close, which sets the zip error anew. Closing also verifies the checksum, hence
    // the second test below.
    const bool damaged = file.getZipError() != UNZ_OK;
    file.close();
    if (damaged || file.getZipError() != UNZ_OK) {
        *error = QStringLiteral("The workbook part %1 is damaged (zip error %2).")
                     .arg(partName)
                     .arg(file.getZipError());
        return false;
    }
    return true;
}

bool locateFirstSheet(QuaZip& zip, SheetLocation* location, QString* error) {
    std::map<QString, Relationship> packageRels;
    if (!readRelationships(zip, QStringLiteral("_rels/.rels"), &packageRels, error)) return false;
    // The customary name serves when the package relationships are absent or name no office
    // document.
    location->workbookPart = QStringLiteral("xl/workbook.xml");
    for (const auto& [id, rel] : packageRels) {
        if (rel.type == u"officeDocument") location->workbookPart = resolvePartName(QString(), rel.target);
    }
    QByteArray workbookXml;
    if (!readPart(zip, location->workbookPart, &workbookXml, error)) return false;
    QString parseError;
    const QStringList ids = sheetIds(workbookXml, &parseError);
    // Must come before the ids are used, since a damaged part may have yielded only some of them.
    if (!parseError.isEmpty()) {
        *error =
            QStringLiteral("The workbook part %1 is damaged: %2").arg(location->workbookPart, parseError);
        return false;
    }
    std::map<QString, Relationship> workbookRels;
    location->workbookRelsPart = relsPartOf(location->workbookPart);
    if (!readRelationships(zip, location->workbookRelsPart, &workbookRels, error)) return false;
    // These parts are optional; a workbook without one leaves its location field untouched.
    for (const auto& [id, rel] : workbookRels) {
        if (rel.type == u"sharedStrings")
            location->sharedStringsPart = resolvePartName(location->workbookPart, rel.target);
        else if (rel.type == u"styles")
            location->stylesPart = resolvePartName(location->workbookPart, rel.target);
        else if (rel.type == u"calcChain")
            location->calcChainPart = resolvePartName(location->workbookPart, rel.target);
    }
    // Walks the ids from the workbook, not the map, because the map is sorted by text and would
    // put "rId10" before "rId2".
    for (const QString& id : ids) {
        const auto it = workbookRels.find(id);
        if (it != workbookRels.end() && it->second.type == u"worksheet") {
            location->sheetPart = resolvePartName(location->workbookPart, it->second.target);
            return true;
        }
    }
    *error = QStringLiteral("The workbook has no worksheet.");
    return false;
}

} // namespace workbook

namespace workbook {

namespace {

// Surrogates pass as well, so characters outside the basic plane survive although the text is
// handled one UTF-16 unit at a time.
bool isXmlChar(char16_t ch) {
    return ch == u'\t' || ch == u'\n' || ch == u'\r' || (ch >= 0x20 && ch != 0xFFFE && ch != 0xFFFF);
}

// An escape is exactly seven characters: "_x", four hex digits and "_", as in "_x0041_".
bool isEscapeAt(const QString& text, qsizetype i) {
    if (i + 7 > text.size() || text.at(i) != u'_' || text.at(i + 1) != u'x' || text.at(i + 6) != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        if (!isxdigit(text.at(k).toLatin1())) return false;
    }
    return true;
}

} // namespace

QString encodeCellText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        // Text that already looks like an escape gets its underscore escaped: "_x0041_" is written
        // as "_x005F_x0041_". Decoding turns "_x005F_" into "_" and continues after it, which
        // restores the original.
        if (isEscapeAt(text, i)) out += QStringLiteral("_x005F");
        // Characters XML cannot carry are written as their four-digit code, so U+0001 becomes
        // "_x0001_".
        if (isXmlChar(ch))
            out += QChar(ch);
        else
            out += QStringLiteral("_x") + QString::number(ch, 16).rightJustified(4, u'0').toUpper() + u'_';
    }
    return out;
}

QString decodeCellText(const QString& text) {
    if (!text.contains(QStringLiteral("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapeAt(text, i)) {
            out += QChar(static_cast<char16_t>(text.mid(i + 2, 4).toUShort(nullptr, 16)));
            // Six here plus the loop's own step skip the seven characters of the escape, so the
            // decoded character is not examined again.
            i += 6;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

} // namespace workbook
