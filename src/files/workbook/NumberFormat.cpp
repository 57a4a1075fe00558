#include "NumberFormat.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace workbook {

NumberFormat builtinNumberFormat(int numFmtId) {
    switch (numFmtId) {
    case 1:
        return {0, false, false};
    case 2:
        return {2, false, false};
    case 3:
        return {0, true, false};
    case 4:
        return {2, true, false};
    case 9:
        return {0, false, true};
    case 10:
        return {2, false, true};
    default:
        return {}; // 0 General, 49 text and anything else show the number as it is
    }
}

namespace {

// Removes what only decorates a format code: colours and conditions in brackets, quoted text,
// escaped characters, and the "_x"/"*x" spacing directives.
QString stripDecoration(const QString& code) {
    QString out;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            i = end < 0 ? code.size() : end;
        } else if (ch == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else {
            out += ch;
        }
    }
    return out;
}

// Rounds a plain decimal text ("-12.345") to `decimals` digits, half away from zero as
// spreadsheet programs do on the decimal digits shown.
QString roundDecimalText(const QString& text, int decimals) {
    const bool negative = text.startsWith(u'-');
    QString digits = negative ? text.mid(1) : text;
    qsizetype point = digits.indexOf(u'.');
    if (point < 0) {
        point = digits.size();
        digits += u'.';
    }
    QString intPart = digits.left(point);
    QString fraction = digits.mid(point + 1);
    bool roundUp = fraction.size() > decimals && fraction.at(decimals) >= u'5';
    fraction = fraction.left(decimals).leftJustified(decimals, u'0');
    QString all = intPart + fraction;
    for (qsizetype i = all.size() - 1; roundUp && i >= 0; --i) {
        if (all.at(i) == u'9') {
            all[i] = u'0';
        } else {
            all[i] = QChar(all.at(i).unicode() + 1);
            roundUp = false;
        }
    }
    if (roundUp) all.prepend(u'1');
    intPart = all.left(all.size() - decimals);
    fraction = all.right(decimals);
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    QString result = decimals > 0 ? intPart + u'.' + fraction : intPart;
    const bool zero = !result.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative && !zero ? u'-' + result : result;
}

QString groupThousands(const QString& text) {
    const bool negative = text.startsWith(u'-');
    const QString body = negative ? text.mid(1) : text;
    const qsizetype point = body.indexOf(u'.');
    QString intPart = point < 0 ? body : body.left(point);
    const QString rest = point < 0 ? QString() : body.mid(point);
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
        intPart.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + intPart + rest;
}

// The shortest decimal text that reads back as `value`, without an exponent for the sizes a
// parameter can have.
QString shortestText(double value) {
    if (value == 0) return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-9 && magnitude < 1e21)
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toUpper();
}

} // namespace

NumberFormat parseFormatCode(const QString& code) {
    // Only the first section (positive numbers) matters for the text of a parameter value.
    const QString first = stripDecoration(code.section(u';', 0, 0)).trimmed();
    static const QRegularExpression kPlainNumber(QStringLiteral("^([#,0]*)(?:\\.([0#]+))?(%?)$"));
    const QRegularExpressionMatch match = kPlainNumber.match(first);
    if (first.isEmpty() || !match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return {};
    NumberFormat format;
    format.decimals = static_cast<int>(match.captured(2).size());
    format.grouping = match.captured(1).contains(u',');
    format.percent = !match.captured(3).isEmpty();
    return format;
}

QString formatNumber(const QString& raw, const NumberFormat& format) {
    bool ok = false;
    double value = raw.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return raw;
    if (format.percent) value *= 100;
    QString text = shortestText(value);
    if (format.decimals >= 0 && !text.contains(u'e', Qt::CaseInsensitive))
        text = roundDecimalText(text, format.decimals);
    if (format.grouping) text = groupThousands(text);
    if (format.percent) text += u'%';
    return text;
}

} // namespace workbook
