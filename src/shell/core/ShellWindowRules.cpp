/*
 * Converts between what the windows show and what the program stores, and checks what the user
 * typed. The functions keep no state of their own; removeCyclicOf() is the one that changes its
 * argument, the shared poll queues.
 */
#include "ShellWindowRules.h"

#include <QCoreApplication>

#include "CommandQueues.h"
#include "Device.h"
#include "DeviceList.h"
#include "RegisterValue.h"

#include <algorithm>

// Station 1, code 3 and address 0x2000 give 0x01032000. The masks keep an oversized or negative
// part from spilling into its neighbour.
uint32_t dynamicLabelTag(int station, int code, int address) {
    return (static_cast<uint32_t>(station & 0xFF) << 24) | (static_cast<uint32_t>(code & 0xFF) << 16) |
           static_cast<uint32_t>(address & 0xFFFF);
}

std::optional<int> parseInteger(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

QString notIntegerText(const QString& field) {
    return field + QCoreApplication::translate("ShellWindowRules", " must be an integer");
}

uint8_t optionsByte(const DeviceOptions& o) {
    return static_cast<uint8_t>((o.enabled ? 0x01 : 0) | (o.reverseButton ? 0x02 : 0) |
                                (o.reverseJog ? 0x04 : 0) | (o.forwardJog ? 0x08 : 0) |
                                (o.freeStop ? 0x10 : 0) | (o.setFrequency ? 0x80 : 0));
}

// The values are given by position, so their order must follow the fields of DeviceOptions. Bits 5
// and 6 are dropped: 0xFF read here and passed to optionsByte() comes back as 0x9F.
DeviceOptions optionsOf(uint8_t byte) {
    return {(byte & 0x01) != 0, (byte & 0x02) != 0, (byte & 0x04) != 0,
            (byte & 0x08) != 0, (byte & 0x10) != 0, (byte & 0x80) != 0};
}

QString checkNewDevice(const QString& name, const QString& stationText, const DeviceList& devices) {
    if (name.isEmpty()) return QStringLiteral("device name cannot be empty");
    if (!isDigitText(stationText)) return QStringLiteral("modbus Station No. Must be a integer");
    // Digits only, but possibly more than an int holds: anything that long is out of range.
    const int station = stationText.size() > 4 ? kLastStation + 1 : stationText.toInt();
    // "0" and "248" end here, as does a text of more than four digits through the replacement
    // value.
    if (station < kFirstStation || station > kLastStation)
        return QStringLiteral("modbus Station No. must be 1-247");
    // The first device in list order that clashes decides the message, and its station is compared
    // before its name.
    for (int i = 0; i < devices.count(); ++i) {
        const Device* d = devices.at(i);
        if (d->station() == station) return QStringLiteral("The same modbus Station No.");
        if (d->name == name) return QStringLiteral("The same device name");
    }
    if (!devices.canAdd()) return QStringLiteral("The device list is full");
    return {};
}

QString valueListLine(const RegisterValue& v) {
    // The arg() overload with several strings fills the markers in one pass, so a "%1" inside the
    // name is not replaced in turn.
    return QStringLiteral("FNo:%1 Addr:%2 Value %3 dot %4 Propert %5 Time %6 Name:%7")
        .arg(v.functionNumber, QString::number(v.address, 16), QString::number(v.raw),
             QString::number(v.formatCode), QString::number(v.writeProperty), QString::number(v.stamp),
             v.name);
}

QStringList mainVariableLines(const Device& dev) {
    return {
        QStringLiteral("Inveter DevName=%1,Type=%2,DevID=%3")
            .arg(dev.name, dev.typeCode, QString::number(dev.station())),
        QStringLiteral("Fault=%1,RunHz=%2,State=%3")
            .arg(QString::number(dev.fault), QString::number(dev.runningValue), QString::number(dev.state)),
        QStringLiteral("LastReceive=%1,DID=%2")
            .arg(QString::number(dev.lastReplyTick), QString::number(dev.listPosition))};
}

QString commandRecordLine(const CommandRecord& rec) {
    QString out;
    // A record shorter than seven bytes is printed as far as it goes; a byte of 10 becomes "0A ".
    const size_t n = std::min<size_t>(7, rec.bytes.size());
    for (size_t i = 0; i < n; ++i)
        out += QStringLiteral("%1 ").arg(rec.bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

int removeCyclicOf(CommandQueues& queues, uint8_t station) {
    const auto removed =
        std::erase_if(queues.cyclic, [station](const CommandRecord& r) { return r.station() == station; });
    // Erasing shifts the later records, so the old index could skip one or point past the end;
    // polling restarts at the front.
    if (removed > 0) queues.cyclicIndex = 0;
    return static_cast<int>(removed);
}
