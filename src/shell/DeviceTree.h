#pragma once
// The device tree beside the desktop: a node per drive ("name(station)") with its function nodes
// (monitor, parameters, keyboard, fault log, oscilloscope, import). It selects the drive of the
// current node and offers a drive's context menu (compare, report); what the function nodes and
// the menu open is the main window's business.

#include "TreeRules.h"

#include <QPointer>
#include <QTreeWidget>
#include <vector>

class Device;
class DeviceList;
class QMenu;
class QSplitter;

class DeviceTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit DeviceTree(QWidget* parent = nullptr);

    // The drives come from this list (null: none).
    void setDevices(DeviceList* devices) { m_devices = devices; }
    // One node per drive of the list, expanded and with its panel shown as stored in the drive's
    // record (panelWanted); the last drive ends up selected.
    void build();
    QTreeWidgetItem* addDeviceNode(Device* dev);
    // Every node of the drive's station goes (another drive on the same station keeps them).
    void removeStation(uint8_t station);
    // The drive's node shows what the device model holds: an icon for stopped, running or in
    // fault (none while unknown), the state and fault as its accessible description and tool tip.
    void showStatus(const Device* dev);
    static constexpr int kLookRole = Qt::UserRole + 1; // the node's DriveLook, as an int
    // The node texts of the drive's station follow its edited name.
    void renameStation(uint8_t station, const QString& name);
    // The width the widest visible node needs, frame included.
    int neededWidth() const;
    // Its pane, the first of the splitter it is made in (beside the desktop). Node texts are never
    // cut: the pane grows to the widest visible node, up to a third of the window. The stored
    // width changes only when the user moves the splitter or hides the tree.
    void fitWidth();
    // At start: shown or hidden, at the stored width.
    void applyStoredPane();
    // Hidden with its width remembered, or shown again at that width and built anew.
    void toggleShown();
    // Which of the first deviceCount drives' nodes are expanded; empty when the tree does not
    // hold them all.
    std::vector<bool> expansion(int deviceCount) const;
    // The number of nodes (for the serial panel's diagnostics).
    int nodeCount() const;
    // The drive a node (or one of its function nodes) stands for, or null.
    Device* deviceOf(const QTreeWidgetItem* item) const;
    // The context menu of a drive's node, or null for no drive's node.
    QMenu* nodeMenu(QTreeWidgetItem* item);
    void applyLanguage();

signals:
    void deviceSelected(Device* dev);
    void panelWanted(Device* dev);
    void compareWanted(Device* dev);
    void reportWanted(Device* dev);
    // A node was expanded (the status bar says which); the tree may need more width.
    void nodeExpanded(const QString& text, int index);

private:
    void updateNodeEnabling(QTreeWidgetItem* item);
    QSplitter* pane() const;

    DeviceList* m_devices = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<Device> m_menuDevice; // the drive whose node the menu was opened on
};
