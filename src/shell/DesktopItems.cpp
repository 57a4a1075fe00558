/*
 * Places fixed texts, live value labels and animated drive pictures on the desktop widget and
 * moves them by mouse while dragMode is on. The tag stored on a label decides which list holds it:
 * m_static for fixed text, m_dynamic for drive values. loadLabels() fills both lists, and
 * saveLabels() writes them back along with the entries that were not loaded. refreshLabels()
 * brings new values to the dynamic labels, while setStationOffline() greys them. A picture hangs
 * on its Device's animation pointer, and refreshAnimation() runs or stops it. A label must be in
 * one of the lists to be saved, updated or removed.
 */
#include "DesktopItems.h"

#include "Bus.h"
#include "SafeFile.h"

#include "Device.h"
#include "DeviceList.h"
#include "ShellWorld.h"
#include "WidgetHelpers.h"

#include <QFile>
#include <QGraphicsColorizeEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QSaveFile>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {
using shellui::fromWindowsColour;
using shellui::toWindowsColour;
// A dynamic label's tag packs station, value format and address: 0x05020010 is station 5, format
// 2, address 0x0010. The value kStaticLabelTag marks fixed text instead.
const char* const kTagProperty = "ddTag";
// Set on pictures and not on text labels; eventFilter() tells the two apart by it.
const char* const kDeviceProperty = "ddDevice";
const QString kNoValueText = QStringLiteral("-.-");

// Off-line labels are drawn grey through an effect, so their own colour (saved in the labels
// file) stays untouched and drag mode still reaches them.
void markLabelOffline(QLabel* l, bool offline) {
    // The effect itself is the off-line flag, and isLabelOffline() reads it the same way. A call
    // that changes nothing returns early, so repeated replies do not rebuild it.
    const bool marked = qobject_cast<QGraphicsColorizeEffect*>(l->graphicsEffect()) != nullptr;
    if (offline == marked) return;
    if (offline) {
        auto* effect = new QGraphicsColorizeEffect(l);
        effect->setColor(QColor(0x80, 0x80, 0x80));
        effect->setStrength(1.0);
        l->setGraphicsEffect(effect);
    } else {
        // Qt deletes the installed effect here, so it must not be deleted separately.
        l->setGraphicsEffect(nullptr);
    }
}

void setLabelText(QLabel* l, const QString& text) {
    // Spares the resize when a reply brings the same value again.
    if (l->text() == text) return;
    l->setText(text);
    l->adjustSize();
}

} // namespace

// The labels and pictures become children of desktop, not of this object, so desktop must stay
// alive as long as they are used here.
DesktopItems::DesktopItems(QWidget* desktop, QObject* parent) : QObject(parent), m_desktop(desktop) {}

// Creates and shows the widget but does not register it: the caller has to put it into m_static or
// m_dynamic, as addLabel() and loadLabels() do.
QLabel* DesktopItems::makeLabel(const DesktopLabel& rec) {
    auto* l = new QLabel(m_desktop);
    l->setProperty(kTagProperty, static_cast<quint32>(rec.tag));
    QFont f = l->font();
    // setPointSize() needs a value above zero, so a size of 0 or less becomes 12 and is later
    // saved as 12.
    f.setPointSize(rec.size > 0 ? rec.size : 12);
    f.setBold(rec.bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, fromWindowsColour(rec.color));
    l->setPalette(pal);
    if (rec.isStatic()) {
        l->setText(rec.text);
    } else {
        // The tooltip keeps the record's text, because the visible text is overwritten by values.
        // The unit is taken from it at each redraw, and recordOf() reads it back for saving.
        l->setToolTip(rec.text);
        // Nothing has been read yet: no value is shown as if it were one.
        l->setText(kNoValueText + unitPart(rec.text));
    }
    l->move(rec.left, rec.top);
    l->adjustSize();
    l->installEventFilter(this);
    l->show();
    return l;
}

// The widget itself is the store: there is no separate record, so what is saved is the position,
// colour and font the label has at this moment.
DesktopLabel DesktopItems::recordOf(const QLabel* l) {
    DesktopLabel r;
    r.tag = l->property(kTagProperty).toUInt();
    r.text = r.isStatic() ? l->text() : l->toolTip();
    r.left = l->x();
    r.top = l->y();
    r.color = toWindowsColour(l->palette().color(QPalette::WindowText));
    r.size = l->font().pointSize();
    r.bold = l->font().bold() && !l->font().italic();
    return r;
}

QLabel* DesktopItems::addLabel(const DesktopLabel& rec) {
    QLabel* l = makeLabel(rec);
    (rec.isStatic() ? m_static : m_dynamic).push_back(l);
    return l;
}

bool DesktopItems::hasLabel(const QLabel* label) const {
    // Compares pointers without dereferencing label, so a null or foreign pointer simply gives
    // false.
    return std::find(m_static.begin(), m_static.end(), label) != m_static.end() ||
           std::find(m_dynamic.begin(), m_dynamic.end(), label) != m_dynamic.end();
}

bool DesktopItems::removeLabel(QLabel* label) {
    if (!hasLabel(label)) return false;
    std::erase(m_static, label);
    std::erase(m_dynamic, label);
    // Cleared before the delete; otherwise a later release event would be compared with a dangling
    // pointer.
    if (m_dragItem == label) m_dragItem = nullptr;
    delete label;
    return true;
}

void DesktopItems::updateLabel(QLabel* l, const DesktopLabel& rec) {
    if (!hasLabel(l)) return;
    // Read before the tag is overwritten, because it tells which list holds the label now.
    const bool wasStatic = l->property(kTagProperty).toUInt() == kStaticLabelTag;
    l->setProperty(kTagProperty, static_cast<quint32>(rec.tag));
    QFont f = l->font();
    f.setPointSize(rec.size > 0 ? rec.size : 12);
    f.setBold(rec.bold);
    // recordOf() reports an italic label as not bold, so italic is cleared for the bold setting to
    // survive a save.
    f.setItalic(false);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, fromWindowsColour(rec.color));
    l->setPalette(pal);
    // The new tag may name another station, so the grey state goes together with the old value.
    markLabelOffline(l, false);
    if (rec.isStatic()) {
        l->setToolTip(QString());
        l->setText(rec.text);
    } else {
        l->setToolTip(rec.text);
        l->setText(kNoValueText + unitPart(rec.text));
    }
    l->move(rec.left, rec.top);
    l->adjustSize();
    // A label that changed its kind must change lists too: refreshLabels() walks m_dynamic alone,
    // so a fixed text turned into a value would otherwise not be updated.
    if (wasStatic != rec.isStatic()) {
        std::erase(wasStatic ? m_static : m_dynamic, l);
        (rec.isStatic() ? m_static : m_dynamic).push_back(l);
    }
}

void DesktopItems::removeAnimation(Device* dev) {
    if (!dev || !dev->animation) return;
    auto* img = qobject_cast<QWidget*>(dev->animation);
    // Cleared before the widget goes, so the device keeps no dangling pointer. The QMovie is a
    // child of the label and is deleted with it.
    dev->animation = nullptr;
    if (m_dragItem == img) m_dragItem = nullptr;
    delete img;
}

void DesktopItems::loadLabels(const QString& fileName) {
    for (QLabel* l : m_static)
        delete l;
    for (QLabel* l : m_dynamic)
        delete l;
    m_static.clear();
    m_dynamic.clear();
    m_unread = QJsonArray();
    m_otherKeys = QJsonObject();
    m_blockedReason.clear();
    const QString shown = DeviceList::shownFileName(fileName);
    LabelsLoadResult load;
    ReadFailure why;
    if (const auto bytes = readBounded(fileName, readlimit::kSettings, &why); !bytes) {
        load.ok = false;
        load.failedIndex = 0;
        load.error = why.text;
        // A missing file leaves saving allowed, so that the first save can create it. Any other
        // read failure blocks saveLabels(), which would otherwise replace a file whose content was
        // not taken in.
        if (why.kind != ReadFailure::Kind::Missing) m_blockedReason = why.text;
    } else {
        load = parseLabels(*bytes);
        if (load.blocked) m_blockedReason = load.error;
    }
    // Kept for saveLabels(), which passes them to the serializer; without them a save would drop
    // what this load could not use.
    m_unread = load.unread;
    m_otherKeys = load.otherKeys;
    for (const DesktopLabel& rec : load.labels)
        (rec.isStatic() ? m_static : m_dynamic).push_back(makeLabel(rec));
    if (!load.ok) {
        const QString source = QStringLiteral("GetJSON=") + QString::number(load.failedIndex);
        // The unread entries include those beyond the cap. With 5 unread and 3 beyond the cap, bad
        // is 2 and both messages are logged; with 3 and 3 just the cap message is; with 0 and 0
        // the error is logged without a count.
        const int bad = int(load.unread.size()) - load.beyondCap;
        if (bad > 0 || load.beyondCap == 0)
            logMessage(shown + QStringLiteral(": ") + load.error +
                           (bad > 1    ? QStringLiteral(" (%1 labels not loaded, kept in the file)").arg(bad)
                            : bad == 1 ? QStringLiteral(" (not loaded, kept in the file)")
                                       : QString()),
                       source, 0, 100);
        if (load.beyondCap > 0)
            logMessage(shown + QStringLiteral(
                                   ": only the first %1 labels loaded, %2 more not loaded (kept in the file)")
                                   .arg(kMaxDesktopLabels)
                                   .arg(load.beyondCap),
                       QStringLiteral("GetJSON"), 0, 100);
    }
}

// Fixed texts are written first, then values. Both failure paths log the reason, report the file
// through noteFailedSave() and return false.
bool DesktopItems::saveLabels(const QString& fileName) const {
    std::vector<DesktopLabel> recs;
    for (const QLabel* l : m_static)
        recs.push_back(recordOf(l));
    for (const QLabel* l : m_dynamic)
        recs.push_back(recordOf(l));
    const QString shown = DeviceList::shownFileName(fileName);
    if (!m_blockedReason.isEmpty()) {
        logMessage(shown +
                       QStringLiteral(": not saved, the old file is kept: it could not be read at start (") +
                       m_blockedReason + u')',
                   QStringLiteral("SaveJSON"), 0, 100);
        shellWorld().noteFailedSave(shown);
        return false;
    }
    QString error;
    if (!saveFileAtomically(fileName, serializeLabels(recs, m_unread, m_otherKeys), &error)) {
        logMessage(shown + QStringLiteral(": not saved: ") + error, QStringLiteral("SaveJSON"), 0, 100);
        shellWorld().noteFailedSave(shown);
        return false;
    }
    return true;
}

void DesktopItems::refreshLabels(Device* dev) {
    if (!dev) return;
    const uint8_t station = dev->station();
    for (QLabel* l : m_dynamic) {
        const uint32_t tag = l->property(kTagProperty).toUInt();
        // The top byte is the station, so labels of other drives are passed over.
        if ((tag >> 24) != station) continue;
        // A reply of the station: its labels are live again.
        markLabelOffline(l, false);
        const uint16_t pos = dev->indexOfAddress(static_cast<uint16_t>(tag & 0xFFFF));
        // The address is not among this device's values: the label is live again but keeps its
        // text.
        if (pos == kNotFound) continue;
        // Bits 16 to 23 of the tag choose how the raw value is formatted.
        setLabelText(l, Device::formatValue(dev->values[pos].raw, static_cast<uint8_t>((tag >> 16) & 0xFF)) +
                            unitPart(l->toolTip()));
    }
}

void DesktopItems::setStationOffline(uint8_t station, bool offline) {
    for (QLabel* l : m_dynamic) {
        const uint32_t tag = l->property(kTagProperty).toUInt();
        if ((tag >> 24) != station) continue;
        markLabelOffline(l, offline);
        // Back on-line the text stays "-.-" until the next reply of the station refreshes it.
        if (offline) setLabelText(l, kNoValueText + unitPart(l->toolTip()));
    }
}

bool DesktopItems::isLabelOffline(const QLabel* label) {
    return qobject_cast<QGraphicsColorizeEffect*>(label->graphicsEffect()) != nullptr;
}

// Creates the picture if the device has none, otherwise just places the existing one again, so a
// changed slot needs removeAnimation() first, as in applyAnimation(). dev must not be null, and
// programDir must end with a separator because the path is joined directly.
bool DesktopItems::loadAnimation(Device* dev, const QString& programDir) {
    const int n = dev->imageByte(devdata::kAnimation);
    const QString file =
        programDir + QStringLiteral("Lst/animat") + QString::number(n) + QStringLiteral(".gif");
    const QString source = QStringLiteral("Lst/animat") + QString::number(n) + QStringLiteral(".gif");
    // Also guards the array index below: from here on n is 1 to 5.
    if (n < 1 || n > 5) {
        logMessage(QStringLiteral("Database no picture slot ") + QString::number(n), source, 0, 100);
        return false;
    }
    // State 1 means the file has already proved valid and the probe is skipped. A failure is
    // stored as -1 but probed again at the next call, so a picture supplied later is picked up.
    if (m_slotState[static_cast<size_t>(n)] != 1) {
        QMovie probe(file);
        if (!probe.isValid()) {
            m_slotState[static_cast<size_t>(n)] = -1;
            logMessage(QStringLiteral("Database ") + (QFile::exists(file) ? QStringLiteral("bad picture")
                                                                          : QStringLiteral("file not found")),
                       source, 0, 100);
            return false;
        }
        m_slotState[static_cast<size_t>(n)] = 1;
    }
    auto* img = qobject_cast<QLabel*>(dev->animation);
    if (!img) {
        img = new QLabel(m_desktop);
        img->setObjectName(QStringLiteral("Img_") + QString::number(dev->station()));
        img->setAttribute(Qt::WA_TranslucentBackground);
        img->setScaledContents(true);
        auto* movie = new QMovie(file, QByteArray(), img);
        img->setMovie(movie);
        // Shows the first frame; otherwise the label would stay empty until refreshAnimation()
        // starts the movie.
        movie->jumpToFrame(0);
        img->installEventFilter(this);
        // Stored as QObject* because eventFilter() asks the variant for exactly that type before
        // casting to Device.
        img->setProperty(kDeviceProperty, QVariant::fromValue(static_cast<QObject*>(dev)));
        dev->animation = img;
    }
    const uint16_t top = dev->imageWord(devdata::kPicTop);
    const uint16_t left = dev->imageWord(devdata::kPicLeft);
    const uint16_t h = dev->imageWord(devdata::kPicHeight);
    const uint16_t w = dev->imageWord(devdata::kPicWidth);
    // Stored positions of 0 or 1 and sizes below 10 count as not set. The defaults put 105 by 105
    // pictures in a row at height 460, 125 apart: list position 1 starts at 120, position 3 at
    // 370.
    img->setGeometry(left > 1 ? left : (dev->listPosition - 1) * 125 + 120, top > 1 ? top : 460,
                     w > 9 ? w : 105, h > 9 ? h : 105);
    img->show();
    // At the bottom of the stacking order a picture neither covers the labels nor takes their
    // clicks.
    img->lower();
    return true;
}

void DesktopItems::showAnimations(DeviceList& devices, const QString& programDir) {
    for (int i = 0; i < devices.count(); ++i)
        if (devices.at(i)->imageByte(devdata::kAnimation) != 0) loadAnimation(devices.at(i), programDir);
}

void DesktopItems::applyAnimation(Device* dev, const QString& programDir) {
    const int n = dev->imageByte(devdata::kAnimation);
    auto* img = qobject_cast<QLabel*>(dev->animation);
    const QString picture = QStringLiteral("animat") + QString::number(n) + QStringLiteral(".gif");
    // Going from slot 2 to 3, the file name still ends in animat2.gif, so the picture is removed
    // and made anew below. With the slot unchanged it stays and is just placed again; slot 0
    // leaves none.
    if (img && (n == 0 || !img->movie() || !img->movie()->fileName().endsWith(picture))) removeAnimation(dev);
    if (n != 0) loadAnimation(dev, programDir);
}

void DesktopItems::refreshAnimation(Device* dev) {
    auto* img = dev ? qobject_cast<QLabel*>(dev->animation) : nullptr;
    QMovie* movie = img ? img->movie() : nullptr;
    if (!movie) return;
    if (dev->runningValue != 0) {
        // QMovie takes the speed in percent, so 200 is twice the file's own pace.
        movie->setSpeed(200);
        if (movie->state() != QMovie::Running) movie->start();
    } else {
        movie->stop();
    }
}

// Sees the events of the labels and pictures it was installed on. While dragMode is off they pass
// through untouched; returning true keeps a handled event from the widget.
bool DesktopItems::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !dragMode) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Ends any drag, so the release that follows a double click does not move the item.
        m_dragItem = nullptr;
        // Pictures are QLabels too, so the device property is checked first; a text label has none
        // and falls through to hasLabel().
        if (auto* dev = dynamic_cast<Device*>(w->property(kDeviceProperty).value<QObject*>())) {
            emit animationDoubleClicked(dev);
            return true;
        }
        if (auto* l = qobject_cast<QLabel*>(w); l && hasLabel(l)) {
            emit labelDoubleClicked(l);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            m_dragItem = w;
            // Remembers where inside the item it was gripped. Gripped at (10,5) in an item at
            // (100,50) and released at parent position (160,75), the item lands at (150,70).
            m_dragOffset = w->mapToParent(me->position().toPoint()) - w->pos();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragItem == w) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            // The item jumps to its new place on release, as move events are not handled. The
            // position lives in the widget, so onMoved is called after the move and can read it
            // there.
            w->move(w->mapToParent(me->position().toPoint()) - m_dragOffset);
            m_dragItem = nullptr;
            if (onMoved) onMoved();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
