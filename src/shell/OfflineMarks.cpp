/*
 * Decides from the bus's second counter whether a device has gone silent, and carries that verdict
 * to the widgets. markSilentStations walks the device list, asks deviceOffline once per device and
 * hands the same answer to the panel, the desktop labels and the tree node, so the three agree
 * after a pass. The time-out is worked out anew at each call from the current queue, so it follows
 * requests being added or removed.
 */
#include "OfflineMarks.h"
#include <QCoreApplication>

#include "Bus.h"
#include "DesktopItems.h"
#include "Device.h"
#include "DeviceList.h"
#include "Liveness.h"
#include "MonitorPanel.h"
#include "PollScheduler.h"
#include "TreeRules.h"

#include <QLabel>
#include <QMovie>
#include <QTreeWidget>
#include <algorithm>

int stationTimeoutSeconds(const Bus& bus, uint8_t station, const PollScheduler* scheduler) {
    const auto& cyclic = bus.queues.cyclic;
    int every = 0; // 0: the station has no cyclic request
    for (const CommandRecord& r : cyclic) {
        if (r.station() != station) continue;
        // A spaced request carries its spacing as control minus 100, so a control of 105 in that
        // range means 5; other requests count as 1. The smallest spacing of the station wins: with
        // 5 and 1 queued the result is 1, as its most frequent request is the one that shows
        // silence first.
        const int n = r.control() >= kSpacedControl ? std::max(1, r.control() - 100) : 1;
        every = every == 0 ? n : std::min(every, n);
    }
    const int interval = scheduler ? scheduler->pollIntervalMs : 80;
    // The size of the whole queue goes in, not just this station's share, because one poll cycle
    // passes through the requests of all stations.
    return offlineTimeoutSeconds(static_cast<int>(cyclic.size()), interval, std::max(1, every));
}

bool deviceOffline(const Device* dev, const PollScheduler* scheduler) {
    if (!dev) return false;
    // Comes before the bus check and the tick comparison: a device still waiting for a fresh reply
    // counts as off-line however recent its last tick is.
    if (dev->awaitingFreshReply) return true;
    const Bus* bus = dev->bus();
    if (!bus) return false; // on no bus: nothing is polled, nothing goes stale
    return stationOffline(dev->lastReplyTick, bus->counters.secondsTick,
                          stationTimeoutSeconds(*bus, dev->station(), scheduler));
}

namespace {

void markDesktopItems(DesktopItems* items, Device* dev, bool offline) {
    items->setStationOffline(dev->station(), offline);
    // A silent drive's animation does not play as if it ran; back on-line it follows RunHz.
    if (auto* img = qobject_cast<QLabel*>(dev->animation); img && img->movie() && offline)
        img->movie()->stop();
    else if (!offline)
        items->refreshAnimation(dev);
}

// Italic and grey with a tool tip while off-line; touched only when the mark changes.
void markTreeNode(QTreeWidgetItem* node, bool offline) {
    QFont f = node->font(0);
    // Nothing is done only when both the font and the tool tip already agree with the wanted
    // state; if one of them differs, both are set again.
    if (f.italic() == offline && !node->toolTip(0).isEmpty() == offline) return;
    f.setItalic(offline);
    node->setFont(0, f);
    if (offline) {
        node->setForeground(0, QColor(0x80, 0x80, 0x80));
        node->setToolTip(0,
                         QCoreApplication::translate("OfflineMarks", "off-line: the drive does not answer"));
    } else {
        // An empty variant removes the stored colour, so the node goes back to the palette's text
        // colour instead of keeping a fixed one.
        node->setData(0, Qt::ForegroundRole, QVariant());
        node->setToolTip(0, QString());
    }
}

void markTreeNodes(QTreeWidget* tree, uint8_t station, bool offline) {
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem* node = tree->topLevelItem(t);
        // Nodes are matched by the station number in their text, and only at the top level; child
        // nodes stay as they are.
        if (stationFromNodeText(node->text(0)) == station) markTreeNode(node, offline);
    }
}

} // namespace

void markSilentStations(DeviceList* devices, const PollScheduler* scheduler, QWidget* desktop,
                        DesktopItems* items, QTreeWidget* tree) {
    if (!devices) return;
    QList<MonitorPanel*> panels;
    if (desktop) panels = desktop->findChildren<MonitorPanel*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < devices->count(); ++i) {
        Device* dev = devices->at(i);
        const bool offline = deviceOffline(dev, scheduler);
        const QString key = QString::number(dev->station());
        for (MonitorPanel* p : panels)
            if (p->stationKey() == key) p->setOffline(offline);
        if (items) markDesktopItems(items, dev, offline);
        if (tree) markTreeNodes(tree, dev->station(), offline);
    }
}
