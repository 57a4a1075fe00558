// Fuzz target for the parameter workbook reader and writer: the input is read as a whole OOXML
// workbook, and as a worksheet, shared-strings and styles part on its own; a worksheet the
// exporter accepts as a template must come out well-formed.
#include "NumberFormat.h"
#include "SheetReader.h"
#include "SheetWriter.h"
#include "Workbook.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    (void)workbook::readFirstSheetFromBytes(bytes, &error);

    QStringList strings;
    (void)workbook::parseSharedStrings(bytes, &strings, &error);
    std::vector<workbook::NumberFormat> formats;
    (void)workbook::parseCellFormats(bytes, &formats, &error);
    workbook::Sheet sheet;
    (void)workbook::parseSheet(bytes, {QStringLiteral("a"), QStringLiteral("b")}, formats, &sheet, &error);
    (void)workbook::formatNumber(QString::fromUtf8(bytes.left(64)),
                                 workbook::parseFormatCode(QString::fromUtf8(bytes.left(64))));

    QByteArray out;
    const std::vector<QStringList> rows{{QStringLiteral("F0.01"), QStringLiteral("<&>"), QString(QChar(1))},
                                        {}};
    if (workbook::rewriteSheet(bytes, 2, rows, {}, &out).isEmpty()) {
        QXmlStreamReader check(out);
        check.setNamespaceProcessing(false);
        while (!check.atEnd())
            check.readNext();
        if (check.hasError()) std::abort();
    }
    return 0;
}
