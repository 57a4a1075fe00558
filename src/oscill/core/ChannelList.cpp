/*
 * Reads and writes the list of oscilloscope channels as JSON while keeping what it could not take
 * over. load reads the bytes and hands them to parse, which fills the list and an Unread; the
 * caller passes that same Unread to save, where serialize puts the kept records and keys back.
 * saveBlocked travels the same way and makes save refuse. Channels are looked up by name or by
 * position, so the order of the list matters.
 */
#include "ChannelList.h"
#include "JsonFields.h"
#include "SafeFile.h"

#include "Bus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace {
// Given to a loaded record whatever level its file entry holds.
constexpr uint8_t kLoadedLevel = 2;

uint16_t word(qint64 v) {
    // Clamps before casting: 70000 becomes 65535, where a bare cast would wrap to 4464.
    return static_cast<uint16_t>(std::clamp<qint64>(v, 0, 0xFFFF));
}

uint8_t byte(qint64 v) {
    return static_cast<uint8_t>(std::clamp<qint64>(v, 0, 0xFF));
}

// "Lst/OscillRec.dll": the folder and the name, as messages show a file.
QString shownName(const QString& path) {
    const QFileInfo fi(path);
    const QString folder = fi.dir().dirName();
    return folder.isEmpty() || folder == QLatin1String(".") ? fi.fileName() : folder + u'/' + fi.fileName();
}
} // namespace

namespace channelfile {

// Appends to list and to the unread records without clearing them, so a caller wanting a fresh
// load passes empty ones.
bool parse(const QByteArray& text, ChannelList* list, QString* error, Unread* unread) {
    Unread scratch;
    Unread& u = unread ? *unread : scratch;
    auto fail = [&](const QString& why, bool block) {
        // Once set, the block stays: a later failure that does not ask for it cannot lift it.
        u.saveBlocked = u.saveBlocked || block;
        u.problem = why;
        if (error) *error = why;
        return false;
    };
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
    if (pe.error != QJsonParseError::NoError)
        return fail(pe.errorString() + QStringLiteral(" at ") + QString::number(pe.offset), true);
    if (!doc.isObject()) return fail(QStringLiteral("the file holds no JSON object"), true);
    QJsonObject root = doc.object();
    const QJsonValue devsValue = root.value(QLatin1String("Devs"));
    if (!devsValue.isArray()) return fail(QStringLiteral("key \"Devs\" missing or not a list"), true);
    // Removed here because serialize starts from otherKeys and inserts its own "Devs".
    root.remove(QLatin1String("Devs"));
    u.otherKeys = root;
    const QJsonArray devs = devsValue.toArray();
    for (qsizetype i = 0; i < devs.size(); ++i) {
        const QJsonObject o = devs[i].toObject();
        qint64 dot = 0;
        qint64 addr = 0;
        qint64 scale = 0;
        // With five records and a bad third, two are loaded, the last three go to u.records and
        // the message names records 3 to 5. No block is set, because saving writes those three
        // back.
        if (!devs[i].isObject() || !jsonIntOf(o, "dot", &dot) || !jsonIntOf(o, "Addr", &addr) ||
            !jsonIntOf(o, "scale", &scale)) {
            for (qsizetype k = i; k < devs.size(); ++k)
                u.records.append(devs[k]);
            return fail(QStringLiteral("record %1: \"dot\", \"Addr\" or \"scale\" is not a number; "
                                       "records %1 to %2 are not loaded and are kept in the file")
                            .arg(i + 1)
                            .arg(devs.size()),
                        false);
        }
        ChannelRecord r;
        r.name1 = o.value(QLatin1String("name1")).toString();
        r.unit1 = o.value(QLatin1String("unit1")).toString();
        r.dot = byte(dot);
        r.Addr = word(addr);
        r.scale = word(scale);
        r.level = kLoadedLevel;
        list->push_back(r);
    }
    return true;
}

// The kept records follow the list, so a channel added since loading lands ahead of them in the
// file.
QByteArray serialize(const ChannelList& list, const Unread& unread) {
    QJsonArray devs;
    for (const ChannelRecord& r : list) {
        QJsonObject o;
        o.insert(QLatin1String("name1"), r.name1);
        o.insert(QLatin1String("unit1"), r.unit1);
        o.insert(QLatin1String("dot"), QString::number(r.dot));
        o.insert(QLatin1String("Addr"), QString::number(r.Addr));
        o.insert(QLatin1String("scale"), QString::number(r.scale));
        o.insert(QLatin1String("level"), QString::number(r.level));
        devs.append(o);
    }
    for (const auto& v : unread.records)
        devs.append(v);
    QJsonObject root = unread.otherKeys;
    root.insert(QLatin1String("Devs"), devs);
    return QByteArray("\xEF\xBB\xBF") + QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool load(const QString& path, ChannelList* list, Unread* unread) {
    Unread scratch;
    Unread& u = unread ? *unread : scratch;
    const QString shown = shownName(path);
    ReadFailure why;
    const auto bytes = readBounded(path, readlimit::kSettings, &why);
    // A missing file is a failure too, but it leaves saving open so that a first list can be
    // written.
    if (!bytes) {
        // A file that is there but cannot be read is not replaced by what the user builds now.
        if (why.kind != ReadFailure::Kind::Missing) u.saveBlocked = true;
        u.problem = shown + QStringLiteral(": ") + why.text;
        logMessage(u.problem, QStringLiteral("GetJSON"), 0, 19);
        return false;
    }
    QString error;
    if (!parse(*bytes, list, &error, &u)) {
        u.problem = shown + QStringLiteral(": ") + error;
        logMessage(u.problem, QStringLiteral("GetJSON"), 0, 19);
        return false;
    }
    return true;
}

bool save(const QString& path, const ChannelList& list, const Unread& unread) {
    const QString shown = shownName(path);
    // Without this check the new list would replace a file whose content was never taken over.
    if (unread.saveBlocked) {
        logMessage(shown + QStringLiteral(": not saved, the old file is kept: it could not be read (") +
                       unread.problem + u')',
                   QStringLiteral("SaveJSON"), 0, 19);
        return false;
    }
    if (list.empty() && unread.records.isEmpty()) return true;
    QString error;
    if (!saveFileAtomically(path, serialize(list, unread), &error)) {
        logMessage(shown + QStringLiteral(": not saved: ") + error, QStringLiteral("SaveJSON"), 0, 19);
        return false;
    }
    return true;
}

} // namespace channelfile

// Compares exactly and returns the first match, so a later record with the same name is reached
// only by position.
int findChannel(const ChannelList& list, const QString& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name1 == name) return int(i);
    return -1;
}

// The pointer goes into the vector itself: adding or removing records can leave it dangling.
const ChannelRecord* channelAt(const ChannelList& list, int index) {
    return index >= 0 && index < int(list.size()) ? &list[size_t(index)] : nullptr;
}
