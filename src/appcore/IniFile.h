#pragma once
// A small INI (profile) file reader/writer with Windows profile semantics.
//
// Usage:
//   IniFile ini("/path/Lst/SysSet.dll");
//   ini.load();                                   // a missing file simply reads as empty
//   int ms = ini.readInteger("Device", "TimeMs", 80);
//   ini.writeString("SYS", "FunPrefix", "P");     // changes that one line only
//   ini.save();                                   // atomic: temporary file + rename
//
// Rules:
// - Sections and keys are found without regard to case; the first occurrence wins.
// - A missing key (or a key whose value is not a number, for readInteger) gives the caller's default.
// - Values are trimmed; one pair of matching quotes around a value is removed.
// - A write replaces the value of one key (or adds the key at the end of its section, or a new
//   section at the end of the file); every other line - comments, blank lines, unknown keys,
//   their order and their bytes - is written back exactly as it was read.
// - Encoding: a UTF-8 byte-order mark or valid UTF-8 reads as UTF-8, anything else as GB18030
//   (the Chinese Windows code page). The file is written back in the encoding it was read in;
//   a new file is UTF-8 without a mark. Lines that were not changed keep their original bytes.
// - Line ends: the file's own style is kept (CRLF or LF); a new file uses LF.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class IniFile {
public:
    enum class Encoding { Utf8, Utf8Bom, Gb18030 };

    IniFile() = default;
    explicit IniFile(const QString& fileName) : m_fileName(fileName) {}

    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    // Reads the file. False when it is missing or unreadable (the content is then empty).
    bool load();
    // Replaces the content with these bytes (the file on disk is not touched).
    void loadFromBytes(const QByteArray& bytes);
    // The content as it would be written.
    QByteArray toBytes() const;
    // Writes the content atomically (AtomicFile: checked to the disk). False when it cannot be
    // written (saveError() says why); the old file then stays as it was. Creates the folder of
    // the file when it is missing.
    bool save();
    QString saveError() const { return m_saveError; }
    // Why the last load() failed (empty for a missing file, which reads as empty).
    QString loadError() const { return m_loadError; }
    bool isModified() const { return m_modified; }
    Encoding encoding() const { return m_encoding; }
    void clear();

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    // Booleans are stored as integers; non-zero is true.
    bool readBool(const QString& section, const QString& key, bool def) const;
    bool valueExists(const QString& section, const QString& key) const;
    bool sectionExists(const QString& section) const;
    // The key names of a section, in file order.
    QStringList sectionKeys(const QString& section) const;
    // The lines of a section in file order, trimmed, without blank and comment (";", "#") lines.
    QStringList sectionLines(const QString& section) const;
    QStringList Sections() const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

private:
    struct Line {
        QByteArray raw; // original bytes without the line end; empty for lines made here
        QString text;   // decoded text
        bool changed = false;
    };
    int findSection(const QString& section) const; // index of the header line, -1 when absent
    int sectionEnd(int header) const;              // index after the section's last line
    int findKey(int header, const QString& key) const;
    static bool isHeader(const QString& text, QString* name = nullptr);
    static bool keyOf(const QString& text, QString* key, QString* value);
    QByteArray encode(const QString& text) const;

    QString m_fileName;
    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    QByteArray m_eol = "\n";
    bool m_finalEol = true;
    bool m_modified = false;
    QString m_saveError;
    QString m_loadError;
};
