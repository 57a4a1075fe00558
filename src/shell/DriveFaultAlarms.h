#pragma once
// A drive's fault is said in the fault banner whatever window is open: the device model decodes
// every status reply, and this turns a fault that appears into a banner entry naming the drive
// and the fault, and takes the entry out of the banner (it stays in the log) once the fault is
// gone or the drive's values were forgotten (port lost or switched).

#include <QObject>
#include <functional>

class Device;
class DeviceList;

class DriveFaultAlarms : public QObject {
    Q_OBJECT
public:
    // faultName: the fault's name as the monitoring panel shows it (the parameter database's, in
    // the current language).
    DriveFaultAlarms(DeviceList& devices, std::function<QString(const Device&)> faultName,
                     QObject* parent = nullptr);

    // The banner entry's source of a station: one per drive, so that one drive's clearing
    // leaves another's fault standing.
    static QString sourceOf(uint8_t station);
    // A fault code that is a fault (0 is none; 1024 is the drives' "no fault" word).
    static bool isFault(uint16_t code) { return code != 0 && code != 1024; }

    void statusChanged(Device* dev, int bits);

private:
    std::function<QString(const Device&)> m_faultName;
};
