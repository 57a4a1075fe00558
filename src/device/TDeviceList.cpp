/*
 * Owns the devices in a vector of unique pointers and moves them between memory and a JSON file.
 * The constructor can load that file, and the destructor writes it back only when SaveData is set,
 * which adding and removing do and loading does not. Station look-ups go through DevRec, a raw
 * pointer to a device in the vector, so code that destroys a device has to clear it. Both removal
 * calls end in removeAt, which emits its signal before it frees the device.
 */
#include "TDeviceList.h"

#include "LinkWorld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
const QString kLoadTag = QStringLiteral("GetJSON");
const QString kSaveTag = QStringLiteral("SaveJSON");
constexpr uint8_t kPermanent = 100;

bool isHexText(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f'))) return false;
    }
    return true;
}
} // namespace

TDeviceList::TDeviceList(const QString& programDir, bool load, QObject* parent)
    : QObject(parent), FFileName(programDir.isEmpty() ? QString() : listFilePath(programDir)) {
    if (load && !FFileName.isEmpty()) LoadDevFromJSON(FFileName);
}

TDeviceList::~TDeviceList() {
    if (SaveData && !FFileName.isEmpty()) SaveDevToJSON(FFileName);
    DevRec = nullptr;
    FDeviceDatas.clear();
}

QString TDeviceList::listFilePath(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("Lst/dJSON.dll"));
}

bool TDeviceList::LoadDevFromJSON(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AddMess(fileName + QStringLiteral(": ") + file.errorString(), kLoadTag, 0, kPermanent);
        return false;
    }
    return LoadDevFromBytes(file.readAll());
}

// Stops at the first bad entry: with an error in device 3, devices 1 and 2 stay in the list and
// the result is false.
bool TDeviceList::LoadDevFromBytes(const QByteArray& content) {
    QByteArray data = content;
    // The mark that SaveDevToJSON writes is taken off first, so the offset in a parse error counts
    // from the first byte of the JSON.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    auto fail = [](const QString& why) {
        AddMess(why, kLoadTag, 0, kPermanent);
        return false;
    };
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError)
        return fail(err.errorString() + QStringLiteral(" at ") + QString::number(err.offset));
    if (!doc.isObject()) return fail(QStringLiteral("no JSON object"));
    const QJsonValue devs = doc.object().value(QLatin1String("Devs"));
    if (!devs.isArray()) return fail(QStringLiteral("key \"Devs\" missing or not an array"));
    const QJsonArray list = devs.toArray();
    bool ok = true;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("device %1: ").arg(i + 1);
        if (!list[i].isObject()) {
            ok = fail(where + QStringLiteral("not an object"));
            break;
        }
        const QJsonObject o = list[i].toObject();
        const QJsonValue name = o.value(QLatin1String("Name"));
        const QJsonValue hex = o.value(QLatin1String("Data"));
        if (!name.isString() || !hex.isString()) {
            ok = fail(where + QStringLiteral("key \"Name\" or \"Data\" missing or not a text"));
            break;
        }
        const QString hexText = hex.toString();
        if (!isHexText(hexText)) {
            // Bytes made up from such a text would give the device a wrong station.
            ok = fail(where + QStringLiteral("\"Data\" is not hexadecimal"));
            break;
        }
        // Positions are one byte: with 255 devices the next would be 256, which PositionFits
        // refuses, so the cast to uint8_t below loses nothing.
        if (!canAdd()) {
            ok = fail(where + QStringLiteral("too many devices"));
            break;
        }
        auto dev = std::make_unique<TDeviceClass>(name.toString(), hexText);
        dev->DID = uint8_t(count() + 1);
        DevRec = dev.get();
        FDeviceDatas.push_back(std::move(dev));
    }
    // The cache must not designate a later device of a station that an earlier one also has.
    DevRec = nullptr;
    return ok;
}

bool TDeviceList::SaveDevToJSON(const QString& fileName) {
    QJsonArray devs;
    for (const auto& dev : FDeviceDatas) {
        QJsonObject o;
        o.insert(QLatin1String("Name"), dev->DevName);
        o.insert(QLatin1String("Data"), dev->DataHex());
        devs.append(o);
    }
    QJsonObject root;
    root.insert(QLatin1String("Devs"), devs);

    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        AddMess(fileName + QStringLiteral(": ") + file.errorString(), kSaveTag, 0, kPermanent);
        return false;
    }
    QByteArray out("\xEF\xBB\xBF");
    out += QJsonDocument(root).toJson(QJsonDocument::Compact);
    out += '\n';
    // A short write ends the test before commit, so the temporary file does not take the place of
    // the old list.
    if (file.write(out) != out.size() || !file.commit()) {
        AddMess(fileName + QStringLiteral(": ") + file.errorString(), kSaveTag, 0, kPermanent);
        file.cancelWriting();
        return false;
    }
    return true;
}

// A hit on DevRec saves the scan. Otherwise DevRec moves along with the scan and ends on the
// match, or on the last device when no station fits; the next call compares its station before
// using it.
TDeviceClass* TDeviceList::GetDeviceInd(uint8_t station) {
    if (DevRec && DevRec->DevID() == station) return DevRec;
    for (const auto& dev : FDeviceDatas) {
        DevRec = dev.get();
        if (dev->DevID() == station) return DevRec;
    }
    return nullptr;
}

// Gives the successor in list order and wraps at the end: with stations 1, 2, 3 the call for 3
// computes (2 + 1) % 3 = 0 and gives station 1. An unknown station gives the front device. DevRec
// is left on the device that matched, not on the one returned.
TDeviceClass* TDeviceList::GetNext(uint8_t station) {
    if (FDeviceDatas.empty()) return nullptr;
    for (size_t i = 0; i < FDeviceDatas.size(); ++i) {
        DevRec = FDeviceDatas[i].get();
        if (DevRec->DevID() == station) return FDeviceDatas[(i + 1) % FDeviceDatas.size()].get();
    }
    return FDeviceDatas.front().get();
}

bool TDeviceList::DeleDeviceInd(uint8_t station) {
    for (size_t i = 0; i < FDeviceDatas.size(); ++i) {
        if (FDeviceDatas[i]->DevID() == station) {
            removeAt(int(i));
            return true;
        }
    }
    return false;
}

bool TDeviceList::removeDevice(TDeviceClass* dev) {
    const int i = indexOf(dev);
    if (i < 0) return false;
    removeAt(i);
    return true;
}

void TDeviceList::removeAt(int i) {
    TDeviceClass* dev = FDeviceDatas[size_t(i)].get();
    // Receivers still get a live device here; the erase below is what destroys it.
    emit deviceAboutToBeRemoved(dev);
    // Cleared after the signal, because a look-up made by a receiver may have set the cache to
    // this device again.
    if (DevRec == dev) DevRec = nullptr;
    // Look the device up again: a receiver may have changed the list.
    const int at = indexOf(dev);
    if (at >= 0) FDeviceDatas.erase(FDeviceDatas.begin() + at);
    SaveData = true;
}

// The raw pointer is taken before the move, which empties dev. The signal comes last, so receivers
// find the device already in the list with its position set.
TDeviceClass* TDeviceList::addDevice(std::unique_ptr<TDeviceClass> dev) {
    if (!dev || !canAdd()) return nullptr;
    dev->DID = uint8_t(count() + 1);
    TDeviceClass* added = dev.get();
    FDeviceDatas.push_back(std::move(dev));
    SaveData = true;
    emit deviceAdded(added);
    return added;
}

// Compares addresses only and does not dereference dev, so removeAt can call it for a device that
// a receiver has already removed.
int TDeviceList::indexOf(const TDeviceClass* dev) const {
    for (size_t i = 0; i < FDeviceDatas.size(); ++i)
        if (FDeviceDatas[i].get() == dev) return int(i);
    return -1;
}

TDeviceClass* TDeviceList::findByName(const QString& name) const {
    for (const auto& dev : FDeviceDatas)
        if (dev->DevName == name) return dev.get();
    return nullptr;
}

void TDeviceList::decodeReply(TDeviceClass* dev, uint16_t addr, const uint8_t* recBuf, int len) {
    if (dev && recBuf && len < kMaxDecodedReply) dev->ReceFrame(addr, recBuf, len);
}
