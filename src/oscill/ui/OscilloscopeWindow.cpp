/*
 * Runs the oscilloscope window: samples go from the device into m_rec, from there to the curves of
 * m_chart, and from the curves to the measurement panel. Storing and drawing are separate: onReply
 * only samples, while the timer's onDrawTick updates the curves, labels and readings.
 * m_recordIndex ties each curve to a record of m_channels, and applyChannel carries that record's
 * address and scale to m_rec. firstShow applies the stored settings once, and collectLayout writes
 * them back only after that. Scrolling, zooming and opening a file redraw the curves first and
 * then bring axis, readings and plot up to date.
 */
#include "OscilloscopeWindow.h"
#include <QCoreApplication>

#include "ChannelSettingsDialog.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "Preferences.h"
#include "ScopeExport.h"
#include "ScopeLink.h"
#include "ShellWorld.h"
#include "WaveFile.h"
#include "WindowGeometry.h"
#include "WindowHost.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {
constexpr int kGridColumns = 10;
constexpr int kRowHeight = 18;
constexpr int kGrabDistance = 14; // pixels within which a press takes a cursor
// One width for each of the kGridColumns columns, read by index, so the list, the count and
// gridCaptions must change together. The widths add up to 584 pixels.
const QList<int> kDesignedWidths = {48, 104, 56, 56, 56, 56, 56, 56, 40, 56};
// Measurement rows 2, 3 and 4 in the colours of their curves (row 1 black).
const std::array<QColor, scope::kChannels> kRowColours = {QColor(Qt::black), QColor(Qt::red),
                                                          QColor(0, 128, 0), QColor(0, 0, 128)};

// Looked up at each call, so the captions follow the language in force when applyLanguage runs.
// The order fixes the column numbers used elsewhere: 0 the channel mark, 1 the name, 8 the unit.
QStringList gridCaptions() {
    return {QCoreApplication::translate("OscilloscopeWindow", "CH▼"),
            QCoreApplication::translate("OscilloscopeWindow", "Select channel▼"),
            QCoreApplication::translate("OscilloscopeWindow", "Line1"),
            QCoreApplication::translate("OscilloscopeWindow", "Line2"),
            QCoreApplication::translate("OscilloscopeWindow", "L2-L1"),
            QCoreApplication::translate("OscilloscopeWindow", "Max"),
            QCoreApplication::translate("OscilloscopeWindow", "Min"),
            QCoreApplication::translate("OscilloscopeWindow", "Mean"),
            QCoreApplication::translate("OscilloscopeWindow", "Unit"),
            QCoreApplication::translate("OscilloscopeWindow", "RMS")};
}

// The leading "√" is more than decoration: collectLayout reads it back from the grid to learn
// whether a channel is shown. Channel 0 switched on gives "√CH1".
QString chText(int channel, bool on) {
    return (on ? QStringLiteral("√CH") : QStringLiteral("CH")) + QString::number(channel + 1);
}
} // namespace

OscilloscopeWindow::OscilloscopeWindow(WindowHost* host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host) {
    setObjectName(QStringLiteral("OscillF"));
    m_recordIndex.fill(0);
    buildWidgets();
    m_elapsed.start();
    // The drawing timer runs from creation; it draws only while recording.
    m_drawTimer.setObjectName(QStringLiteral("T_DrawTimer"));
    const int drawMs = shellWorld().settings.oscilloscope->drawIntervalMs;
    // An interval of 0 would make the timer fire on every pass of the event loop, so anything not
    // positive becomes 500 ms.
    m_drawTimer.setInterval(drawMs > 0 ? drawMs : 500);
    connect(&m_drawTimer, &QTimer::timeout, this, &OscilloscopeWindow::onDrawTick);
    m_drawTimer.start();
}

OscilloscopeWindow::~OscilloscopeWindow() {
    // The handler given to m_events captures this window, so it must be handed back before the
    // window is gone.
    m_events.giveBack();
}

int64_t OscilloscopeWindow::nowMs() const {
    // A clock function, when set, replaces the elapsed timer. Recording start, log and drawing
    // tick all take their time here, so their milliseconds are comparable.
    return clock ? clock() : m_elapsed.elapsed();
}

void OscilloscopeWindow::buildWidgets() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_toolbar = new ScopeToolbar(this);
    outer->addWidget(m_toolbar);
    m_chart = new ScopeChart(this);
    outer->addWidget(m_chart, 1);
    connect(m_toolbar, &ScopeToolbar::cursorClicked, this, &OscilloscopeWindow::onCursorButton);
    connect(m_toolbar, &ScopeToolbar::startStopClicked, this, &OscilloscopeWindow::onStartStop);
    connect(m_toolbar, &ScopeToolbar::saveClicked, this, &OscilloscopeWindow::onSaveWave);
    connect(m_toolbar, &ScopeToolbar::openClicked, this, &OscilloscopeWindow::onOpenWave);
    connect(m_toolbar, &ScopeToolbar::csvClicked, this, &OscilloscopeWindow::onExportCsv);
    connect(m_toolbar, &ScopeToolbar::pictureClicked, this, &OscilloscopeWindow::onSavePicture);
    connect(m_toolbar, &ScopeToolbar::logToggled, this, &OscilloscopeWindow::onLogToggled);
    connect(m_chart, &ScopeChart::pressed, this, &OscilloscopeWindow::onChartPress);
    connect(m_chart, &ScopeChart::moved, this, &OscilloscopeWindow::onChartMove);
    connect(m_chart, &ScopeChart::released, this, &OscilloscopeWindow::onChartRelease);
    // Pixel positions depend on the axis rectangle, which is settled only after the chart's
    // layout; placing the cursors at that moment keeps them on their samples through every resize.
    connect(m_chart, &QCustomPlot::afterLayout, this, &OscilloscopeWindow::placeCursors);
    m_toolbar->buildChartButtons(m_chart);
    connect(m_toolbar, &ScopeToolbar::raiseTopClicked, this, &OscilloscopeWindow::onRaiseTop);
    connect(m_toolbar, &ScopeToolbar::lowerBottomClicked, this, &OscilloscopeWindow::onLowerBottom);
    connect(m_toolbar, &ScopeToolbar::autoScaleClicked, this, &OscilloscopeWindow::onAutoScale);
    connect(m_toolbar, &ScopeToolbar::scrollBackClicked, this, &OscilloscopeWindow::onScrollBack);
    connect(m_toolbar, &ScopeToolbar::scrollForwardClicked, this, &OscilloscopeWindow::onScrollForward);
    connect(m_toolbar, &ScopeToolbar::zoomOutClicked, this, &OscilloscopeWindow::onZoomOut);
    connect(m_toolbar, &ScopeToolbar::zoomInClicked, this, &OscilloscopeWindow::onZoomIn);
    buildPanel();
}

void OscilloscopeWindow::buildPanel() {
    // The panel is a child of the chart and in no layout, so it floats over the plot and the user
    // can drag it. Its position is therefore in chart coordinates.
    m_panel = new QFrame(m_chart);
    m_panel->setObjectName(QStringLiteral("Panel2"));
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(pal);
    m_panel->setFrameShape(QFrame::Box);
    auto* v = new QVBoxLayout(m_panel);
    v->setContentsMargins(4, 2, 4, 4);
    v->setSpacing(2);
    auto* top = new QHBoxLayout;
    m_verticalRadio = new QRadioButton(m_panel);
    m_verticalRadio->setObjectName(QStringLiteral("RadioButton1"));
    m_verticalRadio->setChecked(true);
    m_horizontalRadio = new QRadioButton(m_panel);
    m_horizontalRadio->setObjectName(QStringLiteral("RadioButton2"));
    m_elapsedLabel = new QLabel(m_panel);
    m_elapsedLabel->setObjectName(QStringLiteral("Lab_Y"));
    // Room for five digits before the point keeps the time label beside it from shifting as the
    // recording gets longer.
    m_elapsedLabel->setMinimumWidth(
        m_elapsedLabel->fontMetrics().horizontalAdvance(QStringLiteral("00000.0s")));
    m_timeLabel = new QLabel(m_panel);
    m_timeLabel->setObjectName(QStringLiteral("Lab_X"));
    m_panelClose = new QToolButton(m_panel);
    m_panelClose->setObjectName(QStringLiteral("SB_Close"));
    m_panelClose->setText(QStringLiteral("X"));
    m_panelClose->setAutoRaise(true);
    top->addWidget(m_verticalRadio);
    top->addWidget(m_horizontalRadio);
    top->addSpacing(8);
    top->addWidget(m_elapsedLabel);
    top->addSpacing(8);
    top->addWidget(m_timeLabel, 1);
    top->addWidget(m_panelClose);
    v->addLayout(top);
    m_grid = new QTableWidget(scope::kChannels, kGridColumns, m_panel);
    m_grid->setObjectName(QStringLiteral("PGrid"));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->horizontalHeader()->setFixedHeight(kRowHeight + 2);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The designed widths are set before sectionResized is connected below, so they do not mark
    // the settings as changed.
    for (int c = 0; c < kGridColumns; ++c)
        m_grid->setColumnWidth(c, kDesignedWidths[c]);
    v->addWidget(m_grid);
    // clicked comes from the user and not from setChecked, so checking the first button above ran
    // no handler.
    connect(m_verticalRadio, &QRadioButton::clicked, this, &OscilloscopeWindow::onCursorKind);
    connect(m_horizontalRadio, &QRadioButton::clicked, this, &OscilloscopeWindow::onCursorKind);
    connect(m_panelClose, &QToolButton::clicked, this, &OscilloscopeWindow::onHidePanel);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &OscilloscopeWindow::onGridDoubleClicked);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        shellWorld().settings.oscilloscope.markChanged();
        fitPanelToGrid();
    });
    // The radio buttons, the close button and the grid are left out, so they keep their own mouse
    // handling while the rest of the panel serves as a handle.
    for (QWidget* w : {static_cast<QWidget*>(m_panel), static_cast<QWidget*>(m_elapsedLabel),
                       static_cast<QWidget*>(m_timeLabel)})
        w->installEventFilter(this);
}

// The title also carries the device's caption, so m_dev has to be set before this is called.
void OscilloscopeWindow::applyLanguage() {
    setWindowTitle(tr("oscilloscope") + (m_dev ? u' ' + deviceCaption(*m_dev) : QString()));
    m_toolbar->applyLanguage();
    m_verticalRadio->setText(tr("vertical"));
    m_horizontalRadio->setText(tr("level"));
    m_panelClose->setToolTip(tr("Hide measurement data grid"));
    m_grid->setHorizontalHeaderLabels(gridCaptions());
}

void OscilloscopeWindow::open() {
    show();
    raise();
    activateWindow();
}

// Called once, from showEvent, with m_applyingLayout set so that resizing to the stored size does
// not count as the user's change. A problem with the channel file is only kept here; showEvent
// reports it when the window is set up.
void OscilloscopeWindow::firstShow() {
    if (!channelfile::load(shellWorld().lstPath(QStringLiteral("OscillRec.dll")), &m_channels, &m_unread))
        m_channelFileProblem = m_unread.problem;
    const auto& stored = shellWorld().settings.oscilloscope;
    reloadWindowSettings(stored);
    const OscilloscopeSettings& set = *stored;
    for (int c = 0; c < scope::kChannels; ++c) {
        m_recordIndex[size_t(c)] = set.channelRecords[size_t(c)];
        m_switchedOn[size_t(c)] = set.channelsShown[size_t(c)];
    }
    WindowGeometry(this, m_grid, kDesignedWidths, kGridColumns).restore(set);
    // LeftAxis::set refuses limits that are not in ascending order, and the chart then gets the
    // axis as it stood.
    m_axis.set(set.axisMin(), set.axisMax());
    m_chart->setLeftAxis(m_axis);
    applyWidth(set.recordWidth);
    // The cursors start on samples a third and two thirds across and on the levels 6.0 and 2.0;
    // their pixels follow from the axes at every layout.
    m_elapsedLabel->clear();
    m_timeLabel->clear();
    fitPanelToGrid();
    m_panel->move(set.panelLeft, set.panelTop);
    keepPanelInside();
    // Creates the grid's items. Until this has run, m_grid->item() gives null and no cell can be
    // read or written.
    fillChannelGrid();
    m_cursorKind = ScopeChart::Cursors::Vertical;
    m_panel->show();
    refreshCursors();
}

void OscilloscopeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return; // restored from minimised: the recording goes on
    // The device is taken before applyLanguage because the title names it. With nothing selected,
    // the device of the last showing stays.
    if (Device* dev = m_host->selectedDevice()) m_dev = dev;
    applyLanguage();
    if (m_firstShow) {
        m_firstShow = false;
        m_applyingLayout = true;
        firstShow();
        m_applyingLayout = false;
    }
    if (Device* dev = m_host->selectedDevice()) {
        m_dev = dev;
        // Replies are taken only when a device is selected at this moment; closeEvent gives them
        // back, so each new showing has to take them again.
        m_events.take(m_host->scheduler(), [this](const ReplyEvent& e) { onReply(e); });
    }
    m_toolbar->showRecording(false);
    // Every showing by the program begins stopped, with the button, the recording and the drag
    // state in agreement.
    stopRecording();
    m_dragging = false;
    placeChartButtons();
    if (!m_channelFileProblem.isEmpty()) {
        // Said once, where the user looks: channels missing from the grid have this cause.
        const QString problem = std::exchange(m_channelFileProblem, QString());
        m_host->dialogs().warn(this, problem + u'\n' +
                                         (m_unread.saveBlocked
                                              ? tr("The file is not changed by this program.")
                                              : tr("Records that were not read are kept in the file.")));
    }
}

void OscilloscopeWindow::endForShutdown() {
    // The recording has to end first, because closeEvent refuses to close while one is running.
    stopRecording();
    close();
    hide(); // even if the close was refused
}

void OscilloscopeWindow::closeEvent(QCloseEvent* event) {
    // Closing does not stop a recording by itself: the user is told to stop it, and the window
    // stays open with its replies still coming in.
    if (m_rec.recording()) {
        m_host->dialogs().inform(this, tr("stop record wave and quit"));
        event->ignore();
        return;
    }
    // The station's requests come back from its type's sections in the settings.
    if (m_dev && clearCyclicAfterRecording(m_host->bus().queues))
        queueCyclicRequests(m_host->bus(), m_dev->typeCode, m_dev->station());
    m_events.giveBack();
    event->accept();
}

void OscilloscopeWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChartButtons();
    // The user's resizing is stored; the stored size applied at the first show is not a change.
    if (!m_firstShow && !m_applyingLayout) shellWorld().settings.oscilloscope.markChanged();
}

// Runs on each showing and each resize. The panel is moved inside the chart before the band is
// reserved, because the band is computed from the panel's final position.
void OscilloscopeWindow::placeChartButtons() {
    m_toolbar->placeChartButtons();
    keepPanelInside();
    reservePanelBand();
}

void OscilloscopeWindow::keepPanelInside() {
    // A stored place from a larger window must not hide the panel's right or bottom part.
    const int x = std::max(0, std::min(m_panel->x(), m_chart->width() - m_panel->width()));
    // In a chart 300 pixels high a panel of 120 at y = 250 moves to 180. If the panel is taller
    // than the chart the difference is negative and the outer max gives 0, so its top edge stays
    // in view.
    const int y = std::max(0, std::min(m_panel->y(), m_chart->height() - m_panel->height()));
    if (QPoint(x, y) != m_panel->pos()) m_panel->move(x, y);
}

void OscilloscopeWindow::fitPanelToGrid() {
    int sum = 0;
    for (int c = 0; c < kGridColumns; ++c)
        sum += m_grid->columnWidth(c);
    // With the header at 20 pixels this is 20 + 4 × 18 + 2 = 94, so every row fits without the
    // scroll bars, which are switched off.
    const int gridHeight = m_grid->horizontalHeader()->height() + scope::kChannels * kRowHeight + 2;
    m_grid->setFixedSize(sum + 2, gridHeight);
    m_panel->resize(sum + (kGridColumns > 7 ? 14 : 10),
                    gridHeight + 20 + m_verticalRadio->sizeHint().height());
    reservePanelBand();
}

void OscilloscopeWindow::reservePanelBand() {
    // A panel at the top of the chart gets a band of its own, so it covers no curve.
    const bool atTop = m_panel->isVisible() && m_panel->y() < m_panel->height() / 2;
    // A panel 130 pixels high at y = 10 counts as at the top, since 10 is less than 65, and
    // reserves 10 + 130 + 4 = 144 pixels. At y = 70, or when hidden, it reserves none.
    const int band = atTop ? m_panel->y() + m_panel->height() + 4 : 0;
    m_chart->axisRect()->setMinimumMargins(QMargins(0, band, 0, 0));
    // A queued replot is done once on return to the event loop, however many calls one resize or
    // drag makes.
    m_chart->replot(QCustomPlot::rpQueuedReplot);
}

// ---------------------------------------------------------------------------------------------
// Channels

bool OscilloscopeWindow::channelShown(int channel) const {
    // Both conditions are needed: a channel that is switched on but whose record index lies
    // outside the list counts as not shown.
    return m_switchedOn[size_t(channel)] && channelAt(m_channels, m_recordIndex[size_t(channel)]);
}

void OscilloscopeWindow::applyChannel(int channel) {
    const ChannelRecord* r = channelAt(m_channels, m_recordIndex[size_t(channel)]);
    // Without a record the channel is passed as not present, with 1.0 as a neutral divisor instead
    // of 0.
    m_rec.setChannel(channel, r != nullptr, r ? r->Addr : 0, r ? r->curveScale() : 1.0);
    m_chart->setCurveName(channel, r ? measure::legendText(*r) : QString());
}

void OscilloscopeWindow::fillChannelGrid() {
    for (int c = 0; c < scope::kChannels; ++c) {
        // The curves are emptied here, so a caller that holds samples has to draw them again
        // afterwards, as onOpenWave does.
        m_chart->clear(c);
        applyChannel(c);
        const ChannelRecord* r = channelAt(m_channels, m_recordIndex[size_t(c)]);
        const QStringList cells = {chText(c, channelShown(c)),
                                   r ? r->name1 : QString(),
                                   {},
                                   {},
                                   {},
                                   {},
                                   {},
                                   {},
                                   r ? r->unit1 : QString(),
                                   {}};
        for (int col = 0; col < kGridColumns; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setForeground(kRowColours[size_t(c)]);
            // The grid takes ownership of the item and deletes the one it replaces, so the method
            // may be called again. The measurement cells come back empty until writeRow fills
            // them.
            m_grid->setItem(c, col, item);
        }
    }
}

void OscilloscopeWindow::applyShownCurves() {
    // Only ever passes true. Switching a curve off is the work of onGridDoubleClicked, so this can
    // be repeated at each drawing tick.
    for (int c = 0; c < scope::kChannels; ++c)
        if (channelShown(c)) m_chart->setShown(c, true);
}

void OscilloscopeWindow::onGridDoubleClicked(int row, int column) {
    if (row < 0 || row >= scope::kChannels) return;
    if (column == 0) {
        m_switchedOn[size_t(row)] = !channelShown(row);
        // Asked again after the switch was turned, because a channel without a record stays off
        // even when switched on; the mark and the curve follow this result and not the bare
        // switch.
        const bool on = channelShown(row);
        m_grid->item(row, 0)->setText(chText(row, on));
        m_chart->setShown(row, on);
        shellWorld().settings.oscilloscope.markChanged();
        m_chart->replot();
    } else if (column == 1) {
        editChannel(row);
    }
}

void OscilloscopeWindow::editChannel(int channel) {
    // Built at first use and kept, so it remembers its last found record. The window is its parent
    // and deletes it.
    if (!m_settings) {
        m_settings = new ChannelSettingsDialog(m_channels, m_host->dialogs(), this);
        connect(m_settings, &ChannelSettingsDialog::channelStored, this,
                &OscilloscopeWindow::onChannelStored);
        connect(m_settings, &ChannelSettingsDialog::drawIntervalChanged, this,
                &OscilloscopeWindow::onDrawIntervalChanged);
    }
    // One dialog serves all four channels, so the row being edited travels with it as a property
    // and is read back in onChannelStored.
    m_settings->setProperty("channel", channel);
    m_settings->prepare(m_grid->item(channel, 1)->text(), m_drawTimer.interval());
    if (m_dev) m_host->setSelectedDevice(m_dev);
    m_settings->setWindowModality(Qt::ApplicationModal);
    // show() returns at once; the outcome arrives later through the two signals connected above.
    m_settings->show();
    m_settings->raise();
}

void OscilloscopeWindow::onChannelStored(int index) {
    const int channel = m_settings->property("channel").toInt();
    if (channel < 0 || channel >= scope::kChannels) return;
    // The dialog may have stored a different record from the one this channel used, so the channel
    // takes over the index. It must be set first, because channelShown and applyChannel below read
    // it.
    m_recordIndex[size_t(channel)] = index;
    const ChannelRecord& r = m_channels[size_t(index)];
    m_grid->item(channel, 0)->setText(chText(channel, channelShown(channel)));
    m_grid->item(channel, 1)->setText(r.name1);
    m_grid->item(channel, 8)->setText(r.unit1);
    applyChannel(channel);
    // The record may have been renamed, and the combo box still lists the old name.
    m_settings->refillNames();
    shellWorld().settings.oscilloscope.markChanged();
}

void OscilloscopeWindow::onDrawIntervalChanged(int ms) {
    m_drawTimer.stop();
    m_drawTimer.setInterval(ms);
    m_drawTimer.start();
    // The interval goes into the settings at once as well as into the running timer.
    shellWorld().settings.oscilloscope.update([ms](OscilloscopeSettings& o) { o.drawIntervalMs = ms; });
}

// ---------------------------------------------------------------------------------------------
// Recording and drawing

void OscilloscopeWindow::onStartStop() {
    if (m_rec.recording()) {
        stopRecording();
        m_toolbar->showRecording(false);
        return;
    }
    m_toolbar->showRecording(true);
    m_rec.start(nowMs());
    m_recordingTitle = recordingTitle(m_dev, {});
    // Drawing continues from a curve's present length, so points left from the previous recording
    // would hide the beginning of the new one.
    for (int c = 0; c < scope::kChannels; ++c)
        m_chart->clear(c);
    // Has to follow start(), so that the time labels are computed from the new recording's state.
    updateBottomAxis();
    if (m_toolbar->logChecked()) startLog();
    if (m_dev) trimCyclicForRecording(m_host->bus().queues, m_dev->station(), m_dev->typeCode);
}

// The reply's content is not looked at: each reply, whatever it answered, is the moment at which
// all four channels are sampled from the device's current values.
void OscilloscopeWindow::onReply(const ReplyEvent&) {
    if (!m_dev || !m_rec.recording()) return;
    m_rec.sample(*m_dev);
    // The log is handed m_rec, so it must run after the sample has been stored there.
    if (m_log.active()) m_log.sample(m_rec, nowMs());
}

void OscilloscopeWindow::setElapsedLabel(int64_t ms) {
    // One decimal is shown: 12345 ms reads "12.3s".
    m_elapsedLabel->setText(QString::asprintf("%.1fs", double(ms) / 1000.0));
}

void OscilloscopeWindow::onDrawTick() {
    // Errors of the log are fetched before the test below, so they are reported even on a tick
    // that has nothing to draw.
    if (const QString e = m_log.takeError(); !e.isEmpty()) m_host->dialogs().warn(this, e);
    if (!m_rec.drawTick(*m_chart, nowMs())) return;
    applyShownCurves();
    // The window moves with the newest samples: its time labels and readings move with it.
    updateBottomAxis();
    updateReadings();
    m_chart->replot();
    setElapsedLabel(m_rec.elapsedMs());
}

void OscilloscopeWindow::applyWidth(int requested) {
    if (!m_rec.requestWidth(requested)) {
        m_host->status(StatusSlot::Notice, QStringLiteral("same paramet"));
        return;
    }
    updateBottomAxis();
}

int OscilloscopeWindow::shownSpan() const {
    // While recording the curves grow across the whole width; a stopped recording shorter than
    // the width fills the chart instead of leaving part of it empty.
    const int count = m_rec.visibleCount();
    // A stopped recording of 121 samples at width 500 spans 120, positions 0 … 120. With fewer
    // than two samples the span would be 0 or less, so the full width is used.
    if (m_rec.recording() || count >= m_rec.width() || count < 2) return m_rec.width();
    return count - 1;
}

void OscilloscopeWindow::updateBottomAxis() {
    m_chart->setBottomAxis(shownSpan(), m_rec.periodMs(), m_rec.firstVisibleSample());
}

void OscilloscopeWindow::updateReadings() {
    // The grid is measured for both kinds of cursor; only the time label below is limited to
    // vertical ones.
    measureAll();
    if (!m_panel->isVisible() || m_cursorKind != ScopeChart::Cursors::Vertical) return;
    const double period = m_rec.periodMs();
    if (period <= 0.1) return;
    const auto& ix = m_rec.cursorIndex;
    // With cursors at 100 and 250 and a period of 30 ms the difference is 150 × 30 = 4500 ms. L1
    // and L2 count from the start of the recording, so they change when the window scrolls while
    // the difference stays.
    m_timeLabel->setText(QString::asprintf("△t=%.0fms L1=%.0fms L2=%.0fms", (ix[1] - ix[0]) * period,
                                           m_rec.timeAtMs(ix[0]), m_rec.timeAtMs(ix[1])));
}

void OscilloscopeWindow::showWindowAfterChange() {
    m_rec.showWindow(*m_chart);
    applyShownCurves();
    const int span = shownSpan();
    // A span of 500 puts the cursors at 166 and 334. They are reset after the window is rebuilt,
    // as old positions may lie outside the new span, and before the readings that use them.
    m_rec.cursorIndex = {span / 3, span - span / 3};
    updateBottomAxis();
    updateReadings();
    m_chart->replot();
}

bool OscilloscopeWindow::anyCurveWithPoints() const {
    // A single shown curve with at least three points is enough.
    for (int c = 0; c < scope::kChannels; ++c)
        if (m_chart->shown(c) && m_chart->pointCount(c) > 2) return true;
    return false;
}

void OscilloscopeWindow::onRaiseTop() {
    if (!m_axis.raiseTop()) return;
    m_chart->setLeftAxis(m_axis);
    m_chart->replot();
    shellWorld().settings.oscilloscope.markChanged();
}

void OscilloscopeWindow::onLowerBottom() {
    if (!m_axis.lowerBottom()) return;
    m_chart->setLeftAxis(m_axis);
    m_chart->replot();
}

void OscilloscopeWindow::onAutoScale() {
    if (!anyCurveWithPoints()) return;
    // Passing true limits the fit to visible curves. The range is then copied to m_axis, so later
    // steps of "∧" and "∨" start from it.
    m_chart->yAxis->rescale(true);
    m_axis.minimum = m_chart->yAxis->range().lower;
    m_axis.maximum = m_chart->yAxis->range().upper;
    // A range without height could not be drawn: limits of 5.0 and 5.0 become 5.0 and 6.0.
    if (m_axis.maximum <= m_axis.minimum) m_axis.maximum = m_axis.minimum + 1.0;
    m_chart->setLeftAxis(m_axis);
    m_chart->replot();
}

void OscilloscopeWindow::onZoomIn() {
    const auto r = m_rec.zoomIn();
    // A request for the present width is reported, while one refused at the zoom limits passes in
    // silence; neither redraws.
    if (r == ScopeRecording::WidthChange::Same)
        m_host->status(StatusSlot::Notice, QStringLiteral("same paramet"));
    if (r != ScopeRecording::WidthChange::Changed) return;
    showWindowAfterChange();
}

void OscilloscopeWindow::onZoomOut() {
    const auto r = m_rec.zoomOut(m_chart->pointCount(0));
    if (r == ScopeRecording::WidthChange::Same)
        m_host->status(StatusSlot::Notice, QStringLiteral("same paramet"));
    if (r != ScopeRecording::WidthChange::Changed) return;
    showWindowAfterChange();
}

void OscilloscopeWindow::afterScroll() {
    // The curves keep their length and get new values, so the cursors stay at their chart
    // positions, unlike after a zoom, and only their times and readings change.
    m_rec.redrawAll(*m_chart);
    updateBottomAxis();
    updateReadings();
    m_chart->replot();
}

void OscilloscopeWindow::onScrollBack() {
    if (m_rec.scrollBack()) afterScroll();
}

void OscilloscopeWindow::onScrollForward() {
    if (m_rec.scrollForward()) afterScroll();
}

// ---------------------------------------------------------------------------------------------
// Cursors and measurements

void OscilloscopeWindow::placeCursors() {
    // A cursor is a sample position (vertical) or a level (horizontal); its pixel is wherever
    // the axes put that today, so the line always stands where its reading was taken.
    for (size_t i = 0; i < 2; ++i) {
        // Both pairs are computed whichever kind is active: a press compares against the active
        // one, and collectLayout stores the vertical one.
        m_cursorPixel[i] = int(std::lround(m_chart->xAxis->coordToPixel(m_rec.cursorIndex[i])));
        m_cursorRow[i] = int(std::lround(m_chart->yAxis->coordToPixel(m_rec.cursorLevel[i])));
    }
    const bool vertical = m_cursorKind == ScopeChart::Cursors::Vertical;
    const auto& px = vertical ? m_cursorPixel : m_cursorRow;
    m_chart->setCursors(m_cursorKind, px[0], px[1]);
}

void OscilloscopeWindow::refreshCursors() {
    // placeCursors does not replot by itself, because it also runs from the chart's afterLayout
    // signal, in the middle of a replot. Whoever moves a cursor goes through here instead.
    placeCursors();
    m_chart->replot(QCustomPlot::rpQueuedReplot);
}

void OscilloscopeWindow::onCursorButton() {
    // Panel and cursors come and go together. A hidden panel always goes with the kind None, and
    // measureAll relies on a visible one having a real kind.
    m_panel->setVisible(!m_panel->isVisible());
    if (!m_panel->isVisible())
        m_cursorKind = ScopeChart::Cursors::None;
    else
        m_cursorKind =
            m_verticalRadio->isChecked() ? ScopeChart::Cursors::Vertical : ScopeChart::Cursors::Horizontal;
    reservePanelBand();
    refreshCursors();
}

void OscilloscopeWindow::onCursorKind() {
    m_cursorKind =
        m_verticalRadio->isChecked() ? ScopeChart::Cursors::Vertical : ScopeChart::Cursors::Horizontal;
    refreshCursors();
}

void OscilloscopeWindow::onHidePanel() {
    m_panel->hide();
    m_cursorKind = ScopeChart::Cursors::None;
    reservePanelBand();
    refreshCursors();
}

void OscilloscopeWindow::onChartPress(QMouseEvent* event) {
    const QPoint p = event->pos();
    m_selectedCursor = 0;
    if (m_cursorKind != ScopeChart::Cursors::None) {
        const bool vertical = m_cursorKind == ScopeChart::Cursors::Vertical;
        const int at = vertical ? p.x() : p.y();
        const auto& px = vertical ? m_cursorPixel : m_cursorRow;
        // The first cursor wins when both are in reach: with cursors at 100 and 110 a press at 108
        // takes the first, being 8 pixels away. m_selectedCursor is 1 or 2, and 0 means none.
        if (std::abs(at - px[0]) <= kGrabDistance)
            m_selectedCursor = 1;
        else if (std::abs(at - px[1]) <= kGrabDistance)
            m_selectedCursor = 2;
    }
    m_dragging = m_selectedCursor != 0;
    // A press on a cursor drags it; anywhere else it draws a zoom rectangle.
    m_chart->setSelectionRectMode(m_dragging ? QCP::srmNone : QCP::srmZoom);
}

void OscilloscopeWindow::onChartMove(QMouseEvent* event) {
    if (!m_dragging) {
        showHoverReadout(event);
        return;
    }
    // Outside the plot the movement is ignored, so the cursor waits at its last place inside until
    // the pointer returns or the button is released.
    if (!m_chart->plotRect().contains(event->pos())) return;
    if (m_cursorKind == ScopeChart::Cursors::Vertical)
        moveVerticalCursor(event->pos().x());
    else if (m_cursorKind == ScopeChart::Cursors::Horizontal)
        moveHorizontalCursor(event->pos().y());
    refreshCursors();
}

void OscilloscopeWindow::onChartRelease(QMouseEvent*) {
    m_dragging = false;
}

void OscilloscopeWindow::moveVerticalCursor(int x) {
    // Valid only during a drag, when m_selectedCursor is 1 or 2; onChartMove ensures that.
    const int sel = m_selectedCursor - 1;
    const double v = m_chart->xAxis->pixelToCoord(x);
    if (v <= -1.0) return;
    // The cursor snaps to the nearest sample: 41.6 becomes 42. The status line adds the window's
    // first sample, so with 1000 in front it shows 1042.
    m_rec.cursorIndex[size_t(sel)] = int(std::lround(v));
    updateReadings();
    m_host->status(StatusSlot::Notice,
                   QString::number(m_rec.firstVisibleSample() + m_rec.cursorIndex[size_t(sel)]));
}

void OscilloscopeWindow::moveHorizontalCursor(int y) {
    const int sel = m_selectedCursor - 1;
    const double v = m_chart->yAxis->pixelToCoord(y);
    if (v <= -1.0) return;
    // A level is kept as it is, without rounding, and must be set before measureAll, which
    // measures against it.
    m_rec.cursorLevel[size_t(sel)] = v;
    m_host->status(StatusSlot::Notice, QString::asprintf("Y =%.3f", v));
    measureAll();
}

void OscilloscopeWindow::showHoverReadout(QMouseEvent* event) {
    // Under the pointer: the time and each shown channel's value in its own unit, as the
    // measurement grid gives them; the axis alone shows scaled curve values.
    if (!m_chart->plotRect().contains(event->pos())) return;
    const int pos = int(std::lround(m_chart->xAxis->pixelToCoord(event->pos().x())));
    QStringList lines;
    for (int c = 0; c < scope::kChannels; ++c) {
        const ChannelRecord* r = channelAt(m_channels, m_recordIndex[size_t(c)]);
        // The position is checked against each curve's own length, because it indexes the values
        // below and the curves need not reach across the whole chart.
        if (!r || !m_chart->shown(c) || pos < 0 || pos >= m_chart->pointCount(c)) continue;
        lines << r->name1 + QStringLiteral(": ") +
                     measure::valueWithUnit(m_chart->curveValues(c)[size_t(pos)], *r);
    }
    if (lines.isEmpty()) return;
    lines.prepend(QString::asprintf("t=%.3fs", m_rec.timeAtMs(pos) / 1000.0));
    const QString text = lines.join(u'\n');
    // Set as the chart's tool tip besides being shown at once, so that Qt's own delayed tip
    // carries the same text.
    m_chart->setToolTip(text);
    QToolTip::showText(event->globalPosition().toPoint(), text, m_chart);
}

void OscilloscopeWindow::measureAll() {
    if (!m_panel->isVisible()) return;
    // The other case is taken as horizontal, since the kind is None only while the panel is hidden
    // and the method has then returned.
    const bool vertical = m_cursorKind == ScopeChart::Cursors::Vertical;
    for (int c = 0; c < scope::kChannels; ++c) {
        const ChannelRecord* r = channelAt(m_channels, m_recordIndex[size_t(c)]);
        if (!r || !m_chart->shown(c)) continue;
        const std::vector<double> ys = m_chart->curveValues(c);
        measure::Row row;
        bool changed = false;
        if (vertical) {
            // Channels whose record index is at or above this limit get no vertical measurement;
            // their cells keep their text.
            if (m_recordIndex[size_t(c)] >= measure::kVerticalRecordLimit) continue;
            changed = measure::vertical(ys, *r, m_rec.cursorIndex[0], m_rec.cursorIndex[1], &row);
        } else {
            changed = measure::horizontal(ys, *r, m_rec.cursorLevel[0], m_rec.cursorLevel[1], &row);
        }
        if (changed) writeRow(c, row);
    }
}

void OscilloscopeWindow::writeRow(int channel, const measure::Row& row) {
    // An entry without a value leaves its cell as it was. gridColumn turns the place in the row
    // into a grid column, since the columns do not start at 0 with readings.
    for (int i = 0; i < measure::kColumns; ++i)
        if (row[size_t(i)]) m_grid->item(channel, measure::gridColumn(i))->setText(*row[size_t(i)]);
}

bool OscilloscopeWindow::eventFilter(QObject* watched, QEvent* event) {
    // The measurement panel is dragged by its background and its two labels.
    if (event->type() == QEvent::MouseButtonPress) {
        // Keeps the difference between the pointer's screen position and the panel's place in the
        // chart. With the pointer at 800 and the panel at 50 it is 750; moving the pointer to 830
        // puts the panel at 80.
        m_panelGrab = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_panel->pos();
        return true;
    }
    if (event->type() == QEvent::MouseMove && m_panelGrab.x() >= 0) {
        m_panel->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_panelGrab);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_panelGrab.x() >= 0) {
        // An x of -1 means that no drag is under way. The panel may leave the chart during the
        // drag; it is brought back here, and only then is the band computed.
        m_panelGrab = {-1, -1};
        keepPanelInside();
        reservePanelBand();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

void OscilloscopeWindow::collectLayout() {
    auto& stored = shellWorld().settings.oscilloscope;
    // Before the first show the grid has no items and the stored values were never applied, so
    // storing now would overwrite them with the window's initial state.
    if (!m_firstShow) {
        // Marked changed by the user's changes as they happened.
        WindowGeometry(this, m_grid, kDesignedWidths, kGridColumns)
            .remember(stored, WindowGeometry::SizeChange::Kept);
        stored.remember([this](OscilloscopeSettings& o) {
            for (int c = 0; c < scope::kChannels; ++c) {
                o.channelsShown[size_t(c)] = m_grid->item(c, 0)->text().startsWith(u'√');
                o.channelRecords[size_t(c)] = std::clamp(m_recordIndex[size_t(c)], 0, 255);
            }
            o.panelLeft = m_panel->x();
            o.panelTop = m_panel->y();
            o.drawIntervalMs = m_drawTimer.interval();
            o.cursor1X = m_cursorPixel[0];
            o.cursor2X = m_cursorPixel[1];
            // The maximum goes first here, the other way round from LeftAxis::set.
            o.setAxis(m_axis.maximum, m_axis.minimum);
            o.recordWidth = m_rec.width();
        });
    }
    // The channel list is written only when the settings dialog, or another user of this flag,
    // reported a change. m_unread goes along so that records that could not be read are not lost
    // from the file.
    if (shellWorld().channelsChanged)
        channelfile::save(shellWorld().lstPath(QStringLiteral("OscillRec.dll")), m_channels, m_unread);
}
