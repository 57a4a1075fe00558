#pragma once
// The device list: owns the devices, loads and saves the device list file Lst/dJSON.dll,
// and answers the scheduler's look-ups by station (with a one-device cache).
//
// Removing a device emits deviceAboutToBeRemoved first, so that windows can drop their
// references; the device itself is a QObject, so QPointers to it become null afterwards.

#include "TDevList.h"
#include "TDeviceClass.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class TDeviceList : public QObject, public IDeviceDirectory {
    Q_OBJECT
public:
    // programDir: the program folder; the list file is programDir/Lst/dJSON.dll. An empty
    // programDir gives a list without a file (never loaded or saved by the list itself).
    // load=false starts empty (tests, tools).
    explicit TDeviceList(const QString& programDir, bool load = true, QObject* parent = nullptr);
    // Saves the list when SaveData is set (and the list has a file).
    ~TDeviceList() override;

    static QString listFilePath(const QString& programDir);
    QString fileName() const { return FFileName; }

    // Loading appends to the list; failures are logged with "GetJSON", devices read so far stay.
    bool LoadDevFromJSON(const QString& fileName);
    // The same on the file's content.
    bool LoadDevFromBytes(const QByteArray& data);
    // Writes the whole list (an empty list gives an empty "Devs" array) atomically;
    // failures are logged with "SaveJSON" and leave the previous file intact.
    bool SaveDevToJSON(const QString& fileName);

    TDeviceClass* GetDeviceInd(uint8_t station);
    TDeviceClass* GetNext(uint8_t station);
    // Removes and frees the first device with that station.
    bool DeleDeviceInd(uint8_t station);
    // Removes and frees this device (when it is in the list).
    bool removeDevice(TDeviceClass* dev);
    // Appends a device, gives it the next position (DID) and sets SaveData. Refused (nullptr,
    // the device is freed) when the position would not fit its byte.
    TDeviceClass* addDevice(std::unique_ptr<TDeviceClass> dev);
    bool canAdd() const { return TDeviceClass::PositionFits(count() + 1); }

    int count() const { return int(FDeviceDatas.size()); }
    TDeviceClass* at(int i) const { return FDeviceDatas.at(size_t(i)).get(); }
    int indexOf(const TDeviceClass* dev) const;
    TDeviceClass* findByName(const QString& name) const;

    // IDeviceDirectory (the scheduler)
    TDeviceClass* findStation(uint8_t station) override { return GetDeviceInd(station); }
    void decodeReply(TDeviceClass* dev, uint16_t addr, const uint8_t* recBuf, int len) override;

    bool SaveData = false;          // the list changed and is written on destruction
    TDeviceClass* DevRec = nullptr; // look-up cache

signals:
    void deviceAboutToBeRemoved(TDeviceClass* dev);
    void deviceAdded(TDeviceClass* dev);

private:
    void removeAt(int i);
    QString FFileName;
    std::vector<std::unique_ptr<TDeviceClass>> FDeviceDatas;
};
