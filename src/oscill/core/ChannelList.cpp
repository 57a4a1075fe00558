#include "ChannelList.h"

#include "LinkWorld.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace {
constexpr uint8_t kLoadedLevel = 2;

// A value given as a string of digits or as a number; false when missing or not a whole number.
bool intOf(const QJsonObject& o, const char* key, qint64* out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble()) {
        *out = static_cast<qint64>(v.toDouble());
        return true;
    }
    if (v.isString()) {
        bool ok = false;
        *out = v.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    return false;
}

uint16_t word(qint64 v) {
    return static_cast<uint16_t>(std::clamp<qint64>(v, 0, 0xFFFF));
}

uint8_t byte(qint64 v) {
    return static_cast<uint8_t>(std::clamp<qint64>(v, 0, 0xFF));
}
} // namespace

namespace channelfile {

bool parse(const QByteArray& text, ChannelList* list, QString* error) {
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
    if (pe.error != QJsonParseError::NoError) {
        if (error) *error = pe.errorString();
        return false;
    }
    const QJsonArray devs = doc.object().value(QLatin1String("Devs")).toArray();
    for (const auto& v : devs) {
        const QJsonObject o = v.toObject();
        qint64 dot = 0;
        qint64 addr = 0;
        qint64 scale = 0;
        if (!intOf(o, "dot", &dot) || !intOf(o, "Addr", &addr) || !intOf(o, "scale", &scale)) {
            if (error)
                *error = QStringLiteral("record %1: \"dot\", \"Addr\" or \"scale\" is not a number")
                             .arg(list->size() + 1);
            return false;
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

QByteArray serialize(const ChannelList& list) {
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
    QJsonObject root;
    root.insert(QLatin1String("Devs"), devs);
    return QByteArray("\xEF\xBB\xBF") + QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool load(const QString& path, ChannelList* list) {
    QFile f(path);
    const QString shown = QFileInfo(path).fileName();
    if (!f.open(QIODevice::ReadOnly)) {
        logMessage(shown + QStringLiteral(": ") + f.errorString(), QStringLiteral("GetJSON"), 0, 19);
        return false;
    }
    QString error;
    if (!parse(f.readAll(), list, &error)) {
        logMessage(shown + QStringLiteral(": ") + error, QStringLiteral("GetJSON"), 0, 19);
        return false;
    }
    return true;
}

bool save(const QString& path, const ChannelList& list) {
    if (list.empty()) return true;
    QSaveFile f(path);
    const QByteArray data = serialize(list);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        logMessage(QFileInfo(path).fileName() + QStringLiteral(": not saved: ") + f.errorString(),
                   QStringLiteral("SaveJSON"), 0, 19);
        return false;
    }
    return true;
}

} // namespace channelfile

int findChannel(const ChannelList& list, const QString& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name1 == name) return int(i);
    return -1;
}

const ChannelRecord* channelAt(const ChannelList& list, int index) {
    return index >= 0 && index < int(list.size()) ? &list[size_t(index)] : nullptr;
}
