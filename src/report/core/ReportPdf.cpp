#include "ReportPdf.h"

#include "SafeFile.h"
#include <QCoreApplication>

#include "ReportContent.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace {

// Chinese and English text pairs of the report, picked by the language of the moment.

const QString kScopeUrl = QStringLiteral("report:scope");
// The width of the oscilloscope picture on the page, in CSS pixels (96 per inch): the A4 text
// width between 2 cm margins.
constexpr int kPictureWidth = 640;

QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

QString cell(const QString& text, const char* extra = "") {
    return QStringLiteral("<td%1>%2</td>").arg(QLatin1String(extra), esc(text));
}

// A header row; widths (percent of the table) for the first columns, the rest share what is left.
QString headerRow(const QStringList& captions, const QList<int>& widths = {}) {
    QString row = QStringLiteral("<tr style=\"background-color:#e8edf3;\">");
    for (qsizetype i = 0; i < captions.size(); ++i)
        row += QStringLiteral("<th align=\"left\"%1>%2</th>")
                   .arg(i < widths.size() ? QStringLiteral(" width=\"%1%\"").arg(widths[i]) : QString(),
                        esc(captions[i]));
    return row + QStringLiteral("</tr>");
}

QString gridTable(const char* fontSize = "9.5pt") {
    return QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                          "style=\"border-collapse:collapse; border-color:#9aa5b1; font-size:%1;\">")
        .arg(QLatin1String(fontSize));
}

// The title block: what, where, when, who, with which program.
QString titleBlock(const CommissioningReport& r) {
    QString html = QStringLiteral("<h1 align=\"center\">%1</h1>")
                       .arg(QCoreApplication::translate("ReportPdf", "Commissioning report"));
    const std::pair<QString, QString> lines[] = {
        {QCoreApplication::translate("ReportPdf", "Site / project"), r.site},
        {QCoreApplication::translate("ReportPdf", "Date"),
         r.when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
        {QCoreApplication::translate("ReportPdf", "Operator"), r.operatorName},
        {QCoreApplication::translate("ReportPdf", "Program version"),
         QStringLiteral("DriveDesk ") + r.version},
    };
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
    for (const auto& [caption, value] : lines)
        html += QStringLiteral("<tr><td width=\"25%\"><b>%1</b></td><td>%2</td></tr>")
                    .arg(esc(caption), esc(value));
    return html + QStringLiteral("</table>");
}

QString parameterTable(const DriveReport& d) {
    QString html =
        QStringLiteral("<h3>%1</h3>")
            .arg(QCoreApplication::translate("ReportPdf", "Parameters that differ from the defaults"));
    if (d.changed.empty())
        return html +
               QStringLiteral("<p>%1</p>")
                   .arg(QCoreApplication::translate("ReportPdf", "Every parameter has its default value."));
    html += gridTable() + headerRow({QCoreApplication::translate("ReportPdf", "Function"),
                                     QCoreApplication::translate("ReportPdf", "Name"),
                                     QCoreApplication::translate("ReportPdf", "Value"),
                                     QCoreApplication::translate("ReportPdf", "Default"),
                                     QCoreApplication::translate("ReportPdf", "Unit")},
                                    {12, 46, 15, 15, 12});
    for (const ReportParameter& p : d.changed)
        html += QStringLiteral("<tr>") + cell(p.function) + cell(p.name) + cell(p.value, " align=\"right\"") +
                cell(p.defaultValue, " align=\"right\"") + cell(p.unit) + QStringLiteral("</tr>");
    return html + QStringLiteral("</table>");
}

QString faultTable(const DriveReport& d) {
    QString html =
        QStringLiteral("<h3>%1</h3>").arg(QCoreApplication::translate("ReportPdf", "Last fault records"));
    if (!d.faultHistoryRead)
        return html + QStringLiteral("<p>%1</p>")
                          .arg(QCoreApplication::translate(
                              "ReportPdf", "This model keeps no fault records the report can read."));
    if (d.faults.empty())
        return html + QStringLiteral("<p>%1</p>")
                          .arg(QCoreApplication::translate("ReportPdf", "No fault recorded."));
    html += gridTable("8.5pt") + headerRow(QStringList{QCoreApplication::translate("ReportPdf", "No."),
                                                       QCoreApplication::translate("ReportPdf", "Code"),
                                                       QCoreApplication::translate("ReportPdf", "Fault")} +
                                               faultValueCaptions(),
                                           {5, 7, 22});
    int n = 0;
    for (const ReportFault& f : d.faults) {
        html += QStringLiteral("<tr>") + cell(QString::number(++n)) + cell(f.code) + cell(f.text);
        for (const QString& v : f.values)
            html += cell(v, " align=\"right\"");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString driveSection(const DriveReport& d, bool newPage) {
    QString html =
        QStringLiteral("<h2%1>%2</h2>")
            .arg(newPage ? QStringLiteral(" style=\"page-break-before:always;\"") : QString(),
                 esc(QCoreApplication::translate("ReportPdf", "Drive") + QStringLiteral(" ") + d.name));
    html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\"><tr><td><b>%1</b></td><td>%2</td>"
                           "<td width=\"30\"></td><td><b>%3</b></td><td>%4</td></tr></table>")
                .arg(esc(QCoreApplication::translate("ReportPdf", "Station")), QString::number(d.station),
                     esc(QCoreApplication::translate("ReportPdf", "Type")), esc(d.type));
    return html + parameterTable(d) + faultTable(d);
}

QString signatureBlock() {
    const QString line =
        QStringLiteral("<td width=\"34%\" style=\"border-bottom:1px solid #000;\">&nbsp;</td>");
    QString html = QStringLiteral("<p>&nbsp;</p><table width=\"100%\" cellspacing=\"0\" cellpadding=\"10\">");
    const QString rows[] = {QCoreApplication::translate("ReportPdf", "Commissioned by"),
                            QCoreApplication::translate("ReportPdf", "Accepted by")};
    for (const QString& who : rows)
        html += QStringLiteral("<tr><td width=\"22%\" style=\"white-space:nowrap;\">%1:</td>%2"
                               "<td width=\"10%\" align=\"right\">%3:</td>%2</tr>")
                    .arg(esc(who), line, esc(QCoreApplication::translate("ReportPdf", "Date")));
    return html + QStringLiteral("</table>");
}

// The character a glyph of the embedded fonts stands for in the text a reader extracts. Qt's
// PDF writer names each glyph by the lowest code point the font maps to it, and the CJK faces
// share one glyph between an ideograph and its radical (日 U+65E5 and ⽇ U+2F47), between the
// space and the tab: the text a reader copies or searches would carry radicals and tabs.
QString preferredCharacter(QChar c) {
    if (c == QLatin1Char('\t')) return QStringLiteral(" ");
    const char16_t u = c.unicode();
    if (u < 0x2E80 || u > 0x2FDF) return QString(c);
    const QString ideograph = QString(c).normalized(QString::NormalizationForm_KC);
    return ideograph.size() == 1 ? ideograph : QString(c);
}

} // namespace

QString reportHtml(const CommissioningReport& r) {
    QString html = QStringLiteral("<html><body>") + titleBlock(r);
    for (size_t i = 0; i < r.drives.size(); ++i)
        html += driveSection(r.drives[i], i > 0);
    if (!r.scopePicture.isNull())
        html += QStringLiteral("<h3>%1</h3><p align=\"center\"><img src=\"%2\" width=\"%3\"></p>")
                    .arg(QCoreApplication::translate("ReportPdf", "Oscilloscope recording"), kScopeUrl)
                    .arg(kPictureWidth);
    return html + signatureBlock() + QStringLiteral("</body></html>");
}

namespace {

// One line of a ToUnicode map ("<0003> <0003> <2F47>", "<0001> <0004> [<0054> <0009> ...]") with
// its characters made the preferred ones.
QString readableMapLine(const QString& line) {
    static const QRegularExpression kMapLine(QStringLiteral("^<([0-9A-F]{4})> <([0-9A-F]{4})> (.*)$"));
    static const QRegularExpression kCode(QStringLiteral("<([0-9A-F]{4})>"));
    const QRegularExpressionMatch m = kMapLine.match(line);
    // A range of several glyphs onto consecutive characters is left as it is: its first character
    // alone cannot be replaced.
    if (!m.hasMatch() || (m.captured(1) != m.captured(2) && !m.captured(3).startsWith(u'['))) return line;
    QString target = m.captured(3);
    QRegularExpressionMatch code;
    for (qsizetype at = 0; (code = kCode.match(target, at)).hasMatch(); at = code.capturedEnd()) {
        const QChar c(ushort(code.captured(1).toUShort(nullptr, 16)));
        const QString replacement = preferredCharacter(c);
        if (replacement != QString(c))
            target.replace(
                code.capturedStart(1), 4,
                QStringLiteral("%1").arg(replacement.at(0).unicode(), 4, 16, QLatin1Char('0')).toUpper());
    }
    return line.left(m.capturedStart(3)) + target;
}

} // namespace

QByteArray readableTextMaps(QByteArray pdf) {
    qsizetype from = 0;
    while ((from = pdf.indexOf("beginbfrange", from)) >= 0) {
        const qsizetype end = pdf.indexOf("endbfrange", from);
        if (end < 0) break;
        QStringList lines = QString::fromLatin1(pdf.mid(from, end - from)).split(u'\n');
        for (QString& line : lines)
            line = readableMapLine(line);
        const QByteArray fixed = lines.join(u'\n').toLatin1();
        // Every replacement keeps four hex digits, so the stream lengths and offsets stay right.
        if (fixed.size() == end - from) pdf.replace(from, end - from, fixed);
        from = end;
    }
    return pdf;
}

bool writeReportPdf(const CommissioningReport& r, const QString& path, QString* error) {
    AtomicFile file(path);
    if (!file.open()) {
        *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.error());
        return false;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // No margins of the page's own: printing a text document keeps 2 cm around its content
        // and puts the page number into that band.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setTitle(QCoreApplication::translate("ReportPdf", "Commissioning report") +
                        QStringLiteral(" - ") + r.site);
        writer.setCreator(QStringLiteral("DriveDesk ") + r.version);
        QTextDocument doc;
        // Latin text from a Latin face, Chinese from Noto Sans CJK (or the usual Windows faces):
        // the digits of the CJK face are alternates that reach the PDF without their characters,
        // so a reader could not find "P0.08" in it.
        QFont font;
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"), QStringLiteral("Arial"),
                          QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"),
                          QStringLiteral("SimSun")});
        font.setPointSizeF(9.5);
        doc.setDefaultFont(font);
        if (!r.scopePicture.isNull())
            doc.addResource(QTextDocument::ImageResource, QUrl(kScopeUrl), r.scopePicture);
        doc.setHtml(reportHtml(r));
        doc.print(&writer);
    }
    if (!file.write(readableTextMaps(buffer.data())) || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.error());
        return false;
    }
    return true;
}
