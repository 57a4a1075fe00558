#include "MonitorFrame.h"

#include "Bus.h"
#include "DeviceFamilies.h"
#include "Preferences.h"

#include <QEvent>
#include <QVBoxLayout>

MonitorFrame::MonitorFrame(MonitorContext* ctx, Device* device, QWidget* parent)
    : QFrame(parent), m_device(device), m_ctx(ctx) {
    setObjectName(QStringLiteral("DisplayFr1"));
    QFont f = font();
    if (!m_ctx->fontFamily.isEmpty()) f.setFamily(m_ctx->fontFamily);
    // The designed frame is 485 pixels wide; common Linux fonts run wider than the one it was
    // drawn with, so the frame uses a slightly smaller size to keep its captions whole.
    f.setPixelSize(14);
    setFont(f);
    resize(kDesignWidth, kDesignHeight);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_display = new MonitorDisplay(m_ctx, device, this);
    m_controls = new DriveControls(m_ctx, device, m_display, this);
    lay->addWidget(m_display, 1);
    lay->addWidget(m_controls);
    connect(m_display, &MonitorDisplay::gridDoubleClicked, this, &MonitorFrame::onGridDoubleClick);
    connect(m_display, &MonitorDisplay::stateBarDoubleClicked, this, &MonitorFrame::onStateBarDoubleClick);
}

void MonitorFrame::showFrame() {
    if (!m_device) return;
    if (cellText(2, 0).isEmpty()) {
        m_display->gridType = m_device->typeCode;
        loadGridRows();
    }
    refreshGrid(7);
    // The drive's status as the device model holds it now: it was kept while the panel was shut.
    m_display->showStateText();
    m_display->showFaultName();
    m_controls->showDeviceOptions();
    m_device->setImageByte(devdata::kFlags, m_device->imageByte(devdata::kFlags) | 0x02);
    if (auto read = oneTimeReadFor(m_device->typeCode))
        m_ctx->bus().queueRequest(m_device->station(), 3, read->addr, read->count, 0);
}

void MonitorFrame::closeFrame() {
    m_display->saveColumnWidths();
    if (m_device) m_device->setImageByte(devdata::kFlags, m_device->imageByte(devdata::kFlags) & ~0x02);
}

void MonitorFrame::refreshGrid(uint16_t requestAddr) {
    if (!m_device) return;
    m_display->paintValues();
    if (requestAddr == 0xF002) {
        // Only a plausible maximum is taken: 0 or an unread register would break the units.
        const uint16_t max = m_device->valueOf(0xF00C);
        if (max != kNoValue && max >= 9) m_device->setImageWord(devdata::kMaxHz, max);
        return;
    }
    m_controls->followSetPoint();
}

void MonitorFrame::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // A held jog button whose release the window will never see (the window lost focus) stops.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && jogging())
        m_controls->onJogReleased();
}

void MonitorFrame::onGridDoubleClick() {
    if (!m_ctx->monitorGridEdit()) return;
    const int clickedRow = m_display->clickedRow;
    const int clickedCol = m_display->clickedCol;
    if (clickedRow < 1 || clickedRow > 6) return;
    const bool left = clickedCol <= 1;
    const QString title = cellText(clickedRow, left ? 0 : 2);
    const int position = left ? 2 * clickedRow - 1 : 2 * clickedRow;
    const int pair = position - 1;
    if (m_ctx->editMonitorRow(this, title, position, pairs().address(pair), pairs().code(pair)))
        loadGridRows();
}

void MonitorFrame::onStateBarDoubleClick() {
    if (!m_ctx->monitorGridEdit() || !m_device) return;
    // The family whose names the status bar shows for this drive (a compressor's own names too).
    m_ctx->editFaultName(this, faultFamilyName(m_device->typeCode, preferences().english));
}
