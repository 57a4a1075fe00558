#include "DeviceList.h"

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

DeviceList::DeviceList(const QString& programDir, bool load, QObject* parent)
    : QObject(parent), m_fileName(programDir.isEmpty() ? QString() : listFilePath(programDir)) {
    if (load && !m_fileName.isEmpty()) loadFile(m_fileName);
}

DeviceList::~DeviceList() {
    if (changed && !m_fileName.isEmpty()) saveFile(m_fileName);
    lookupCache = nullptr;
    m_devices.clear();
}

QString DeviceList::listFilePath(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("Lst/dJSON.dll"));
}

bool DeviceList::loadFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        logMessage(fileName + QStringLiteral(": ") + file.errorString(), kLoadTag, 0, kPermanent);
        return false;
    }
    return loadBytes(file.readAll());
}

bool DeviceList::loadBytes(const QByteArray& content) {
    QByteArray data = content;
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    auto fail = [](const QString& why) {
        logMessage(why, kLoadTag, 0, kPermanent);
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
        if (!canAdd()) {
            ok = fail(where + QStringLiteral("too many devices"));
            break;
        }
        auto dev = std::make_unique<Device>(name.toString(), hexText);
        dev->listPosition = uint8_t(count() + 1);
        lookupCache = dev.get();
        m_devices.push_back(std::move(dev));
    }
    // The cache must not designate a later device of a station that an earlier one also has.
    lookupCache = nullptr;
    return ok;
}

bool DeviceList::saveFile(const QString& fileName) {
    QJsonArray devs;
    for (const auto& dev : m_devices) {
        QJsonObject o;
        o.insert(QLatin1String("Name"), dev->name);
        o.insert(QLatin1String("Data"), dev->imageHex());
        devs.append(o);
    }
    QJsonObject root;
    root.insert(QLatin1String("Devs"), devs);

    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        logMessage(fileName + QStringLiteral(": ") + file.errorString(), kSaveTag, 0, kPermanent);
        return false;
    }
    QByteArray out("\xEF\xBB\xBF");
    out += QJsonDocument(root).toJson(QJsonDocument::Compact);
    out += '\n';
    if (file.write(out) != out.size() || !file.commit()) {
        logMessage(fileName + QStringLiteral(": ") + file.errorString(), kSaveTag, 0, kPermanent);
        file.cancelWriting();
        return false;
    }
    return true;
}

Device* DeviceList::byStation(uint8_t station) {
    if (lookupCache && lookupCache->station() == station) return lookupCache;
    for (const auto& dev : m_devices) {
        lookupCache = dev.get();
        if (dev->station() == station) return lookupCache;
    }
    return nullptr;
}

Device* DeviceList::nextAfter(uint8_t station) {
    if (m_devices.empty()) return nullptr;
    for (size_t i = 0; i < m_devices.size(); ++i) {
        lookupCache = m_devices[i].get();
        if (lookupCache->station() == station) return m_devices[(i + 1) % m_devices.size()].get();
    }
    return m_devices.front().get();
}

bool DeviceList::removeStation(uint8_t station) {
    for (size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i]->station() == station) {
            removeAt(int(i));
            return true;
        }
    }
    return false;
}

bool DeviceList::removeDevice(Device* dev) {
    const int i = indexOf(dev);
    if (i < 0) return false;
    removeAt(i);
    return true;
}

void DeviceList::removeAt(int i) {
    Device* dev = m_devices[size_t(i)].get();
    emit deviceAboutToBeRemoved(dev);
    if (lookupCache == dev) lookupCache = nullptr;
    // Look the device up again: a receiver may have changed the list.
    const int at = indexOf(dev);
    if (at >= 0) m_devices.erase(m_devices.begin() + at);
    changed = true;
}

Device* DeviceList::addDevice(std::unique_ptr<Device> dev) {
    if (!dev || !canAdd()) return nullptr;
    dev->listPosition = uint8_t(count() + 1);
    Device* added = dev.get();
    m_devices.push_back(std::move(dev));
    changed = true;
    emit deviceAdded(added);
    return added;
}

int DeviceList::indexOf(const Device* dev) const {
    for (size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].get() == dev) return int(i);
    return -1;
}

Device* DeviceList::findByName(const QString& name) const {
    for (const auto& dev : m_devices)
        if (dev->name == name) return dev.get();
    return nullptr;
}

void DeviceList::decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) {
    if (dev && recBuf && len < kMaxDecodedReply) dev->decodeReply(addr, recBuf, len);
}
