/*
 * Puts text labels and one animated picture per device on a desktop widget and refreshes them from
 * device values. Labels are built from file records and turned back into records for saving, so
 * what a record needs is kept in the QLabel itself: tag property, tool tip, font, palette and
 * position. The refresh methods match labels to a device by the station number inside the tag.
 * Labels and pictures share one event filter, which moves them by mouse while UpdateLayout is on.
 */
#include "TDesktop.h"

#include "LinkWorld.h"
#include "TDeviceClass.h"
#include "TDeviceList.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QSaveFile>
#include <QWidget>

namespace {
const char* const kTagProperty = "ddTag";

// Red sits in the lowest byte and blue in the third: 0x0000FF gives pure red, 0xFF0000 pure blue.
// toWindows is the exact inverse, so colours survive a load and save.
QColor fromWindows(int c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
int toWindows(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
} // namespace

TDesktop::TDesktop(QWidget* desktop, QObject* parent) : QObject(parent), FDesktop(desktop) {}

QLabel* TDesktop::makeLabel(const LabelRec& rec) {
    auto* l = new QLabel(FDesktop);
    l->setProperty(kTagProperty, static_cast<quint32>(rec.tag));
    QFont f = l->font();
    f.setPointSize(rec.size > 0 ? rec.size : 12);
    f.setBold(rec.bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, fromWindows(rec.color));
    l->setPalette(pal);
    if (rec.isStatic()) {
        l->setText(rec.text);
    } else {
        // The tool tip holds the record's own text, because the visible text is overwritten with
        // each new value. FlashLabels takes the unit from it and recordOf saves it, so changing
        // the tool tip changes what is stored.
        l->setToolTip(rec.text);
        l->setText(QStringLiteral("0 ") + unitPart(rec.text));
    }
    l->move(rec.left, rec.top);
    l->adjustSize();
    l->installEventFilter(this);
    l->show();
    return l;
}

LabelRec TDesktop::recordOf(const QLabel* l) {
    LabelRec r;
    r.tag = l->property(kTagProperty).toUInt();
    r.text = r.isStatic() ? l->text() : l->toolTip();
    r.left = l->x();
    r.top = l->y();
    r.color = toWindows(l->palette().color(QPalette::WindowText));
    r.size = l->font().pointSize();
    r.bold = l->font().bold() && !l->font().italic();
    return r;
}

void TDesktop::LoadLabels(const QString& fileName) {
    for (QLabel* l : FStatic)
        delete l;
    for (QLabel* l : FDynamic)
        delete l;
    FStatic.clear();
    FDynamic.clear();
    QFile f(fileName);
    LabelsLoad load;
    if (!f.open(QIODevice::ReadOnly)) {
        load.ok = false;
        load.failedIndex = 0;
        load.error = fileName + QStringLiteral(": ") + f.errorString();
    } else {
        load = parseLabels(f.readAll());
    }
    for (const LabelRec& rec : load.labels)
        (rec.isStatic() ? FStatic : FDynamic).push_back(makeLabel(rec));
    if (!load.ok) AddMess(load.error, QStringLiteral("GetJSON=") + QString::number(load.failedIndex), 0, 100);
}

bool TDesktop::SaveLabels(const QString& fileName) const {
    std::vector<LabelRec> recs;
    for (const QLabel* l : FStatic)
        recs.push_back(recordOf(l));
    for (const QLabel* l : FDynamic)
        recs.push_back(recordOf(l));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves the previous label file intact.
    QSaveFile f(fileName);
    const QByteArray data = serializeLabels(recs);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        AddMess(fileName + QStringLiteral(": ") + f.errorString(), QStringLiteral("SaveJSON"), 0, 100);
        return false;
    }
    return true;
}

void TDesktop::FlashLabels(TDeviceClass* dev) {
    if (!dev) return;
    const uint8_t station = dev->DevID();
    for (QLabel* l : FDynamic) {
        // The tag packs station, display format and register address: 0x02051000 is station 2,
        // format 5, address 0x1000. A label whose address the device does not know keeps its last
        // text.
        const uint32_t tag = l->property(kTagProperty).toUInt();
        if ((tag >> 24) != station) continue;
        const uint16_t pos = dev->getAddrInd(static_cast<uint16_t>(tag & 0xFFFF));
        if (pos == kNotFound) continue;
        const QString text =
            TDeviceClass::ValToStr(dev->vL[pos].v, static_cast<uint8_t>((tag >> 16) & 0xFF)) +
            unitPart(l->toolTip());
        if (l->text() != text) {
            l->setText(text);
            l->adjustSize();
        }
    }
}

bool TDesktop::LoadAnimation(TDeviceClass* dev, const QString& programDir) {
    const int n = dev->GetToByte(devdata::kAnimation);
    const QString file =
        programDir + QStringLiteral("Lst/animat") + QString::number(n) + QStringLiteral(".gif");
    const QString source = QStringLiteral("Lst/animat") + QString::number(n) + QStringLiteral(".gif");
    // Also keeps n a valid index into FSlotState, whose entry 0 stays unused.
    if (n < 1 || n > 5) {
        AddMess(QStringLiteral("Database no picture slot ") + QString::number(n), source, 0, 100);
        return false;
    }
    // Only a success is remembered. A slot marked -1 is probed again on the next call, so a
    // picture file added later is picked up without a restart.
    if (FSlotState[static_cast<size_t>(n)] != 1) {
        QMovie probe(file);
        if (!probe.isValid()) {
            FSlotState[static_cast<size_t>(n)] = -1;
            AddMess(QStringLiteral("Database ") + (QFile::exists(file) ? QStringLiteral("bad picture")
                                                                       : QStringLiteral("file not found")),
                    source, 0, 100);
            return false;
        }
        FSlotState[static_cast<size_t>(n)] = 1;
    }
    auto* img = qobject_cast<QLabel*>(dev->Img);
    if (!img) {
        img = new QLabel(FDesktop);
        img->setObjectName(QStringLiteral("Img_") + QString::number(dev->DevID()));
        img->setAttribute(Qt::WA_TranslucentBackground);
        img->setScaledContents(true);
        auto* movie = new QMovie(file, QByteArray(), img);
        img->setMovie(movie);
        // Shows the first frame as a still picture until FlashAnimation starts the movie.
        movie->jumpToFrame(0);
        img->installEventFilter(this);
        dev->Img = img;
    }
    const uint16_t top = dev->RightToWord(devdata::kPicTop);
    const uint16_t left = dev->RightToWord(devdata::kPicLeft);
    const uint16_t h = dev->RightToWord(devdata::kPicHeight);
    const uint16_t w = dev->RightToWord(devdata::kPicWidth);
    // Positions of 0 or 1 and sizes below 10 count as unset. The default places devices in a row
    // by DID: DID 3 lands at x = 2 * 125 + 120 = 370, y = 460, sized 105 x 105.
    img->setGeometry(left > 1 ? left : (dev->DID - 1) * 125 + 120, top > 1 ? top : 460, w > 9 ? w : 105,
                     h > 9 ? h : 105);
    img->show();
    // Keeps the picture beneath overlapping sibling widgets such as the labels.
    img->lower();
    return true;
}

void TDesktop::ShowAnimations(TDeviceList& devices, const QString& programDir) {
    // Number 0 means the device has no picture; skipping it here avoids the log entry
    // LoadAnimation would write.
    for (int i = 0; i < devices.count(); ++i)
        if (devices.at(i)->GetToByte(devdata::kAnimation) != 0) LoadAnimation(devices.at(i), programDir);
}

void TDesktop::FlashAnimation(TDeviceClass* dev) {
    auto* img = dev ? qobject_cast<QLabel*>(dev->Img) : nullptr;
    QMovie* movie = img ? img->movie() : nullptr;
    if (!movie) return;
    if (dev->RunHz != 0) {
        movie->setSpeed(200);
        if (movie->state() != QMovie::Running) movie->start();
    } else {
        movie->stop();
    }
}

bool TDesktop::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !UpdateLayout) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            FDragItem = w;
            // The offset is the grab point inside the widget. The widget moves once, on release: a
            // label at (100, 50) grabbed at (5, 3) and released at desktop point (160, 90) goes to
            // (155, 87).
            FDragOffset = w->mapToParent(me->position().toPoint()) - w->pos();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && FDragItem == w) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            w->move(w->mapToParent(me->position().toPoint()) - FDragOffset);
            FDragItem = nullptr;
            if (onMoved) onMoved();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
