#pragma once
// The device list: owns the devices, loads and saves the device list file Lst/dJSON.dll,
// and answers the scheduler's look-ups by station (with a one-device cache).
//
// Removing a device emits deviceAboutToBeRemoved first, so that windows can drop their
// references; the device itself is a QObject, so QPointers to it become null afterwards.

#include "Device.h"
#include "DeviceDirectory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

class DeviceList : public QObject, public DeviceDirectory {
    Q_OBJECT
public:
    // programDir: the program folder; the list file is programDir/Lst/dJSON.dll. An empty
    // programDir gives a list without a file (never loaded or saved by the list itself).
    // load=false starts empty (tests, tools).
    explicit DeviceList(const QString& programDir, bool load = true, QObject* parent = nullptr);
    // Saves the list when changed is set (and the list has a file).
    ~DeviceList() override;

    static QString listFilePath(const QString& programDir);
    // The bus the listed drives are on: every device, listed now or added later, is put on it.
    void setBus(Bus* bus);
    Bus* bus() const { return m_bus; }
    QString fileName() const { return m_fileName; }

    // Longest device name taken from the file; a longer one is shown cut and written back whole.
    static constexpr int kMaxNameLength = 256;

    // Loading appends to the list; failures are logged with "GetJSON" and the file's name.
    // An element that cannot be read (not an object, "Name"/"Data" not texts, "Data" not hex,
    // beyond the 255 positions) is skipped, logged and kept as it was: saving writes it back
    // unchanged after the devices. A file that cannot be read or parsed at all is never saved
    // over (see saveBlocked()). Returns true when everything was read.
    bool loadFile(const QString& fileName);
    // The same on the file's content (shownName: the name used in messages).
    bool loadBytes(const QByteArray& data, const QString& shownName = QStringLiteral("Lst/dJSON.dll"));
    // Writes the whole list (an empty list gives an empty "Devs" array) followed by the unread
    // elements, atomically; failures are logged with "SaveJSON" and leave the previous file
    // intact. Refused (logged, false) when the loaded file could not be read at all.
    bool saveFile(const QString& fileName);
    // Saves to fileName() when changed is set; clears changed on success. True when nothing
    // had to be written.
    bool saveIfChanged();

    // The file did not load completely: the elements that were not read, kept for saving.
    const QJsonArray& unreadElements() const { return m_unread; }
    // The file exists but could not be read or parsed: saving it is refused.
    bool saveBlocked() const { return m_saveBlocked; }
    // The name of a file as shown in messages: its folder and name ("Lst/dJSON.dll").
    static QString shownFileName(const QString& fileName);

    Device* byStation(uint8_t station);
    Device* nextAfter(uint8_t station);
    // Removes and frees the first device with that station.
    bool removeStation(uint8_t station);
    // Removes and frees this device (when it is in the list).
    bool removeDevice(Device* dev);
    // Appends a device, gives it the next position (DID) and sets changed. Refused (nullptr,
    // the device is freed) when the position would not fit its byte.
    Device* addDevice(std::unique_ptr<Device> dev);
    bool canAdd() const { return Device::positionFits(count() + 1); }
    // The port was switched or lost: every device forgets what it read (Device::forgetReadValues)
    // and its status change is told like a reply's.
    void forgetReadValues();
    // A device's record was edited (name, type, options, animation): sets changed and tells the
    // views, which apply it at once.
    void deviceEdited(Device* dev);

    int count() const { return int(m_devices.size()); }
    Device* at(int i) const { return m_devices.at(size_t(i)).get(); }
    // Every device, in the list's order.
    std::vector<Device*> all() const;
    int indexOf(const Device* dev) const;
    Device* findByName(const QString& name) const;

    // DeviceDirectory (the scheduler). Every good reply is decoded into its device, and the
    // status registers it carries (running value, state, fault) are applied at once, whatever
    // window is open: statusChanged tells the views.
    Device* findStation(uint8_t station) override { return byStation(station); }
    void decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) override;

    bool changed = false;          // the list changed and is written on destruction
    Device* lookupCache = nullptr; // look-up cache

signals:
    void deviceAboutToBeRemoved(Device* dev);
    void deviceAdded(Device* dev);
    void deviceChanged(Device* dev);
    // A reply changed the drive's status: bits as Device::applyStatus (1 fault, 2 state,
    // 4 started or stopped running).
    void statusChanged(Device* dev, int bits);

private:
    void removeAt(int i);
    QString m_fileName;
    QJsonArray m_unread;        // elements not read, written back after the devices
    QJsonObject m_otherKeys;    // the root object's keys besides "Devs", written back
    bool m_saveBlocked = false; // the file could not be read: never saved over
    QString m_blockReason;
    std::unordered_map<const Device*, QString> m_fullNames; // names cut at loading
    std::vector<std::unique_ptr<Device>> m_devices;
    Bus* m_bus = nullptr;
};
