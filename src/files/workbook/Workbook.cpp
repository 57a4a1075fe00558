/*
 * Exports rows into a copy of a template workbook and reads the first worksheet back, choosing the
 * reader by the leading bytes of the file. An export first prepares the changed parts in memory:
 * the rewritten worksheet and, where the template has a calculation chain, the parts that mention
 * it. Only then is the output opened and the template archive walked entry by entry, with
 * unchanged entries passed on still compressed. The map of replacements links the two stages, so
 * it must be complete before the archive is written. Errors travel as text, and an empty string
 * means success.
 */
#include "Workbook.h"

#include "SafeFile.h"

#include "OoxmlPackage.h"
#include "SheetReader.h"
#include "SheetWriter.h"
#include "XlsReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamAttributes>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include <map>

namespace workbook {

namespace {

// Raw entries are copied in pieces of this size, so a large part is not held in memory whole.
constexpr qint64 kCopyChunk = 256LL * 1024;
constexpr qint64 kMaxXlsBytes = 256LL * 1024 * 1024;

enum class FileKind { Ooxml, Xls, Unknown };

// Needs the first 8 bytes; shorter or other data gives Unknown. The Ooxml result only says that a
// zip entry header comes first, so whether the archive holds a workbook shows when its parts are
// read.
FileKind kindOf(const QByteArray& head) {
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04"))) return FileKind::Ooxml;
    if (head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))) return FileKind::Xls;
    return FileKind::Unknown;
}

// The sum is taken in 64 bits so that it cannot overflow. The last row is firstRow + count - 1:
// from row 5, 1048572 rows end exactly at 1048576 and fit, and one more is refused. The casts to
// int in the sheet rewriter rely on these limits.
QString validateRows(int firstRow, const std::vector<QStringList>& cells) {
    if (firstRow < 1 || static_cast<qint64>(firstRow) + static_cast<qint64>(cells.size()) - 1 > kMaxRow)
        return QStringLiteral("The rows to export do not fit in a worksheet.");
    for (const QStringList& row : cells) {
        if (row.size() > kMaxCol) return QStringLiteral("A row to export has more columns than a worksheet.");
    }
    return {};
}

// Copies the entry the source archive stands on, still compressed, to the target archive.
QString copyEntryRaw(QuaZip& source, QuaZip& target) {
    QuaZipFileInfo64 info;
    if (!source.getCurrentFileInfo(&info))
        return QStringLiteral("The template is damaged (zip error %1).").arg(source.getZipError());
    QuaZipFile in(&source);
    int method = 0;
    int level = 0;
    // The last argument selects raw mode: read() delivers the compressed bytes, and method and
    // level receive what the output entry has to declare.
    if (!in.open(QIODevice::ReadOnly, &method, &level, true))
        return QStringLiteral("The template part %1 cannot be read.").arg(info.name);
    QuaZipFile out(&target);
    // In raw mode the checksum and the uncompressed size cannot be computed from the data, so both
    // are taken from the source entry: the size through QuaZipNewInfo, the checksum as an
    // argument.
    if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(info), nullptr, info.crc, method, level, true))
        return QStringLiteral("The workbook cannot be written (zip error %1).").arg(out.getZipError());
    while (true) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty()) break;
        if (out.write(chunk) != chunk.size())
            return QStringLiteral("The workbook cannot be written (zip error %1).").arg(out.getZipError());
    }
    // An empty chunk means either the end or a read error, so the error code decides. It is
    // fetched before close(), which may replace it.
    const int readError = in.getZipError();
    in.close();
    // Closing finishes the entry in the target archive and can itself fail, hence the check of the
    // write error after it.
    out.close();
    if (readError != UNZ_OK) return QStringLiteral("The template part %1 is damaged.").arg(info.name);
    if (out.getZipError() != ZIP_OK)
        return QStringLiteral("The workbook cannot be written (zip error %1).").arg(out.getZipError());
    return {};
}

// Writes `data` under the name and external attributes of the source's current entry. Unlike a raw
// copy, the data is compressed here, so checksum and size are worked out by the library and the
// checksum argument stays 0.
QString writeEntry(QuaZip& source, QuaZip& target, const QByteArray& data) {
    QuaZipFileInfo64 info;
    if (!source.getCurrentFileInfo(&info))
        return QStringLiteral("The template is damaged (zip error %1).").arg(source.getZipError());
    QuaZipNewInfo newInfo(info.name);
    newInfo.dateTime = QDateTime::currentDateTime();
    newInfo.externalAttr = info.externalAttr;
    QuaZipFile out(&target);
    if (!out.open(QIODevice::WriteOnly, newInfo, nullptr, 0, Z_DEFLATED, Z_BEST_SPEED) ||
        out.write(data) != data.size()) {
        return QStringLiteral("The workbook cannot be written (zip error %1).").arg(out.getZipError());
    }
    out.close();
    if (out.getZipError() != ZIP_OK)
        return QStringLiteral("The workbook cannot be written (zip error %1).").arg(out.getZipError());
    return {};
}

// Parts of the template written differently: new content, or left out (nullopt). Keys are the
// part names in lower case (part names compare without regard to case).
using PartReplacements = std::map<QString, std::optional<QByteArray>>;

// Writes the template's every part to `target`, with the replacements.
QString writePackage(QuaZip& source, const PartReplacements& replacements, QuaZip& target) {
    // Entries keep the template's order. A name missing from the map is copied raw, one with
    // content is written anew, and one mapped to nullopt is skipped. A key that matches no entry
    // has no effect, so replacements cannot add parts.
    for (bool more = source.goToFirstFile(); more; more = source.goToNextFile()) {
        const auto it = replacements.find(source.getCurrentFileName().toLower());
        QString error;
        if (it == replacements.end())
            error = copyEntryRaw(source, target);
        else if (it->second)
            error = writeEntry(source, target, *it->second);
        if (!error.isEmpty()) return error;
    }
    // The loop ends in the same way after the last entry and on a damaged directory; only the
    // error code tells them apart.
    if (source.getZipError() != UNZ_OK)
        return QStringLiteral("The template is damaged (zip error %1).").arg(source.getZipError());
    return {};
}

using ElementFilter = std::function<bool(QStringView, const QXmlStreamAttributes&)>;

// Reads the part from the template, not from an earlier replacement, so a second filter on the
// same part would overwrite the result of the first. The map is changed only when reading and
// filtering succeeded.
QString filterPart(QuaZip& source, const QString& part, const ElementFilter& drop,
                   PartReplacements* replacements) {
    QByteArray xml;
    QByteArray filtered;
    QString error;
    if (!readPart(source, part, &xml, &error)) return error;
    if (error = dropElements(xml, drop, &filtered); !error.isEmpty()) return error;
    (*replacements)[part.toLower()] = filtered;
    return {};
}

// The calculation order names formula cells; with the template's data rows replaced it may name
// cells that are gone, which spreadsheet programs report as damage. It is left out (they rebuild
// it), together with its relationship and content type.
QString dropCalcChain(QuaZip& source, const SheetLocation& location, PartReplacements* replacements) {
    // Without a calculation chain nothing refers to one, so the content types and relationships
    // can be copied raw.
    if (location.calcChainPart.isEmpty() || !hasPart(source, location.calcChainPart)) return {};
    (*replacements)[location.calcChainPart.toLower()] = std::nullopt;
    // Content types name parts with a leading slash, while the location has none:
    // "xl/calcChain.xml" is looked up as "/xl/calcChain.xml".
    const QString partName = u'/' + location.calcChainPart;
    const ElementFilter isOverride = [&](QStringView name, const QXmlStreamAttributes& attrs) {
        return name == u"Override" &&
               attrs.value(QLatin1StringView("PartName")).compare(partName, Qt::CaseInsensitive) == 0;
    };
    // Only the end of the type is compared, because the transitional and strict forms of the
    // format use different URIs before it.
    const ElementFilter isRelationship = [](QStringView name, const QXmlStreamAttributes& attrs) {
        return name == u"Relationship" && attrs.value(QLatin1StringView("Type")).endsWith(u"/calcChain");
    };
    QString error = filterPart(source, QStringLiteral("[Content_Types].xml"), isOverride, replacements);
    if (error.isEmpty()) error = filterPart(source, location.workbookRelsPart, isRelationship, replacements);
    return error;
}

} // namespace

// Letters are digits from 1 to 26 with no zero, hence the - 1 in both steps. For 28, 27 % 26 = 1
// gives B and 27 / 26 = 1 remains, which gives A: "AB". Column 702 gives "ZZ"; zero or a negative
// number gives an empty string.
QString columnName(int col) {
    QString name;
    for (int c = col; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

QString cellReference(int row, int col) {
    return columnName(col) + QString::number(row);
}

QString Sheet::cell(int row, int col) const {
    const auto it = cells.find({row, col});
    return it == cells.end() ? QString() : it->second;
}

// Has a value only for cells stored as numbers; text that merely looks like a number gives
// nullopt.
std::optional<double> Sheet::number(int row, int col) const {
    const auto it = numbers.find({row, col});
    return it == numbers.end() ? std::nullopt : std::optional<double>(it->second);
}

QString exportRows(const QString& templatePath, const QString& outPath, int firstRow,
                   const std::vector<QStringList>& cells, const std::function<void(int)>& progress) {
    if (QString error = validateRows(firstRow, cells); !error.isEmpty()) return error;
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly))
        return QStringLiteral("The workbook template %1 cannot be opened: %2")
            .arg(templatePath, templateFile.errorString());
    // peek() leaves the file position at the start, where the archive reader expects it.
    if (kindOf(templateFile.peek(8)) != FileKind::Ooxml)
        return QStringLiteral("The workbook template %1 is not an Office Open XML workbook.")
            .arg(templatePath);
    QuaZip source(&templateFile);
    source.setAutoClose(false);
    if (!source.open(QuaZip::mdUnzip))
        return QStringLiteral("The workbook template %1 is damaged (zip error %2).")
            .arg(templatePath)
            .arg(source.getZipError());
    SheetLocation location;
    QString error;
    QByteArray templateSheet;
    if (!locateFirstSheet(source, &location, &error) ||
        !readPart(source, location.sheetPart, &templateSheet, &error))
        return QStringLiteral("The workbook template %1: %2").arg(templatePath, error);
    // All changed parts are made before the output file is opened, so a template that cannot be
    // used fails without touching the target's folder.
    QByteArray sheetXml;
    error = rewriteSheet(templateSheet, firstRow, cells, progress, &sheetXml);
    PartReplacements replacements{{location.sheetPart.toLower(), sheetXml}};
    if (error.isEmpty()) error = dropCalcChain(source, location, &replacements);
    if (!error.isEmpty()) return QStringLiteral("The workbook template %1: %2").arg(templatePath, error);

    // A temporary file beside the target, renamed over it only when everything was written and
    // is on the disk, so a failed export leaves the old file as it was.
    AtomicFile outFile(outPath);
    if (!outFile.open()) return QStringLiteral("%1 cannot be written: %2").arg(outPath, outFile.error());
    QuaZip target(outFile.device());
    // The archive would otherwise close the device it was given, but outFile still needs it for
    // commit().
    target.setAutoClose(false);
    if (!target.open(QuaZip::mdCreate)) {
        outFile.cancel();
        return QStringLiteral("%1 cannot be written (zip error %2).").arg(outPath).arg(target.getZipError());
    }
    error = writePackage(source, replacements, target);
    // Closing writes the central directory, without which the archive cannot be read, so its
    // result has to be checked before the commit.
    target.close();
    if (error.isEmpty() && target.getZipError() != ZIP_OK)
        error = QStringLiteral("zip error %1").arg(target.getZipError());
    if (!error.isEmpty()) {
        outFile.cancel();
        return QStringLiteral("%1 was not written: %2").arg(outPath, error);
    }
    if (!outFile.commit()) return QStringLiteral("%1 cannot be written: %2").arg(outPath, outFile.error());
    return {};
}

// Unlike readFirstSheet(), this needs a valid `error` pointer, as it is written without a check.
std::optional<Sheet> readFirstSheetFromBytes(const QByteArray& bytes, QString* error) {
    if (kindOf(bytes) != FileKind::Ooxml) {
        *error = QStringLiteral("Illegal file! The data is not an Office Open XML workbook.");
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readOoxml(&buffer, error);
}

std::optional<Sheet> readFirstSheet(const QString& path, QString* error) {
    QString localError;
    // Callers may pass null; the text then goes to a local string, and the readers below still get
    // a valid pointer.
    QString& message = error != nullptr ? *error : localError;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    switch (kindOf(file.peek(8))) {
    case FileKind::Ooxml: {
        std::optional<Sheet> sheet = readOoxml(&file, &message);
        // The OOXML reader is given only a device and does not know the file's name, so the name
        // is added here.
        if (!sheet) message = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), message);
        return sheet;
    }
    case FileKind::Xls:
        // FreeXL loads the whole file into memory; legacy workbooks are far smaller than this.
        if (file.size() > kMaxXlsBytes) {
            message = QStringLiteral("%1 is larger than %2 MiB; it is not read.")
                          .arg(QFileInfo(path).fileName())
                          .arg(kMaxXlsBytes / (1024LL * 1024));
            return std::nullopt;
        }
        // FreeXL opens the file itself by its path, so this handle is no longer needed.
        file.close();
        return readXls(path, &message);
    case FileKind::Unknown:
        break;
    }
    message =
        QStringLiteral("Illegal file! %1 is neither an Office Open XML workbook nor a legacy .xls workbook.")
            .arg(QFileInfo(path).fileName());
    return std::nullopt;
}

} // namespace workbook
