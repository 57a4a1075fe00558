#pragma once
// The parameter text file's own INI layer: Windows profile-file layout (sections in brackets,
// key=value, CR LF), keys compared without regard to case, lines it does not understand kept
// as they stand. Files are written in GB18030 (the code page the Windows tool writes Chinese
// names in) and read as UTF-8 (with or without a byte-order mark) when the bytes are valid
// UTF-8, else as GB18030, so files from either side load.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace initext {

// Bytes to text: UTF-8 when the bytes start with its byte-order mark or are valid UTF-8,
// otherwise GB18030.
// damage, when given, is set to a message when bytes were lost or replaced (a UTF-8 file with a
// few bad bytes keeps its UTF-8 names and shows "�" for them; bytes that are neither UTF-8 nor
// GB18030 are dropped), and left empty otherwise.
QString decode(const QByteArray& bytes, QString* damage = nullptr);
// Text to GB18030 bytes.
QByteArray encodeGb18030(const QString& text);

class IniDocument {
public:
    // Parses text (any line ends).
    static IniDocument parse(const QString& text);
    // The document as CR LF text.
    QString toText() const;

    // The value of key in section, or defaultValue (both names without regard to case).
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Replaces the first entry of that key in the section, or appends one (the section too).
    void setValue(const QString& section, const QString& key, const QString& value);
    // setValue for many entries at once, in order (one pass over the section).
    void setValues(const QString& section, const std::vector<std::pair<QString, QString>>& entries);
    // The entry lines of a section in file order ("key=value" as written), no blank lines or
    // comments.
    QStringList sectionLines(const QString& section) const;
    bool hasSection(const QString& section) const;

private:
    struct Section {
        QString name;      // as written; empty for lines before the first section
        QStringList lines; // the lines below the header, as written
    };
    Section* find(const QString& name);
    const Section* find(const QString& name) const;
    std::vector<Section> m_sections;
};

// Reads a file into a document; false with *error (file missing counts as an error).
// Largest file readFile reads (a parameter file is a few kilobytes).
inline constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;
// damage: as for decode.
bool readFile(const QString& path, IniDocument* doc, QString* error, QString* damage = nullptr);
// Writes the document as GB18030 CR LF through a temporary file and a rename; a failure
// leaves the old file and gives false with *error.
bool writeFile(const QString& path, const IniDocument& doc, QString* error);

} // namespace initext
