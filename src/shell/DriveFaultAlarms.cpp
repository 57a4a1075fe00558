#include "DriveFaultAlarms.h"

#include "Device.h"
#include "DeviceList.h"
#include "MessageLog.h"

DriveFaultAlarms::DriveFaultAlarms(DeviceList& devices, std::function<QString(const Device&)> faultName,
                                   QObject* parent)
    : QObject(parent), m_faultName(std::move(faultName)) {
    connect(&devices, &DeviceList::statusChanged, this, &DriveFaultAlarms::statusChanged);
}

QString DriveFaultAlarms::sourceOf(uint8_t station) {
    return QStringLiteral("DriveFault%1").arg(station);
}

void DriveFaultAlarms::statusChanged(Device* dev, int bits) {
    if (!dev || !(bits & 1)) return;
    const QString source = sourceOf(dev->station());
    // The previous fault of this drive leaves the banner either way: a new code replaces it.
    retireMessages(source);
    if (!isFault(dev->fault)) return;
    QString name = m_faultName ? m_faultName(*dev) : QString();
    if (name.isEmpty()) name = dev->faultText(dev->fault, false);
    const QString text = QStringLiteral("%1_%2: %3").arg(dev->name).arg(dev->station()).arg(name);
    // Permanent while it stands (show count 100), with the drive's fault code as its flag.
    logMessage(text, source, uint8_t(dev->fault & 0xFF), 100);
}
