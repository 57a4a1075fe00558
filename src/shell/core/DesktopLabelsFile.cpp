/*
 * Converts the desktop labels file between its JSON bytes and a list of DesktopLabel, without
 * losing what it cannot use. parseLabels sends each element of "Devs" through labelOf; rejected
 * elements go to unread and the root's other keys to otherKeys. A caller that saves must give both
 * back to serializeLabels, or they vanish from the file, and must not save at all when blocked is
 * set. unitPart stands apart and cuts the unit from a dynamic label's hint.
 */
#include "DesktopLabelsFile.h"
#include "JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace {
// One element of "Devs"; nothing when a key is missing or bad.
std::optional<DesktopLabel> labelOf(const QJsonObject& o) {
    qint64 top = 0, left = 0, color = 0, size = 0, styl = 0, addr = 0;
    // These seven keys are required of static and dynamic labels alike; one missing key rejects
    // the whole element rather than loading it with a default.
    const bool base = jsonIntOf(o, "Top", &top) && jsonIntOf(o, "Color", &color) &&
                      jsonIntOf(o, "Styl", &styl) && jsonIntOf(o, "Size", &size) &&
                      jsonIntOf(o, "Left", &left) && jsonIntOf(o, "Addr", &addr) &&
                      o.value("name1").isString();
    if (!base) return std::nullopt;
    DesktopLabel rec;
    rec.top = static_cast<int>(top);
    rec.left = static_cast<int>(left);
    rec.color = static_cast<int>(color);
    rec.size = static_cast<int>(size);
    rec.bold = styl == 1;
    rec.text = o.value("name1").toString();
    // Addr 65535 alone makes a label static. dot and AddNo are not looked at then, which is why
    // serializeLabels can leave them out.
    if (addr == kStaticLabelTag) {
        rec.tag = kStaticLabelTag;
        return rec;
    }
    qint64 dot = 0, station = 0;
    if (!jsonIntOf(o, "dot", &dot) || !jsonIntOf(o, "AddNo", &station)) return std::nullopt;
    // Packs the three numbers into one tag: station 2, dot 3 and Addr 16 give 0x02030010. The sum
    // is done in 64 unsigned bits and cut to 32, so station 256 wraps to 0.
    rec.tag = static_cast<uint32_t>((static_cast<quint64>(addr) + static_cast<quint64>(dot) * 0x10000 +
                                     static_cast<quint64>(station) * 0x1000000) &
                                    0xFFFFFFFFu);
    return rec;
}

} // namespace

LabelsLoadResult parseLabels(const QByteArray& raw) {
    LabelsLoadResult out;
    QByteArray data = raw;
    // Drops the byte order mark that serializeLabels puts in front, so the offset in a parse error
    // counts from the first byte after it.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &perr);
    // Empty input, a root that is no object and a missing "Devs" array all end here, with no
    // labels and blocked set. An empty array is fine and gives an empty list with ok still true.
    if (perr.error != QJsonParseError::NoError || !doc.isObject() || !doc.object().value("Devs").isArray()) {
        out.ok = false;
        out.blocked = true;
        out.failedIndex = 0;
        out.error = perr.error != QJsonParseError::NoError
                        ? perr.errorString() + QStringLiteral(" at ") + QString::number(perr.offset)
                        : QStringLiteral("no Devs array");
        return out;
    }
    out.otherKeys = doc.object();
    out.otherKeys.remove(QLatin1String("Devs"));
    const QJsonArray devs = doc.object().value("Devs").toArray();
    // Only the first failure sets failedIndex and error, but each rejected element is kept in
    // unread.
    auto skip = [&out, &devs](int i, const QString& why) {
        if (out.ok) {
            out.ok = false;
            out.failedIndex = i;
            out.error = why;
        }
        out.unread.append(devs.at(i));
    };
    for (int i = 0; i < devs.size(); ++i) {
        // The cap counts labels loaded, not elements seen. With 5002 good elements, indexes 5000
        // and 5001 go to unread, beyondCap ends at 2 and failedIndex is 5000. Once the list is
        // full, elements are kept without being examined.
        if (static_cast<int>(out.labels.size()) >= kMaxDesktopLabels) {
            if (out.beyondCap == 0 && out.ok) {
                out.ok = false;
                out.failedIndex = i;
                out.error = QStringLiteral("more than %1 labels").arg(kMaxDesktopLabels);
            }
            ++out.beyondCap;
            out.unread.append(devs.at(i));
            continue;
        }
        if (!devs.at(i).isObject()) {
            skip(i, QStringLiteral("not an object"));
            continue;
        }
        const std::optional<DesktopLabel> rec = labelOf(devs.at(i).toObject());
        if (!rec) {
            skip(i, QStringLiteral("missing or bad key"));
            continue;
        }
        out.labels.push_back(*rec);
    }
    return out;
}

QByteArray serializeLabels(const std::vector<DesktopLabel>& labels, const QJsonArray& unread,
                           const QJsonObject& otherKeys) {
    QJsonArray devs;
    for (const DesktopLabel& l : labels) {
        QJsonObject o;
        o.insert("name1", l.text);
        if (l.isStatic()) {
            o.insert("Addr", QStringLiteral("65535"));
        } else {
            // Undoes the packing of labelOf: tag 0x02030010 is written as dot "3", Addr "16" and
            // AddNo "2".
            o.insert("dot", QString::number(l.code()));
            o.insert("Addr", QString::number(l.address()));
            o.insert("AddNo", QString::number(l.station()));
        }
        o.insert("Left", QString::number(l.left));
        o.insert("Top", QString::number(l.top));
        o.insert("Color", QString::number(l.color));
        o.insert("Size", QString::number(l.size));
        o.insert("Styl", l.bold ? QStringLiteral("1") : QStringLiteral("0"));
        devs.append(o);
    }
    for (const auto& v : unread)
        devs.append(v);
    // Starts from the preserved keys and sets "Devs" last, so the new array replaces any entry of
    // that name.
    QJsonObject root = otherKeys;
    root.insert("Devs", devs);
    QByteArray out("\xEF\xBB\xBF");
    out += QJsonDocument(root).toJson(QJsonDocument::Compact);
    out += '\n';
    return out;
}

// The unit comes back with a leading space, ready to follow a number: "rpm speed" gives " rpm".
// "Torque limit" has its first space at index 6 and gives an empty string, as does a hint without
// a space. A hint that begins with a space gives a single space.
QString unitPart(const QString& hint) {
    const qsizetype space = hint.indexOf(u' '); // 0-based; the rule's positions 1..4 are 1-based 2..5
    if (space >= 0 && space <= 3) return QStringLiteral(" ") + hint.left(space);
    return QString();
}
