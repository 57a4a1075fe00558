/*
 * Keeps an ordered list of owned devices in step with a JSON file and tells listeners about
 * changes. Loading turns readable elements into devices and sets the others aside, and saving
 * writes both groups back together with the other root keys. Adding, removing and editing set
 * changed, which saveIfChanged and the destructor turn into a write. Station look-ups share
 * lookupCache, a plain pointer without ownership, so it has to be cleared before its device is
 * freed.
 */
#include "DeviceList.h"

#include "SafeFile.h"

#include <algorithm>

#include "Bus.h"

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

// Looks at the characters only, not at the length: an empty text passes, because no character
// fails the test.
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

// Devices loaded by the constructor were given a null bus, since m_bus is not set at that point;
// this call hands them the real one.
void DeviceList::setBus(Bus* bus) {
    m_bus = bus;
    for (const auto& dev : m_devices)
        dev->setBus(bus);
}

DeviceList::~DeviceList() {
    // The save has to come before the list is cleared, because saveFile walks the devices. Its
    // result is not looked at here; a failure shows up in the log only.
    if (changed && !m_fileName.isEmpty()) saveFile(m_fileName);
    lookupCache = nullptr;
    m_devices.clear();
}

QString DeviceList::listFilePath(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("Lst/dJSON.dll"));
}

// Keeps messages short: a path ending in Lst/dJSON.dll is shown as that part alone, and a bare
// file name is shown without a folder.
QString DeviceList::shownFileName(const QString& fileName) {
    const QFileInfo fi(fileName);
    const QString folder = fi.dir().dirName();
    return folder.isEmpty() || folder == QLatin1String(".") ? fi.fileName() : folder + u'/' + fi.fileName();
}

bool DeviceList::loadFile(const QString& fileName) {
    const QString shown = shownFileName(fileName);
    ReadFailure why;
    const auto bytes = readBounded(fileName, readlimit::kSettings, &why);
    if (!bytes) {
        // A missing file also returns false but leaves saving allowed, so that a list started
        // without a file can create it.
        if (why.kind != ReadFailure::Kind::Missing) {
            // There is a file, but not one we could read: never replace it.
            m_saveBlocked = true;
            m_blockReason = why.text;
        }
        logMessage(shown + QStringLiteral(": ") + why.text, kLoadTag, 0, kPermanent);
        return false;
    }
    return loadBytes(*bytes, shown);
}

bool DeviceList::loadBytes(const QByteArray& content, const QString& shown) {
    QByteArray data = content;
    // saveFile writes this UTF-8 byte order mark in front of the text; it is taken off again so
    // that the parser gets the JSON alone.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    auto log = [&shown](const QString& why) {
        logMessage(shown + QStringLiteral(": ") + why, kLoadTag, 0, kPermanent);
    };
    auto block = [&](const QString& why) {
        // Nothing of the file could be taken in: it must not be replaced by what we have.
        m_saveBlocked = true;
        m_blockReason = why;
        log(why);
        return false;
    };
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError)
        return block(err.errorString() + QStringLiteral(" at ") + QString::number(err.offset));
    if (!doc.isObject()) return block(QStringLiteral("no JSON object"));
    QJsonObject root = doc.object();
    const QJsonValue devs = root.value(QLatin1String("Devs"));
    if (!devs.isArray()) return block(QStringLiteral("key \"Devs\" missing or not an array"));
    // The devices are taken out of the root object because saveFile builds that array anew; what
    // stays in m_otherKeys passes through a load and save unchanged.
    root.remove(QLatin1String("Devs"));
    m_otherKeys = root;
    const QJsonArray list = devs.toArray();
    // An earlier load may have left unread elements, so success is judged by growth: two before
    // and two after still counts as everything read.
    int unreadBefore = int(m_unread.size());
    int beyond = 0;
    QStringList cutNames;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = QStringLiteral("device %1: ").arg(i + 1);
        auto skip = [&](const QString& why) {
            // Logged once per element; kept as it is for the next save.
            log(where + why + QStringLiteral(" (not loaded, kept in the file)"));
            m_unread.append(list[i]);
        };
        if (!list[i].isObject()) {
            skip(QStringLiteral("not an object"));
            continue;
        }
        const QJsonObject o = list[i].toObject();
        const QJsonValue name = o.value(QLatin1String("Name"));
        const QJsonValue hex = o.value(QLatin1String("Data"));
        if (!name.isString() || !hex.isString()) {
            skip(QStringLiteral("key \"Name\" or \"Data\" missing or not a text"));
            continue;
        }
        const QString hexText = hex.toString();
        if (!isHexText(hexText)) {
            // Bytes made up from such a text would give the device a wrong station.
            skip(QStringLiteral("\"Data\" is not hexadecimal"));
            continue;
        }
        // Elements past the last position are counted and reported in one message after the loop,
        // where skip would log a line for each of them.
        if (!canAdd()) {
            ++beyond;
            m_unread.append(list[i]);
            continue;
        }
        QString fullName = name.toString();
        QString shownName = fullName;
        if (shownName.size() > kMaxNameLength) {
            shownName.truncate(kMaxNameLength);
            cutNames.append(QStringLiteral("%1 (%2 characters)").arg(i + 1).arg(fullName.size()));
        }
        auto dev = std::make_unique<Device>(shownName, hexText);
        // The key is the device's address, which stays the same when the unique_ptr moves into
        // m_devices below.
        if (shownName.size() != fullName.size()) m_fullNames.emplace(dev.get(), std::move(fullName));
        // The device is not in the list yet, so the first one gets position 1. canAdd has checked
        // this same number, which keeps the cast from wrapping.
        dev->listPosition = uint8_t(count() + 1);
        // This test leads to a message and nothing else: the device is still added below and is
        // therefore written back by the next save.
        if (!stationAddressable(dev->station()))
            logMessage(
                QStringLiteral("%1: device %2 \"%3\" has station %4 (%5): shown, never polled nor sent "
                               "commands")
                    .arg(shown)
                    .arg(i + 1)
                    .arg(shownName.left(40))
                    .arg(dev->station())
                    .arg(dev->station() == 0 ? QStringLiteral("broadcast") : QStringLiteral("reserved")),
                QStringLiteral("Station"), 0, kPermanent);
        lookupCache = dev.get();
        dev->setBus(m_bus);
        m_devices.push_back(std::move(dev));
    }
    if (beyond > 0)
        log(QStringLiteral("%1 devices beyond position 255 not loaded (kept in the file)").arg(beyond));
    if (!cutNames.isEmpty())
        log(QStringLiteral(
                "device names longer than %1 characters shown cut (kept whole in the file): device ")
                .arg(kMaxNameLength) +
            cutNames.mid(0, 5).join(QStringLiteral(", ")) +
            (cutNames.size() > 5 ? QStringLiteral(", ...") : QString()));
    // The cache must not designate a later device of a station that an earlier one also has.
    lookupCache = nullptr;
    return m_unread.size() == unreadBefore;
}

bool DeviceList::saveFile(const QString& fileName) {
    const QString shown = shownFileName(fileName);
    // The refusal covers the list's own file; saving under another name goes ahead even while
    // m_saveBlocked is set.
    if (m_saveBlocked && fileName == m_fileName) {
        logMessage(shown +
                       QStringLiteral(": not saved, the old file is kept: it could not be read at start (") +
                       m_blockReason + u')',
                   kSaveTag, 0, kPermanent);
        return false;
    }
    QJsonArray devs;
    for (const auto& dev : m_devices) {
        QJsonObject o;
        // For a name of 300 characters the map holds all 300 and dev->name the first 256. Once the
        // user changes the name, the comparison fails and the new name is written.
        const auto full = m_fullNames.find(dev.get());
        // A name shown cut is written whole unless the user renamed the device.
        o.insert(QLatin1String("Name"),
                 full != m_fullNames.end() && full->second.left(kMaxNameLength) == dev->name ? full->second
                                                                                             : dev->name);
        o.insert(QLatin1String("Data"), dev->imageHex());
        devs.append(o);
    }
    // Unread elements go behind the devices, so one that stood between two devices moves to the
    // end of the array.
    for (const auto& v : m_unread)
        devs.append(v);
    QJsonObject root = m_otherKeys;
    root.insert(QLatin1String("Devs"), devs);

    QByteArray out("\xEF\xBB\xBF");
    out += QJsonDocument(root).toJson(QJsonDocument::Compact);
    out += '\n';
    QString error;
    if (!saveFileAtomically(fileName, out, &error, true)) {
        logMessage(shown + QStringLiteral(": not saved: ") + error, kSaveTag, 0, kPermanent);
        return false;
    }
    return true;
}

bool DeviceList::saveIfChanged() {
    if (!changed || m_fileName.isEmpty()) return true;
    // On failure changed stays set, so a later call or the destructor tries again.
    if (!saveFile(m_fileName)) return false;
    changed = false;
    return true;
}

Device* DeviceList::byStation(uint8_t station) {
    // The cached device is used only after its station has been compared again. On a miss the walk
    // moves the cache along and stops at the first match in list order.
    if (lookupCache && lookupCache->station() == station) return lookupCache;
    for (const auto& dev : m_devices) {
        lookupCache = dev.get();
        if (dev->station() == station) return lookupCache;
    }
    return nullptr;
}

// Steps through the list in a circle: with stations 1, 2 and 5, the device after 5 is 1 again. An
// unknown station starts at the front, and a single device follows itself.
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
            // The loop must end here, since the removal shifts the later devices down and the
            // index no longer fits them.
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
    // A receiver of the signal may already have freed dev, so from here on it is compared as an
    // address and not dereferenced. Its key leaves m_fullNames because a new device could be
    // created at the same address and find the old name.
    if (lookupCache == dev) lookupCache = nullptr;
    m_fullNames.erase(dev);
    // Look the device up again: a receiver may have changed the list.
    const int at = indexOf(dev);
    if (at >= 0) m_devices.erase(m_devices.begin() + at);
    changed = true;
}

Device* DeviceList::addDevice(std::unique_ptr<Device> dev) {
    if (!dev || !canAdd()) return nullptr;
    // After the last position in use, not the count: after a removal the count is a position
    // a device still holds (and its animation's default place with it).
    int last = 0;
    for (const auto& d : m_devices)
        last = std::max(last, int(d->listPosition));
    // With positions 1 and 3 in use the new device gets 4, although the count is 2. If 255 is
    // taken, the number after it does not fit, and count() + 1 is used, which canAdd has checked.
    dev->listPosition = uint8_t(Device::positionFits(last + 1) ? last + 1 : count() + 1);
    // The plain pointer is taken before the move, which leaves dev null.
    Device* added = dev.get();
    added->setBus(m_bus);
    m_devices.push_back(std::move(dev));
    changed = true;
    emit deviceAdded(added);
    return added;
}

void DeviceList::deviceEdited(Device* dev) {
    // A null pointer or a device from outside the list ends here, without a signal and without
    // marking the list as changed.
    if (indexOf(dev) < 0) return;
    changed = true;
    emit deviceChanged(dev);
}

// Returns a snapshot: later additions do not appear in it, and its pointers do not keep a removed
// device alive.
std::vector<Device*> DeviceList::all() const {
    std::vector<Device*> out;
    out.reserve(m_devices.size());
    for (const auto& dev : m_devices)
        out.push_back(dev.get());
    return out;
}

// Compares addresses without touching the device, which is why removeAt may call it with a pointer
// that is possibly freed.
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

void DeviceList::forgetReadValues() {
    for (const auto& dev : m_devices) {
        // The old values are copied first because dev->forgetReadValues() overwrites them. A
        // running drive without a fault goes offline and stops, so its bits are 2 and 4, together
        // 6; a drive already in that condition emits nothing.
        const uint16_t fault = dev->fault;
        const uint16_t state = dev->state;
        const uint16_t running = dev->runningValue;
        dev->forgetReadValues();
        const int bits = (fault != dev->fault ? 1 : 0) | (state != dev->state ? 2 : 0) |
                         (running != dev->runningValue ? 4 : 0);
        if (bits != 0) emit statusChanged(dev.get(), bits);
    }
}

void DeviceList::decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) {
    if (!dev || !recBuf || len >= kMaxDecodedReply) return;
    // The registers have to be stored first: decodeStatus gets no buffer, just the address, and so
    // depends on what the device already holds.
    dev->decodeReply(addr, recBuf, len);
    const int bits = dev->decodeStatus(addr);
    if (bits != 0) emit statusChanged(dev, bits);
}
