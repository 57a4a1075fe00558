/*
 * Two parallel lists in shellWorld(), display names and type codes, are filled from settings lines
 * and then looked up by a device's type index byte. The index gives a device its caption text and
 * its type code; the code in turn picks the settings section whose hex lines are queued as
 * requests for the station. AssignDevTypes returns at once while the code list is unset, so
 * LoadDevTypes has to run first.
 */
#include "DevTypes.h"

#include "DeviceFamilies.h"
#include "Frames.h"
#include "LinkWorld.h"
#include "ShellWorld.h"
#include "TDeviceClass.h"
#include "TDeviceList.h"

namespace {
constexpr int kMaxTypeCode = 99;
constexpr int kRequestBytes = 6;  // function, address (2), count or value (2), control byte
constexpr int kDecodedBytes = 10; // at most this many bytes of a line are decoded

QString typeAt(const std::optional<QStringList>& list, int index) {
    // No list and an index past its end are told apart: without a list the text is empty, while
    // index 7 in a list of 5 gives TB20.
    if (!list) return QString();
    if (index >= list->size()) return QStringLiteral("TB20");
    return list->at(index);
}
} // namespace

int LoadDevTypes(const QStringList& lines) {
    ShellWorld& w = shellWorld();
    w.DevTypeNames = QStringList();
    w.DevTypeCodes = QStringList();
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        const qsizetype pos = eq + 1; // 1-based; 0 when there is none
        // The name must have 3 to 28 characters: "ABC=x" has its "=" at position 4 and is taken,
        // "AB=x" has it at 3 and ends the loop, keeping the types already read.
        if (pos < 4 || pos > 29) {
            AddMess(QStringLiteral("error input ") + line, QString(), 0, 100);
            break;
        }
        w.DevTypeNames->append(line.left(eq));
        w.DevTypeCodes->append(line.mid(eq + 1, kMaxTypeCode));
    }
    return int(w.DevTypeCodes->size());
}

QString GetDevTypeName(const TDeviceClass& dev) {
    return typeAt(shellWorld().DevTypeNames, dev.GetToByte(devdata::kTypeIndex));
}

QString GetDevTypeCode(const TDeviceClass& dev) {
    return typeAt(shellWorld().DevTypeCodes, dev.GetToByte(devdata::kTypeIndex));
}

QString DevCaption(const TDeviceClass& dev) {
    const bool en = shellWorld().set.English;
    return dev.DevName + (en ? QStringLiteral(" device type:") : QStringLiteral(" 类型:")) +
           GetDevTypeName(dev) + (en ? QStringLiteral("  Address=") : QStringLiteral("  地址=")) +
           QString::number(dev.DevID());
}

QString RequestSectionFor(const QString& typeCode) {
    TSettingsFile& f = shellWorld().file;
    f.open();
    // The type's own section wins; the families count only when it has no lines, and TB20 takes
    // the codes outside them.
    if (!f.ini().ReadSectionLines(typeCode).isEmpty()) return typeCode;
    if (IsInFamily(typeCode, "KR31E KR31PE")) return QStringLiteral("KR31");
    if (IsInFamily(typeCode, "AC60E")) return QStringLiteral("AC60");
    if (IsInFamily(typeCode, "MV5E")) return QStringLiteral("MV5");
    if (!IsInFamily(typeCode, "MV3E")) return QStringLiteral("TB20");
    return QStringLiteral("MV3");
}

bool LoadIdleCmds(const QString& typeCode, uint8_t station) {
    TSettingsFile& f = shellWorld().file;
    f.open();
    const QStringList lines = f.ini().ReadSectionLines(RequestSectionFor(typeCode));
    if (lines.isEmpty()) {
        AddMess(QStringLiteral("serials Count = 0 default = TB20"), QString(), 0, 100);
        return false;
    }
    for (QString line : lines) {
        // Without the "=", key and value decode as one run of hex.
        line.remove(u'=');
        uint8_t b[kDecodedBytes] = {};
        int n = 0;
        if (!HexToBuf(line, b, kDecodedBytes, &n)) continue;
        if (n < kRequestBytes) {
            // A short line would leave part of the request undefined; it is not queued.
            AddMess(QStringLiteral("error input ") + line, QStringLiteral("LoadIdleCmds"), 0, 5);
            continue;
        }
        // Address and count come high byte first: b[1] = 0x10 and b[2] = 0x02 give 0x1002.
        AddCmd(station, b[0], uint16_t(b[1] * 256 + b[2]), uint16_t(b[3] * 256 + b[4]), b[5]);
    }
    return true;
}

void AssignDevTypes(TDeviceList& devices) {
    ShellWorld& w = shellWorld();
    if (!w.DevTypeCodes) return;
    for (int i = 0; i < devices.count(); ++i) {
        TDeviceClass* dev = devices.at(i);
        const int index = dev->GetToByte(devdata::kTypeIndex);
        // An index beyond the list leaves sType as it was, and the requests below then follow that
        // code.
        if (index < w.DevTypeCodes->size()) dev->sType = w.DevTypeCodes->at(index);
        if (dev->GetToByte(devdata::kOptions) & 0x01) LoadIdleCmds(dev->sType, dev->DevID());
    }
}

bool LoadFormSet(const QString& selector) {
    ShellWorld& w = shellWorld();
    w.file.open();
    return w.set.readFormSet(w.file.ini(), selector);
}
