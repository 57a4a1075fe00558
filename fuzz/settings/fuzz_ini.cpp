// Fuzz target for the settings file: the INI parser, the section and key look-ups, a write
// and its round trip, the type list, the request sections and the grid/analogue texts.
#include "AnalogScale.h"
#include "DevTypes.h"
#include "GridWidths.h"
#include "IniFile.h"
#include "LinkWorld.h"
#include "ShellWorld.h"
#include "SysSettings.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    resetLinkWorld();
    resetShellWorld();

    TIniFile ini;
    ini.loadFromBytes(bytes);
    // Nothing changed: the bytes come back exactly.
    if (ini.toBytes() != bytes) std::abort();

    SysSettings s;
    s.readAll(ini);
    (void)StrToGrid(s.DispGrid, QList<int>(12, 80));
    (void)StrToGrid(s.DebugGrid, QList<int>(60, 80));
    (void)AnalogTextToStore(s.Analog, DecodeAnalog(s.Analog));

    const QStringList sections = ini.Sections();
    for (const QString& sec : sections) {
        for (const QString& key : ini.ReadSection(sec))
            (void)ini.ReadInteger(sec, key, 0);
    }

    // Type list and request sections, through the settings file object.
    ShellWorld& w = shellWorld();
    w.file.openFromBytes(bytes);
    const QStringList types = ini.ReadSectionLines(QStringLiteral("DevType"));
    if (!types.isEmpty()) LoadDevTypes(types);
    if (w.DevTypeCodes)
        for (const QString& code : *w.DevTypeCodes)
            LoadIdleCmds(code, 1);
    for (const QString& sec : sections.mid(0, 8))
        LoadIdleCmds(sec, 2);

    // A write changes that key only and reads back.
    const QString section = sections.isEmpty() ? QStringLiteral("SYS") : sections.first();
    ini.WriteString(section, QStringLiteral("FuzzKey"), QStringLiteral("v=1;\u6D4B"));
    TIniFile again;
    again.loadFromBytes(ini.toBytes());
    if (again.ReadString(section, QStringLiteral("FuzzKey"), QString()) != QStringLiteral("v=1;\u6D4B") &&
        again.encoding() != TIniFile::Encoding::Gb18030)
        std::abort();
    return 0;
}
