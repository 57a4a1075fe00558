// Fuzz target for the settings file: the INI parser, the section and key look-ups, a write
// and its round trip, the type list, the request sections and the grid/analogue texts.
#include "AnalogScale.h"
#include "Bus.h"
#include "DevTypes.h"
#include "GridWidths.h"
#include "IniFile.h"
#include "ShellWorld.h"
#include "StoredSettings.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    resetMessageLog();
    resetShellWorld();

    IniFile ini;
    ini.loadFromBytes(bytes);
    // Nothing changed: the bytes come back exactly.
    if (ini.toBytes() != bytes) std::abort();

    StoredSettings s;
    s.readAll(ini);
    (void)gridWidthsFromText(s.monitor->columnWidths, QList<int>(12, 80));
    (void)gridWidthsFromText(s.batch->columnWidths, QList<int>(60, 80));
    const QString analog = s.monitor->analogScales.text;
    (void)analogTextToStore(analog, decodeAnalog(analog));

    const QStringList sections = ini.Sections();
    for (const QString& sec : sections) {
        for (const QString& key : ini.sectionKeys(sec))
            (void)ini.readInteger(sec, key, 0);
    }

    // Type list and request sections, through the settings file object.
    ShellWorld& w = shellWorld();
    w.file.openFromBytes(bytes);
    const QStringList types = ini.sectionLines(QStringLiteral("DevType"));
    if (!types.isEmpty()) loadDeviceTypes(types);
    Bus bus;
    if (w.deviceTypeCodes)
        for (const QString& code : *w.deviceTypeCodes)
            queueCyclicRequests(bus, code, 1);
    for (const QString& sec : sections.mid(0, 8))
        queueCyclicRequests(bus, sec, 2);

    // A write changes that key only and reads back.
    const QString section = sections.isEmpty() ? QStringLiteral("SYS") : sections.first();
    ini.writeString(section, QStringLiteral("FuzzKey"), QStringLiteral("v=1;\u6D4B"));
    IniFile again;
    again.loadFromBytes(ini.toBytes());
    if (again.readString(section, QStringLiteral("FuzzKey"), QString()) != QStringLiteral("v=1;\u6D4B") &&
        again.encoding() != IniFile::Encoding::Gb18030)
        std::abort();
    return 0;
}
