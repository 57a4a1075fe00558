/*
 * Builds a station's monitoring panel the first time it is asked for and finds it again by the
 * station number written as text. The calls that act on an existing panel look it up through find,
 * so a station without a panel is passed over quietly. The remaining methods answer the panels'
 * own requests by handing them on to the shared settings, the parameter database and the
 * application's editors; nothing of those is kept here.
 */
#include "MonitorPanels.h"

#include "Device.h"
#include "DriveDeskApp.h"
#include "FaultNameEditor.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "MonitorRowEditor.h"
#include "ParamDb.h"
#include "Preferences.h"
#include "ShellWorld.h"

MonitorPanels::MonitorPanels(QWidget* desktop, DriveDeskApp& app)
    : ForwardedHost(app), m_desktop(desktop), m_app(app) {}

MonitorPanel* MonitorPanels::find(const QString& station) const {
    for (MonitorPanel* p : m_panels)
        if (p->stationKey() == station) return p;
    return nullptr;
}

MonitorPanel* MonitorPanels::show(Device* dev) {
    if (!dev) return nullptr;
    MonitorPanel* p = find(QString::number(dev->station()));
    if (!p) {
        p = new MonitorPanel(m_desktop, static_cast<int>(m_panels.size()) + 1, dev, this);
        m_panels.append(p);
    }
    p->showPanel();
    return p;
}

void MonitorPanels::take(uint8_t station) {
    MonitorPanel* p = find(QString::number(station));
    if (!p) return;
    // Leaves the list first, so that find no longer returns a panel on its way out. deleteLater
    // keeps the object alive until control is back in the event loop, so a handler of the panel
    // that is still running can finish.
    m_panels.removeOne(p);
    p->hide();
    p->deleteLater();
}

void MonitorPanels::rebuild(Device* dev) {
    const MonitorPanel* old = find(QString::number(dev->station()));
    // Visibility has to be read before take hides the panel. A hidden panel is only dropped here;
    // the next show builds it from the changed record.
    const bool shown = old && old->isVisible();
    take(dev->station());
    if (shown) show(dev);
}

void MonitorPanels::remove(uint8_t station) {
    take(station);
}

void MonitorPanels::refresh(uint8_t station, const QList<uint16_t>& addresses) const {
    MonitorPanel* p = find(QString::number(station));
    if (!p || !p->isVisible()) return;
    for (const uint16_t address : addresses)
        p->refresh(address);
}

QString MonitorPanels::gridWidths() const {
    return shellWorld().settings.monitor->columnWidths;
}

void MonitorPanels::setGridWidths(const QString& text) {
    // Handed over at shutdown; a dragged column marked the group when it happened.
    shellWorld().settings.monitor.remember([&text](MonitorSettings& m) { m.columnWidths = text; });
}

// The bit number is ignored: whichever bit is passed, the whole monitor group is marked, and
// changeBitSet answers for the group in the same way.
void MonitorPanels::setChangeBit(uint16_t) {
    shellWorld().settings.monitor.markChanged();
}

bool MonitorPanels::changeBitSet(uint16_t) const {
    return shellWorld().settings.monitor.isChanged();
}

bool MonitorPanels::openParamDb() {
    return ::openParamDb();
}

// Appends to rows without clearing them, whatever ok says, so the caller starts with an empty
// vector and looks at the result first.
bool MonitorPanels::loadRows(const QString& type, std::vector<MonitorRow>* rows, QString* error) {
    bool ok = false;
    const QList<GridRow> found = monitorRows(type, &ok, error);
    for (const GridRow& r : found)
        rows->push_back(MonitorRow{r.Name, r.Ind, r.dot});
    return ok;
}

QString MonitorPanels::faultName(Device* dev) {
    return dev ? faultText(*dev, preferences().english) : QString();
}

void MonitorPanels::showStatus(Device* dev, int bits) const {
    if (!dev) return;
    if (MonitorPanel* p = find(QString::number(dev->station()))) p->showStatus(bits);
}

bool MonitorPanels::monitorGridEdit() const {
    return shellWorld().monitorGridEdit;
}

bool MonitorPanels::editMonitorRow(MonitorFrame* frame, const QString& title, int position, uint16_t addr,
                                   uint16_t code) {
    if (!frame) return false;
    return m_app.monitorRowEditor()->edit(frame->gridType(), title, position, addr, code);
}

void MonitorPanels::editFaultName(MonitorFrame*, const QString& family) {
    m_app.faultNameEditor()->edit(family);
}
