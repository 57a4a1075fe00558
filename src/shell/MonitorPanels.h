#pragma once
// The monitoring panels on the desktop, one per station: built the first time a station's panel
// is shown, then only shown and hidden, rebuilt when its device record changes, removed with its
// station. They are also the panels' surroundings: the shared grid widths, the parameter
// database and the layout window's grid editors, and every window's host (the application).

#include "MonitorContext.h"

#include <QList>
#include <QString>
#include <cstdint>

class Device;
class DriveDeskApp;
class MonitorPanel;
class QWidget;

class MonitorPanels : public MonitorContext, public ForwardedHost {
public:
    MonitorPanels(QWidget* desktop, DriveDeskApp& app);

    MonitorPanel* find(const QString& station) const;
    // Creates (when needed) and shows the panel of a device.
    MonitorPanel* show(Device* dev);
    // The panel is built for a type and its buttons: an open one is built anew.
    void rebuild(Device* dev);
    void remove(uint8_t station);
    // What the replies to these request addresses brought, on a panel that is shown.
    void refresh(uint8_t station, const QList<uint16_t>& addresses) const;
    // The device model changed the drive's status: its panel's state bar follows, shown or not.
    void showStatus(Device* dev, int bits) const;
    const QList<MonitorPanel*>& all() const { return m_panels; }

    // The monitoring frames' surroundings. The grids' only stored value is their column widths
    // (the monitor settings group).
    QString gridWidths() const override;
    void setGridWidths(const QString& text) override;
    void setChangeBit(uint16_t bit) override;
    bool changeBitSet(uint16_t bit) const override;
    bool openParamDb() override;
    bool loadRows(const QString& type, std::vector<MonitorRow>* rows, QString* error) override;
    QString faultName(Device* dev) override;
    bool monitorGridEdit() const override;
    bool editMonitorRow(MonitorFrame* frame, const QString& title, int position, uint16_t addr,
                        uint16_t code) override;
    void editFaultName(MonitorFrame* frame, const QString& family) override;

private:
    void take(uint8_t station);
    QWidget* m_desktop;
    DriveDeskApp& m_app;
    QList<MonitorPanel*> m_panels;
};
