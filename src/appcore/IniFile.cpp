/*
 * Holds a settings file in memory as a list of lines, each with its raw bytes beside its decoded
 * text. Lookups scan that list for the section header and then for the key, so there is no
 * separate index to keep in step, and comments, blank lines and order survive. Writing a value
 * alters or adds lines in memory only; save() puts them on disk. Untouched lines go out as the
 * bytes that were read, while changed ones are encoded again with the encoding and line end
 * detected at load.
 */
#include "IniFile.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder d(QStringDecoder::Utf8);
    const QString text = d.decode(bytes); // the conversion runs when the result is taken
    (void)text;
    return !d.hasError();
}

// GB18030 needs Qt with ICU. Without it, Latin-1 keeps every byte so nothing is lost.
QString decodeLegacy(const QByteArray& bytes) {
    QStringDecoder d("GB18030");
    if (d.isValid()) return d.decode(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray encodeLegacy(const QString& text) {
    QStringEncoder e("GB18030");
    if (e.isValid()) return e.encode(text);
    return text.toLatin1();
}

QString unquote(QString v) {
    v = v.trimmed();
    // Trimming comes before the quotes are removed, so spaces inside them survive. Only one
    // matching pair goes, and a lone quote mark stays.
    if (v.size() >= 2) {
        const QChar f = v.front();
        if ((f == u'"' || f == u'\'') && v.back() == f) v = v.mid(1, v.size() - 2);
    }
    return v;
}

} // namespace

// Leaves the file name alone, since load() clears first and then reads from it. The values set
// here are also the format of a file created from nothing.
void IniFile::clear() {
    m_lines.clear();
    m_encoding = Encoding::Utf8;
    m_eol = "\n";
    m_finalEol = true;
    m_modified = false;
}

bool IniFile::load() {
    clear();
    m_loadError.clear();
    if (m_fileName.isEmpty()) return false;
    // Bounded, regular files only: a FIFO or a sparse giant given as the settings file is refused.
    ReadFailure why;
    const auto bytes = readBounded(m_fileName, readlimit::kSettings, &why);
    if (!bytes) {
        // A missing file leaves the error empty, so a caller can tell it from one that exists but
        // could not be read.
        if (why.kind != ReadFailure::Kind::Missing) m_loadError = why.text;
        return false;
    }
    loadFromBytes(*bytes);
    return true;
}

void IniFile::loadFromBytes(const QByteArray& bytes) {
    clear();
    QByteArray body = bytes;
    // Tested first because the mark is itself valid UTF-8: the next test would accept the file and
    // the mark would not be recorded.
    if (body.startsWith(kBom)) {
        m_encoding = Encoding::Utf8Bom;
        body.remove(0, kBom.size());
    } else if (isValidUtf8(body)) {
        m_encoding = Encoding::Utf8;
    } else {
        m_encoding = Encoding::Gb18030;
    }
    // One CRLF anywhere makes it the line end for changed lines; untouched lines keep their own.
    if (body.contains("\r\n")) m_eol = "\r\n";
    if (body.isEmpty()) return;
    m_finalEol = body.endsWith('\n');
    qsizetype start = 0;
    // Splitting bytes before decoding works because neither UTF-8 nor GB18030 uses the LF byte
    // inside a longer character. An LF at the very end adds no empty line here; m_finalEol carries
    // it instead.
    while (start < body.size()) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0) end = body.size();
        QByteArray raw = body.mid(start, end - start);
        start = end + 1;
        Line line;
        // A lone CR before LF belongs to the line end, not to the text.
        QByteArray content = raw.endsWith('\r') ? raw.left(raw.size() - 1) : raw;
        line.raw = raw;
        line.text = m_encoding == Encoding::Gb18030 ? decodeLegacy(content) : QString::fromUtf8(content);
        m_lines.push_back(std::move(line));
    }
}

QByteArray IniFile::encode(const QString& text) const {
    return m_encoding == Encoding::Gb18030 ? encodeLegacy(text) : text.toUtf8();
}

QByteArray IniFile::toBytes() const {
    QByteArray out;
    if (m_encoding == Encoding::Utf8Bom) out += kBom;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        out += l.changed ? encode(l.text) : l.raw;
        // Unchanged lines carry their own CR; the LF between lines is ours.
        if (l.changed && m_eol == "\r\n") out += '\r';
        if (i + 1 < m_lines.size() || m_finalEol) out += '\n';
    }
    return out;
}

bool IniFile::save() {
    if (m_fileName.isEmpty()) return false;
    if (!saveFileAtomically(m_fileName, toBytes(), &m_saveError, true)) return false;
    // Cleared only after success, so a failed save still counts as modified.
    m_modified = false;
    return true;
}

bool IniFile::isHeader(const QString& text, QString* name) {
    const QString t = text.trimmed();
    if (!t.startsWith(u'[')) return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool IniFile::keyOf(const QString& text, QString* key, QString* value) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) return false;
    const qsizetype eq = t.indexOf(u'=');
    // Drops lines without "=" and those with nothing before it. The first "=" splits, so a=b=c has
    // the value b=c.
    if (eq <= 0) return false;
    if (key) *key = t.left(eq).trimmed();
    if (value) *value = unquote(t.mid(eq + 1));
    return true;
}

// The first match wins, here and in findKey, so with duplicates reading and writing reach the same
// line.
int IniFile::findSection(const QString& section) const {
    const QString want = section.trimmed();
    QString name;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (isHeader(m_lines[i].text, &name) && name.compare(want, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int IniFile::sectionEnd(int header) const {
    size_t i = size_t(header) + 1;
    while (i < m_lines.size() && !isHeader(m_lines[i].text))
        ++i;
    return int(i);
}

int IniFile::findKey(int header, const QString& key) const {
    const QString want = key.trimmed();
    const int end = sectionEnd(header);
    QString k;
    for (int i = header + 1; i < end; ++i)
        if (keyOf(m_lines[size_t(i)].text, &k, nullptr) && k.compare(want, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The default stands in only for a missing section or key; a key with nothing after its "=" reads
// as empty.
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const int h = findSection(section);
    if (h < 0) return def;
    const int i = findKey(h, key);
    if (i < 0) return def;
    QString v;
    keyOf(m_lines[size_t(i)].text, nullptr, &v);
    return v;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const QString s = readString(section, key, QString());
    if (s.isEmpty()) return def;
    bool ok = false;
    int v = s.toInt(&ok, 10);
    // Decimal is tried first, so 010 is 10, while 0x1F and $1F both give 31. Text that is no
    // number, or one too large for an int, gives the default.
    if (!ok && (s.startsWith(u"0x", Qt::CaseInsensitive) || s.startsWith(u'$'))) {
        v = s.mid(s.startsWith(u'$') ? 1 : 2).toInt(&ok, 16);
    }
    return ok ? v : def;
}

// Any nonzero number is true; a word such as yes is not a number and gives the default.
bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    const int h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section) >= 0;
}

QStringList IniFile::sectionKeys(const QString& section) const {
    QStringList keys;
    const int h = findSection(section);
    if (h < 0) return keys;
    const int end = sectionEnd(h);
    QString k;
    for (int i = h + 1; i < end; ++i)
        if (keyOf(m_lines[size_t(i)].text, &k, nullptr)) keys << k;
    return keys;
}

// Unlike sectionKeys, this also keeps lines without "=" and returns them whole, with any quotes
// still in place.
QStringList IniFile::sectionLines(const QString& section) const {
    QStringList lines;
    const int h = findSection(section);
    if (h < 0) return lines;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i) {
        const QString t = m_lines[size_t(i)].text.trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) continue;
        lines << t;
    }
    return lines;
}

QStringList IniFile::Sections() const {
    QStringList names;
    QString name;
    for (const Line& l : m_lines)
        if (isHeader(l.text, &name)) names << name;
    return names;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A value that spans lines would create new lines that read back as keys.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString k = key.trimmed();
    int h = findSection(section);
    if (h >= 0) {
        const int i = findKey(h, k);
        if (i >= 0) {
            Line& l = m_lines[size_t(i)];
            QString oldKey;
            keyOf(l.text, &oldKey, nullptr);
            const QString text = oldKey + u'=' + v;
            // Writing the text already there leaves the raw bytes in use and the file unmodified.
            // A rewritten line keeps the key's spelling from the file but loses the spaces around
            // "=" and the old quotes.
            if (text != l.text || l.changed) {
                l.text = text;
                l.changed = true;
                m_modified = true;
            }
            return;
        }
        // Add after the section's last non-blank line, so a blank separator stays where it was.
        int at = sectionEnd(h);
        while (at > h + 1 && m_lines[size_t(at - 1)].text.trimmed().isEmpty())
            --at;
        // A new line has no raw bytes, so its changed flag must be set or toBytes() would write it
        // out blank.
        m_lines.insert(m_lines.begin() + at, Line{QByteArray(), k + u'=' + v, true});
        m_modified = true;
        return;
    }
    if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
        m_lines.push_back(Line{QByteArray(), QString(), true});
    m_lines.push_back(Line{QByteArray(), u'[' + section.trimmed() + u']', true});
    m_lines.push_back(Line{QByteArray(), k + u'=' + v, true});
    // The new key is now the last line and ends with a line end even if the old last line had
    // none.
    m_finalEol = true;
    m_modified = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
