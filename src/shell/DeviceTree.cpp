/*
 * Each drive is a top-level node with its functions as children, and selection, expansion and the
 * context menu are turned into signals. A node holds no pointer to its device: the station is read
 * back from the node's text, and status updates, renaming, removal and lookup all depend on that.
 * build fills the tree from the device list but does nothing while the tree is hidden, so showing
 * comes first. The pane's width and visibility are kept in the main window settings.
 */
#include "DeviceTree.h"

#include "DevTypes.h"
#include "DeviceList.h"
#include "ParamDb.h"
#include "ShellWorld.h"

#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {
// Counts the item itself and, by recursion, everything below it: a drive with 5 functions gives 6.
int countTreeNodes(const QTreeWidgetItem* item) {
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i)
        n += countTreeNodes(item->child(i));
    return n;
}
} // namespace

DeviceTree::DeviceTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("Tree1"));
    setHeaderHidden(true);
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setMinimumWidth(60);
    // Only a splitter that is already the parent at construction is watched.
    if (QSplitter* splitter = pane())
        connect(splitter, &QSplitter::splitterMoved, this, [this] {
            const int treeWidth = width();
            shellWorld().settings.mainWindow.update(
                [treeWidth](MainWindowSettings& m) { m.treeWidth = treeWidth; });
        });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        // The current item can become null, for example when the tree is emptied; that is not
        // passed on as a selection.
        if (cur) emit deviceSelected(deviceOf(cur));
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        // The number is the position among siblings: that of the drive for a top-level node, that
        // of the function within its drive otherwise.
        emit nodeExpanded(it->text(0),
                          it->parent() ? it->parent()->indexOfChild(it) : indexOfTopLevelItem(it));
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // itemAt gives null on empty ground, and nodeMenu answers that with no menu.
        if (QMenu* menu = nodeMenu(itemAt(pos))) menu->popup(viewport()->mapToGlobal(pos));
    });
}

void DeviceTree::build() {
    // isHidden concerns the tree itself, not its window, so after setVisible(true) the tree can be
    // filled before the window is on screen.
    if (isHidden() || !m_devices) return;
    clear();
    for (int i = 0; i < m_devices->count(); ++i) {
        Device* dev = m_devices->at(i);
        QTreeWidgetItem* node = addDeviceNode(dev);
        // Sent for each device in list order, so a receiver that follows the selection ends on the
        // last one.
        emit deviceSelected(dev);
        const uint8_t flags = dev->imageByte(devdata::kFlags);
        // Bit 0 opens the node and bit 1 asks for the panel; 0x03 does both.
        if (flags & 0x01) node->setExpanded(true);
        if (flags & 0x02) emit panelWanted(dev);
    }
    // The last device stays selected, and the tree shows it so.
    if (topLevelItemCount() > 0) setCurrentItem(topLevelItem(topLevelItemCount() - 1));
}

QTreeWidgetItem* DeviceTree::addDeviceNode(Device* dev) {
    // The switches are read now, so a later change of them shows only in nodes built afterwards.
    const LayoutSettings& stored = *shellWorld().settings.layout;
    const FunctionSwitches sw{stored.showImport, stored.showKeyboard, stored.showOscilloscope,
                              stored.showFaultLog};
    auto* node = new QTreeWidgetItem(this, {deviceNodeText(dev->name, dev->station())});
    for (const QString& f : functionNodes(sw))
        updateNodeEnabling(new QTreeWidgetItem(node, {f}));
    // Has to follow the creation of the node, because showStatus searches the tree for the
    // station.
    showStatus(dev);
    return node;
}

namespace {
// Each icon is drawn once, on first use. Drawing them at program start would create a QPixmap
// before the GUI application exists.
QIcon lookIcon(DriveLook look) {
    static const auto dot = [](const QColor& colour) {
        QPixmap pm(12, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(colour.darker(140));
        p.setBrush(colour);
        // The circle runs from 1.5 to 10.5 of 12 pixels, which leaves room for the outline and its
        // smoothing.
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        return QIcon(pm);
    };
    switch (look) {
    case DriveLook::Running: {
        static const QIcon running = dot(QColor(0x2E, 0x9E, 0x3E));
        return running;
    }
    case DriveLook::Stopped: {
        static const QIcon stopped = dot(QColor(0x9A, 0x9A, 0x9A));
        return stopped;
    }
    case DriveLook::Fault: {
        static const QIcon fault = dot(QColor(0xD0, 0x20, 0x20));
        return fault;
    }
    case DriveLook::Unknown:
        break;
    }
    return {};
}
} // namespace

void DeviceTree::showStatus(const Device* dev) {
    if (!dev) return;
    const DriveLook look = driveLook(dev->fault, dev->state, dev->runningValue);
    QString description = dev->stateText();
    if (look == DriveLook::Fault) description += QStringLiteral(" · ") + faultText(*dev);
    // Together with the empty icon this wipes an earlier state, which would otherwise stay on the
    // node.
    if (look == DriveLook::Unknown) description.clear();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = topLevelItem(i);
        // The loop goes on after a hit, so every node with this station is updated.
        if (stationFromNodeText(node->text(0)) != dev->station()) continue;
        node->setIcon(0, lookIcon(look));
        node->setData(0, kLookRole, int(look));
        node->setData(0, Qt::AccessibleDescriptionRole, description);
        node->setStatusTip(0, description);
    }
}

void DeviceTree::removeStation(uint8_t station) {
    // Runs from the end because taking an item out moves the later ones down by one.
    // takeTopLevelItem hands over ownership, so the item is deleted here along with its children.
    for (int i = topLevelItemCount(); i-- > 0;)
        if (stationFromNodeText(topLevelItem(i)->text(0)) == station) delete takeTopLevelItem(i);
}

void DeviceTree::renameStation(uint8_t station, const QString& name) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = topLevelItem(i);
        // The new text carries the same station, so the node can still be found by it.
        if (stationFromNodeText(node->text(0)) == station) node->setText(0, deviceNodeText(name, station));
    }
}

void DeviceTree::updateNodeEnabling(QTreeWidgetItem* item) {
    // Nodes whose window does not exist yet stay selectable (they still select their device)
    // but are greyed out, and double-clicking them does nothing.
    const NodeAction action = nodeActionFor(item->text(0));
    const bool enabled = action == NodeAction::Monitor || action == NodeAction::ParamList ||
                         action == NodeAction::Keyboard || action == NodeAction::FaultLog ||
                         action == NodeAction::Oscilloscope || action == NodeAction::ImportParams;
    item->setData(0, Qt::UserRole, enabled);
    item->setForeground(0, enabled ? palette().text() : palette().brush(QPalette::Disabled, QPalette::Text));
}

int DeviceTree::neededWidth() const {
    int widest = 0;
    // The iterator wants a non-const tree; nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<DeviceTree*>(this)); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        if (item->parent() && !item->parent()->isExpanded()) continue;
        const int depth = item->parent() ? 2 : 1;
        // A function text 100 pixels wide at depth 2 with indentation 19 needs 138, before the
        // frame and margin are added below.
        widest = std::max(widest, fontMetrics().horizontalAdvance(item->text(0)) + depth * indentation());
    }
    return widest + 2 * frameWidth() + 12;
}

std::vector<bool> DeviceTree::expansion(int deviceCount) const {
    std::vector<bool> expanded;
    // An empty result means that there are no devices or too few nodes, as in a tree not filled
    // yet, not that the nodes are closed. Callers have to tell the two apart.
    if (topLevelItemCount() < deviceCount || deviceCount == 0) return expanded;
    for (int i = 0; i < deviceCount; ++i)
        expanded.push_back(topLevelItem(i)->isExpanded());
    return expanded;
}

int DeviceTree::nodeCount() const {
    int nodes = 0;
    for (int i = 0; i < topLevelItemCount(); ++i)
        nodes += countTreeNodes(topLevelItem(i));
    return nodes;
}

Device* DeviceTree::deviceOf(const QTreeWidgetItem* item) const {
    // A drive's node or any of its children stands for the drive.
    const QTreeWidgetItem* node = item && item->parent() ? item->parent() : item;
    const int station = node ? stationFromNodeText(node->text(0)) : -1;
    // The sign is checked before the cast, which would turn -1 into station 255.
    return station >= 0 && m_devices ? m_devices->byStation(uint8_t(station)) : nullptr;
}

// The menu is made once and reused. Its actions read m_menuDevice when triggered, so it has to be
// set at each call; a captured dev would stay the device of the first call.
QMenu* DeviceTree::nodeMenu(QTreeWidgetItem* item) {
    Device* dev = deviceOf(item);
    if (!dev) return nullptr;
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("TreeMenu"));
        QAction* compare = m_menu->addAction(QString());
        compare->setObjectName(QStringLiteral("N_Compare"));
        connect(compare, &QAction::triggered, this, [this] {
            if (m_menuDevice) emit compareWanted(m_menuDevice);
        });
        QAction* report = m_menu->addAction(QString());
        report->setObjectName(QStringLiteral("TreeMenuReport"));
        connect(report, &QAction::triggered, this, [this] {
            if (m_menuDevice) emit reportWanted(m_menuDevice);
        });
    }
    m_menuDevice = dev;
    applyLanguage();
    return m_menu;
}

void DeviceTree::applyLanguage() {
    if (!m_menu) return;
    const QList<QAction*> actions = m_menu->actions();
    // Texts go by position, so they must follow the order in which nodeMenu adds the actions.
    actions[0]->setText(tr("Compare parameters"));
    actions[1]->setText(tr("Commissioning report..."));
}

QSplitter* DeviceTree::pane() const {
    return qobject_cast<QSplitter*>(parentWidget());
}

// Widens the tree to its longest visible text, up to a third of the window, and never narrows it.
// In a window 1200 wide with sizes 200 and 1000, a need of 300 gives 300 and 900; a need of 500
// stops at 400 and 800.
void DeviceTree::fitWidth() {
    QSplitter* splitter = pane();
    if (!splitter) return;
    const int needed = neededWidth();
    const int limit = window()->width() / 3;
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2 || sizes[0] >= needed || sizes[0] >= limit) return;
    const int grown = std::min(needed, limit);
    splitter->setSizes({grown, std::max(0, sizes[0] + sizes[1] - grown)});
}

void DeviceTree::applyStoredPane() {
    const MainWindowSettings& stored = *shellWorld().settings.mainWindow;
    setVisible(stored.treeShown);
    // QSplitter spreads missing or extra space over the panes, so the second size need not match
    // the real width.
    if (QSplitter* splitter = pane()) splitter->setSizes({stored.treeWidth, 1000});
}

void DeviceTree::toggleShown() {
    auto& stored = shellWorld().settings.mainWindow;
    if (!isHidden()) {
        // The width it had comes back with it.
        const int treeWidth = width();
        stored.update([treeWidth](MainWindowSettings& m) {
            m.treeWidth = treeWidth;
            m.treeShown = false;
        });
        hide();
        return;
    }
    show();
    if (QSplitter* splitter = pane()) {
        const QList<int> sizes = splitter->sizes();
        // The sum of both panes leaves out the handle: a total of 1000 with a stored 240 gives 240
        // and 760.
        const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : splitter->width();
        splitter->setSizes({stored->treeWidth, std::max(0, total - stored->treeWidth)});
    }
    stored.update([](MainWindowSettings& m) { m.treeShown = true; });
    // Needs the show above, since build returns at once for a hidden tree; fitWidth in turn
    // measures the nodes just built.
    build();
    fitWidth();
}
