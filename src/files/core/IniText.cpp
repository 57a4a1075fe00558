/*
 * Turns parameter file bytes into text, splits the text into sections of raw lines, and does the
 * reverse for writing. Reading runs from readFile through decode to parse; writing runs from
 * toText through encodeGb18030 to a file replaced as a whole. The lines themselves are the only
 * store: lookups and edits pick key and value out of them on each call, so comments and odd lines
 * survive a round trip. The first section is a nameless one for lines above the first header, and
 * name lookups pass over it.
 */
#include "IniText.h"

#include "SafeFile.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace initext {
namespace {

// GB18030 covers all of Unicode, so a conversion fails only on bytes that are not GB18030.
QByteArray convert(const char* to, const char* from, const QByteArray& in, bool* ok) {
    *ok = false;
    // iconv_open takes the target encoding first, then the source, and reports failure as -1 cast
    // to its handle type rather than as null.
    iconv_t cd = iconv_open(to, from);
    if (reinterpret_cast<std::intptr_t>(cd) == -1) return {};
    QByteArray out;
    // Four output bytes per input byte cover the growth in both directions used here, since a
    // character takes at most four bytes in either encoding: 100 input bytes get a 416-byte
    // buffer.
    out.resize(in.size() * 4 + 16);
    // iconv takes non-const input pointers by its C interface.
    char* inPtr = const_cast<char*>(in.constData()); // NOLINT(cppcoreguidelines-pro-type-const-cast)
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    bool good = true;
    // iconv moves both pointers and both counters as it goes, also when it stops on an error, so
    // each round resumes exactly where the last one ended. A successful call has used up the input
    // and ends the loop.
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1)) continue;
        // EILSEQ is an invalid sequence and EINVAL one cut off by the end of the input. Stepping
        // over one byte in either case makes sure the loop advances.
        if (errno == EILSEQ || errno == EINVAL) {
            // A byte that is not part of a character is skipped; the rest still loads.
            good = false;
            ++inPtr;
            --inLeft;
            continue;
        }
        // Any other error, such as a full output buffer, would come back unchanged on the next
        // call, so the loop ends here and keeps what was converted so far.
        good = false;
        break;
    }
    iconv_close(cd);
    // outLeft is the unused tail of the buffer; without this cut the result would end in bytes
    // that were never written.
    out.resize(out.size() - qsizetype(outLeft));
    *ok = good;
    return out;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[name]" (spaces around allowed) gives name.
bool sectionHeader(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Gives the trimmed text before the first "=" as the key, so "a = 5" gives "a". Lines without "=",
// lines starting with it and ";" comments are no entries, and *key is left alone for them.
bool entryKey(const QString& line, QString* key) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';'))) return false;
    *key = line.left(eq).trimmed();
    return true;
}

} // namespace

// Tries the encodings from the surest sign to the weakest: a UTF-16 byte-order mark, then UTF-8,
// then GB18030. The order matters because a GB18030 conversion skips bad bytes instead of refusing
// the text, so it can only come last.
QString decode(const QByteArray& bytes, QString* damage) {
    if (damage) damage->clear();
    // Windows editors save "Unicode" text as UTF-16 with its byte-order mark.
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        const bool le = encoding == QStringConverter::Utf16LE;
        if (!bytes.startsWith(le ? "\xFF\xFE" : "\xFE\xFF")) continue;
        QStringDecoder utf16(encoding, QStringDecoder::Flag::Stateless);
        QString text = utf16.decode(bytes.mid(2));
        if (utf16.hasError() && damage)
            *damage = QStringLiteral("the UTF-16 text ends in the middle of a character");
        return text;
    }
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    // Stateless makes a sequence cut off at the end of the bytes count as an error; otherwise the
    // decoder would hold it back and wait for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bom ? bytes.mid(3) : bytes);
    if (!utf8.hasError()) return text;
    // Mostly good UTF-8 with a few bad bytes (or a byte-order mark): read as UTF-8, since
    // reading it as GB18030 would garble every name. GB18030 text is almost never valid UTF-8.
    qsizetype replaced = 0;
    qsizetype wide = 0;
    for (const QChar c : std::as_const(text)) {
        if (c == QChar::ReplacementCharacter)
            ++replaced;
        else if (c.unicode() >= 0x80)
            ++wide;
    }
    // At most one replacement character per four good non-ASCII ones passes as damaged UTF-8. With
    // 8 good ones, 2 bad give 8 <= 8 and stay UTF-8, while 3 give 12 and go on to GB18030. A
    // byte-order mark settles it without counting.
    if (bom || (wide > 0 && replaced * 4 <= wide)) {
        if (damage)
            *damage =
                QStringLiteral("%1 bytes are not UTF-8; they are shown as \u201C\uFFFD\u201D").arg(replaced);
        return text;
    }
    bool ok = false;
    // The conversion starts again from the original bytes, because the UTF-8 attempt has already
    // replaced what it could not read.
    const QByteArray utf8Bytes = convert("UTF-8", "GB18030", bytes, &ok);
    if (!ok && damage) *damage = QStringLiteral("bytes that are neither UTF-8 nor GB18030 were left out");
    return QString::fromUtf8(utf8Bytes);
}

QByteArray encodeGb18030(const QString& text) {
    bool ok = false;
    return convert("GB18030", "UTF-8", text.toUtf8(), &ok);
}

IniDocument IniDocument::parse(const QString& text) {
    IniDocument doc;
    // The nameless first section must exist before the loop, which appends lines to the last
    // section, and find relies on index 0 being this one.
    doc.m_sections.push_back(Section{});
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    // Text ending in a line break splits into one extra empty string: "a=1\n" gives "a=1" and "".
    // Dropping it keeps a load and save from adding a blank line each time. Real blank lines
    // before it stay.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& line : lines) {
        QString name;
        if (sectionHeader(line, &name))
            doc.m_sections.push_back(Section{name, {}});
        else
            doc.m_sections.back().lines << line;
    }
    return doc;
}

QString IniDocument::toText() const {
    QString out;
    for (const Section& s : m_sections) {
        // Only the first section may go without a header. A later section with an empty name came
        // from a "[]" line and gets that line back, or its entries would join the section above.
        if (!s.name.isEmpty() || &s != &m_sections.front())
            out += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const QString& line : s.lines)
            out += line + QLatin1String("\r\n");
    }
    return out;
}

// Starts at 1 to pass over the nameless first section. Of several sections with the same name the
// first is found. The pointer is valid only until a section is added to m_sections, as that may
// move them all.
IniDocument::Section* IniDocument::find(const QString& name) {
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (sameName(m_sections[i].name, name)) return &m_sections[i];
    return nullptr;
}

const IniDocument::Section* IniDocument::find(const QString& name) const {
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (sameName(m_sections[i].name, name)) return &m_sections[i];
    return nullptr;
}

bool IniDocument::hasSection(const QString& section) const {
    return find(section) != nullptr;
}

QString IniDocument::value(const QString& section, const QString& key, const QString& defaultValue) const {
    const Section* s = find(section);
    if (!s) return defaultValue;
    for (const QString& line : s->lines) {
        QString k;
        // The value starts after the first "=", so "a=b=c" gives "b=c". An entry with nothing
        // after the "=" gives an empty text, not the default.
        if (entryKey(line, &k) && sameName(k, key))
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return defaultValue;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    // A document that was not made by parse has no sections yet. The nameless one has to come
    // first, or the new section would land at index 0, where find does not look.
    if (m_sections.empty()) m_sections.push_back(Section{});
    Section* s = find(section);
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    for (QString& existing : s->lines) {
        QString k;
        if (entryKey(existing, &k) && sameName(k, key)) {
            // The entry keeps the spelling of its name; only the value changes.
            existing = k + QLatin1Char('=') + value;
            return;
        }
    }
    const QString line = key + QLatin1Char('=') + value;
    // New entries go after the section's last entry (blank lines below it stay below).
    qsizetype at = s->lines.size();
    while (at > 0 && s->lines[at - 1].trimmed().isEmpty())
        --at;
    s->lines.insert(at, line);
}

void IniDocument::setValues(const QString& section, const std::vector<std::pair<QString, QString>>& entries) {
    if (entries.empty()) return;
    if (m_sections.empty()) m_sections.push_back(Section{});
    Section* s = find(section);
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    QHash<QString, qsizetype> lineOfKey; // lower-case key → line
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        QString k;
        if (entryKey(s->lines[i], &k)) lineOfKey.insert(k.toLower(), i);
    }
    qsizetype at = s->lines.size();
    while (at > 0 && s->lines[at - 1].trimmed().isEmpty())
        --at;
    for (const auto& [key, value] : entries) {
        const QString lower = key.toLower();
        const auto it = lineOfKey.constFind(lower);
        // An existing line is rewritten in place with its own spelling of the key, so "Key = 1"
        // set to 2 becomes "Key=2".
        if (it != lineOfKey.constEnd()) {
            QString& existing = s->lines[*it];
            existing = existing.left(existing.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
            continue;
        }
        // Only blank lines stand at or below this position, so the insert moves no line recorded
        // in lineOfKey. Recording the new line as well lets a later entry with the same key
        // replace it instead of adding a second one.
        s->lines.insert(at, key + QLatin1Char('=') + value);
        lineOfKey.insert(lower, at);
        ++at;
    }
}

QStringList IniDocument::sectionLines(const QString& section) const {
    QStringList out;
    const Section* s = find(section);
    if (!s) return out;
    for (const QString& line : s->lines) {
        QString k;
        if (entryKey(line, &k)) out << line;
    }
    return out;
}

bool readFile(const QString& path, IniDocument* doc, QString* error, QString* damage) {
    // A FIFO or device given as a parameter file is refused before it is opened (it would block).
    ReadFailure why;
    // TooLarge is let through here so that the size check below can report it with both sizes.
    if (!checkReadable(path, kMaxFileBytes, &why) && why.kind != ReadFailure::Kind::TooLarge) {
        if (error) *error = QStringLiteral("%1: %2").arg(shownFileName(path), why.text);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // Refused before a byte is read: a parameter file is kilobytes, and reading a huge file
    // whole would exhaust the memory (a sequential device reports no size and is read bounded).
    if (f.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("%1 is %2 MB, too large for a parameter file (at most %3 MB); not read")
                         .arg(path)
                         .arg(f.size() >> 20)
                         .arg(kMaxFileBytes >> 20);
        return false;
    }
    // Asking for one byte more than the limit tells a file of exactly the limit from a longer one,
    // also when the size was not known beforehand. *doc is assigned only after this check, so a
    // refused file leaves the caller's document as it was.
    const QByteArray bytes = f.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) {
        if (error) *error = QStringLiteral("%1 is too large for a parameter file; not read").arg(path);
        return false;
    }
    *doc = IniDocument::parse(decode(bytes, damage));
    return true;
}

bool writeFile(const QString& path, const IniDocument& doc, QString* error) {
    return saveFileAtomically(path, encodeGb18030(doc.toText()), error);
}

} // namespace initext
