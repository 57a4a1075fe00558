/*
 * Links each device to its type and to the requests that type needs on the bus. The type lines
 * fill two parallel lists in the shared shell world, and a device's type index picks the display
 * name or the code from them. The code then selects a section of the settings file, whose hex
 * lines become requests in the bus queue. The lists must be filled before assignDeviceTypes runs,
 * and that must run before queueStartCommands, which uses the type codes it sets.
 */
#include "DevTypes.h"
#include "Preferences.h"
#include <QCoreApplication>

#include "Bus.h"
#include "Device.h"
#include "DeviceFamilies.h"
#include "DeviceList.h"
#include "Frames.h"
#include "ShellWorld.h"

namespace {
constexpr int kMaxTypeCode = 99;
constexpr int kRequestBytes = 6;  // function, address (2), count or value (2), control byte
constexpr int kDecodedBytes = 10; // at most this many bytes of a line are decoded

QString typeAt(const std::optional<QStringList>& list, int index) {
    if (!list) return QString();
    if (index >= list->size()) return QStringLiteral("TB20");
    return list->at(index);
}
} // namespace

int loadDeviceTypes(const QStringList& lines) {
    ShellWorld& w = shellWorld();
    w.deviceTypeNames = QStringList();
    w.deviceTypeCodes = QStringList();
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        const qsizetype pos = eq + 1; // 1-based; 0 when there is none
        // Positions 4 to 29 mean a name of 3 to 28 characters; a line without "=" gives 0 and
        // fails the same test.
        if (pos < 4 || pos > 29) {
            logMessage(QStringLiteral("error input ") + line, QString(), 0, 100);
            break;
        }
        // Both lists grow together, so one index finds the name and the code of the same line.
        w.deviceTypeNames->append(line.left(eq));
        w.deviceTypeCodes->append(line.mid(eq + 1, kMaxTypeCode));
    }
    return int(w.deviceTypeCodes->size());
}

QString deviceTypeName(const Device& dev) {
    return typeAt(shellWorld().deviceTypeNames, dev.imageByte(devdata::kTypeIndex));
}

QString deviceTypeCode(const Device& dev) {
    return typeAt(shellWorld().deviceTypeCodes, dev.imageByte(devdata::kTypeIndex));
}

QString deviceCaption(const Device& dev) {
    return dev.name + QCoreApplication::translate("DevTypes", " device type:") + deviceTypeName(dev) +
           QCoreApplication::translate("DevTypes", "  Address=") + QString::number(dev.station());
}

QString requestSectionFor(const QString& typeCode) {
    SettingsFile& f = shellWorld().file;
    f.open();
    // A section holding only blank lines or comments yields no lines, so it falls back to the
    // family just like a missing one.
    if (!f.ini().sectionLines(typeCode).isEmpty()) return typeCode;
    if (isInFamily(typeCode, "KR31E KR31PE")) return QStringLiteral("KR31");
    if (isInFamily(typeCode, "AC60E")) return QStringLiteral("AC60");
    if (isInFamily(typeCode, "MV5E")) return QStringLiteral("MV5");
    if (!isInFamily(typeCode, "MV3E")) return QStringLiteral("TB20");
    return QStringLiteral("MV3");
}

bool queueCyclicRequests(Bus& bus, const QString& typeCode, uint8_t station, SectionRequests which) {
    SettingsFile& f = shellWorld().file;
    f.open();
    const QStringList lines = f.ini().sectionLines(requestSectionFor(typeCode));
    if (lines.isEmpty()) {
        logMessage(QStringLiteral("serials Count = 0 default = TB20"), QString(), 0, 100);
        return false;
    }
    for (QString line : lines) {
        // The "=" may stand anywhere among the digits: 0330=00000159 becomes function 3, address
        // 0x3000, count 1, control byte 0x59 (89).
        line.remove(u'=');
        uint8_t b[kDecodedBytes] = {};
        int n = 0;
        if (!parseHexBytes(line, b, kDecodedBytes, &n)) continue;
        if (n < kRequestBytes) {
            // A short line would leave part of the request undefined; it is not queued.
            logMessage(QStringLiteral("error input ") + line, QStringLiteral("LoadIdleCmds"), 0, 5);
            continue;
        }
        const bool cyclic = b[5] >= kCyclicControl;
        if ((which == SectionRequests::Cyclic && !cyclic) || (which == SectionRequests::OneShot && cyclic))
            continue;
        bus.queueRequest(station, b[0], uint16_t(b[1] * 256 + b[2]), uint16_t(b[3] * 256 + b[4]), b[5]);
    }
    // True means the section had lines, not that any request was queued.
    return true;
}

void assignDeviceTypes(DeviceList& devices) {
    ShellWorld& w = shellWorld();
    if (!w.deviceTypeCodes) return;
    for (int i = 0; i < devices.count(); ++i) {
        Device* dev = devices.at(i);
        const int index = dev->imageByte(devdata::kTypeIndex);
        // An index beyond the list leaves the device's earlier code in place, and the requests
        // below then follow that code.
        if (index < w.deviceTypeCodes->size()) dev->typeCode = w.deviceTypeCodes->at(index);
        if (devices.bus() && (dev->imageByte(devdata::kOptions) & 0x01))
            queueCyclicRequests(*devices.bus(), dev->typeCode, dev->station(), SectionRequests::Cyclic);
    }
}

void queueStartCommands(DeviceList& devices) {
    if (!devices.bus()) return;
    for (int i = 0; i < devices.count(); ++i) {
        Device* dev = devices.at(i);
        if (dev->imageByte(devdata::kOptions) & 0x01)
            queueCyclicRequests(*devices.bus(), dev->typeCode, dev->station(), SectionRequests::OneShot);
    }
}

void reloadWindowSettings(const SettingsGroupState& group) {
    ShellWorld& w = shellWorld();
    w.file.open();
    w.settings.reread(w.file.ini(), group);
}
