/*
 * Turns two chosen sources into ParamSide sets, fills the drive sides by timed register reads and
 * shows the row-by-row result. onCompare builds both sides, queues their read runs in m_runs and
 * starts the timer; onReadTick sends one run and holds it in m_waiting until onAnswered, onDropped
 * or a timeout releases it. Each outcome goes through refresh, which compares both sides again, so
 * rows fill in as replies arrive. The active timer is what counts as reading, and stopReading ends
 * a pass from whatever point it has reached. Changing a source goes through clearComparison first,
 * because pending reads and rows refer to sides by number.
 */
#include "CompareWindow.h"

#include "AppWindows.h"
#include "BatchWindow.h"
#include "Bus.h"
#include "CommandNotices.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "Device.h"
#include "DeviceList.h"
#include "Dialogs.h"
#include "FileGrid.h"
#include "Frames.h"
#include "ParamDb.h"
#include "PollScheduler.h"
#include "ReadPass.h"
#include "ShellWorld.h"
#include "WindowHost.h"
#include "ui_CompareWindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QSignalBlocker>
#include <algorithm>
#include <iterator>
#include <set>

namespace {
using filesui::english;

// One read per tick, as the readout paces its reads.
constexpr int kCompareTickMs = 200;
// A read neither answered nor given up by the link within this long (the port closed, the queues
// were cleared) counts as not answered.
constexpr int kReadGiveUpMs = 15000;
constexpr uint8_t kCompareReadRetries = 2;
// Item data of the entries that are not drives. Both values are negative, so they cannot equal a
// station number, which a pending read keeps in an unsigned byte.
constexpr int kFileSourceItem = -1;
constexpr int kDefaultsSourceItem = -2;
// In the order of Column, one width for each of its seven entries.
const QList<int> kCompareGridWidths = {80, 230, 110, 110, 60, 50, 90};
// The order must match the cells array in showRows, which fills the grid by position.
enum Column : uint8_t {
    FunctionColumn,
    NameColumn,
    LeftColumn,
    RightColumn,
    UnitColumn,
    MarkColumn,
    SideColumn
};

// Station 3 with name Pump and type code A1 gives "3: Pump (A1)". Name and type code go in by one
// arg call, so a percent sign with a digit inside the name is not taken for a placeholder.
QString driveItemText(const Device& dev) {
    return QStringLiteral("%1: %2 (%3)").arg(dev.station()).arg(dev.name, dev.typeCode);
}

// The order of the tests decides the colour: a read-only row stays plain whatever its mark, and a
// row missing on one side gets the one-sided colour before its mark is looked at.
QBrush rowBackground(const CompareRow& row, const QBrush& plain) {
    if (row.readOnly) return plain;
    if (row.presence != Presence::Both) return QColor(255, 226, 190);
    if (row.mark == CompareMark::Differs) return QColor(255, 205, 205);
    if (row.mark == CompareMark::Unknown) return QColor(255, 243, 190);
    return plain;
}

} // namespace

// Qt::Window makes this a window of its own even when it has a parent. The texts and the source
// boxes stay unset here; openFor fills them through applyLanguage.
CompareWindow::CompareWindow(WindowHost* host, QWidget* parent, std::unique_ptr<WorkbookIo> workbookIo)
    : QWidget(parent, Qt::Window), m_host(host),
      m_workbook(workbookIo ? std::move(workbookIo) : makeDefaultWorkbookIo()),
      m_ui(std::make_unique<Ui::CompareWindow>()) {
    m_ui->setupUi(this);
    m_boxes[0] = m_ui->leftSourceCombo;
    m_boxes[1] = m_ui->rightSourceCombo;
    m_fileEdits[0] = m_ui->leftFileEdit;
    m_fileEdits[1] = m_ui->rightFileEdit;
    QTableWidget* grid = m_ui->comparisonGrid;
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    for (int c = 0; c < int(kCompareGridWidths.size()); ++c)
        grid->setColumnWidth(c, kCompareGridWidths[c]);
    // Stretching replaces the fixed width just set for the name column; the other columns keep
    // theirs.
    grid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_timer.setInterval(kCompareTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CompareWindow::onReadTick);
    // activated comes from the user's choice, not from setCurrentIndex, so showSource can move the
    // boxes without choosing a source again.
    for (int side = 0; side < 2; ++side)
        connect(m_boxes[side], &QComboBox::activated, this,
                [this, side](int index) { onSourcePicked(side, index); });
    connect(m_ui->leftFileButton, &QPushButton::clicked, this, [this] { pickFile(0); });
    connect(m_ui->rightFileButton, &QPushButton::clicked, this, [this] { pickFile(1); });
    connect(m_ui->compareButton, &QPushButton::clicked, this, &CompareWindow::onCompare);
    connect(m_ui->writeButton, &QPushButton::clicked, this, &CompareWindow::onWriteSelected);
    connect(m_ui->exportButton, &QPushButton::clicked, this, &CompareWindow::onExportDifferences);
    // The index is cast straight to CompareFilter, so the order of filterTexts must follow the
    // values of that enum.
    connect(m_ui->filterCombo, &QComboBox::activated, this,
            [this](int index) { setFilter(static_cast<CompareFilter>(index)); });
}

// Ends a running pass while the members that the scheduler's handlers use still exist.
CompareWindow::~CompareWindow() {
    stopReading();
}

void CompareWindow::applyLanguage() {
    setWindowTitle(tr("Compare parameters"));
    m_ui->leftLabel->setText(tr("Left:"));
    m_ui->rightLabel->setText(tr("Right:"));
    m_ui->leftFileButton->setText(tr("Choose file…"));
    m_ui->rightFileButton->setText(tr("Choose file…"));
    m_ui->compareButton->setText(tr("Compare"));
    m_ui->filterLabel->setText(tr("Show:"));
    m_ui->writeButton->setText(tr("Write selected to the right-hand drive"));
    m_ui->writeButton->setToolTip(tr("With no row selected: every difference shown"));
    m_ui->exportButton->setText(tr("Export differences…"));
    m_ui->comparisonGrid->setHorizontalHeaderLabels(compareHeaders());
    // Clearing the box loses its current entry, so the filter in force is selected again from
    // m_filter once the translated texts are in.
    m_ui->filterCombo->clear();
    m_ui->filterCombo->addItems(filterTexts());
    m_ui->filterCombo->setCurrentIndex(int(m_filter));
    fillSourceBoxes();
}

std::vector<Device*> CompareWindow::listedDevices() const {
    DeviceList* list = m_host ? m_host->devices() : nullptr;
    return list ? list->all() : std::vector<Device*>{};
}

void CompareWindow::fillSourceBoxes() {
    std::vector<Device*> drives = listedDevices();
    // The drive the window was opened for stays selectable even when the device list does not hold
    // it; onSourcePicked has the matching fallback.
    if (m_dev && std::find(drives.begin(), drives.end(), m_dev.data()) == drives.end())
        drives.push_back(m_dev);
    for (int side = 0; side < 2; ++side) {
        QComboBox* box = m_boxes[side];
        const QSignalBlocker block(box);
        box->clear();
        for (Device* dev : drives)
            box->addItem(driveItemText(*dev), int(dev->station()));
        box->addItem(tr("Parameter file"), kFileSourceItem);
        if (side == 1) box->addItem(tr("Database defaults"), kDefaultsSourceItem);
        showSource(side);
    }
}

// Brings the box, the file field and the write button of one side in line with m_sources; it
// changes no source itself.
void CompareWindow::showSource(int side) {
    const Source& s = m_sources[side];
    const int data = s.kind == ParamSide::Kind::Drive && s.drive ? int(s.drive->station())
                     : s.kind == ParamSide::Kind::File           ? kFileSourceItem
                                                                 : kDefaultsSourceItem;
    const QSignalBlocker block(m_boxes[side]);
    // findData gives -1 for a value the box does not hold, which leaves the box with no entry
    // selected.
    m_boxes[side]->setCurrentIndex(m_boxes[side]->findData(data));
    m_fileEdits[side]->setText(s.kind == ParamSide::Kind::File ? s.path : QString());
    m_fileEdits[side]->setEnabled(s.kind == ParamSide::Kind::File);
    AppWindows* windows = appWindows(m_host);
    // Depends on the right side alone, since that is the side written to, so the result is the
    // same whichever side is being shown.
    m_ui->writeButton->setEnabled(m_sources[1].kind == ParamSide::Kind::Drive && windows &&
                                  windows->batchWindow());
}

void CompareWindow::openFor(Device* dev) {
    m_dev = dev;
    // A database that does not open is passed over here: the window is still shown, without the
    // parameter list being loaded by this call.
    if (dev && openParamDb()) loadParamList(*dev);
    m_sources[0] = Source{ParamSide::Kind::Drive, dev, {}, {}};
    // Without a drive the left side falls back to a file, as the defaults entry exists on the
    // right only.
    if (!dev) m_sources[0].kind = ParamSide::Kind::File;
    m_sources[1] = Source{};
    // Must follow the setting of both sources, because filling the boxes selects their entries
    // from m_sources.
    applyLanguage();
    clearComparison();
    show();
    raise();
    activateWindow();
}

void CompareWindow::chooseDrive(int side, Device* dev) {
    clearComparison();
    if (dev && openParamDb()) loadParamList(*dev);
    // The path of an earlier file is left in the source, so picking the file entry later uses it
    // again without a dialog.
    m_sources[side].kind = ParamSide::Kind::Drive;
    m_sources[side].drive = dev;
    showSource(side);
}

void CompareWindow::chooseFile(int side, const QString& path) {
    clearComparison();
    m_sources[side].kind = ParamSide::Kind::File;
    m_sources[side].path = path;
    showSource(side);
}

void CompareWindow::chooseDefaults() {
    clearComparison();
    m_sources[1].kind = ParamSide::Kind::Defaults;
    showSource(1);
}

// Rows of other sources are never left standing beside the sources now chosen.
void CompareWindow::clearComparison() {
    // Reading stops before the sides are emptied, so a late reply cannot put values into the new
    // ones.
    stopReading();
    // A batch write sent for the old sources must not start a comparison of the new ones when it
    // finishes.
    m_writeSent = false;
    m_sides[0] = m_sides[1] = ParamSide{};
    m_rows.clear();
    m_note.clear();
    showRows();
    showState();
}

void CompareWindow::onSourcePicked(int side, int index) {
    const int data = m_boxes[side]->itemData(index).toInt();
    if (data == kDefaultsSourceItem) {
        chooseDefaults();
    } else if (data == kFileSourceItem) {
        if (m_sources[side].path.isEmpty()) pickFile(side);
        if (!m_sources[side].path.isEmpty()) chooseFile(side, m_sources[side].path);
        // If the dialog was cancelled no source changed, while the box already stands on the file
        // entry; this puts it back to the source in force.
        showSource(side);
    } else {
        Device* found = nullptr;
        for (Device* dev : listedDevices())
            if (dev->station() == data) found = dev;
        // Covers the drive that fillSourceBoxes added beside the list. If the station is found
        // nowhere, the side gets a null drive and buildSide later asks for one.
        if (!found && m_dev && m_dev->station() == data) found = m_dev;
        chooseDrive(side, found);
    }
}

void CompareWindow::pickFile(int side) {
    if (!m_host) return;
    const QString path = m_host->dialogs().openFileName(
        this, dataFolder(shellWorld().programDir),
        tr("Parameter files") + QStringLiteral(" (*.txt *.bin *.xls *.xlsx);;*.*"));
    if (!path.isEmpty()) chooseFile(side, path);
}

// The drive whose model the comparison, the file loading and the defaults go by: the left drive,
// else the right one, else the one the window was opened for. Null when there is none, or when
// that drive has since been deleted.
Device* CompareWindow::model() const {
    for (const Source& s : m_sources)
        if (s.kind == ParamSide::Kind::Drive && s.drive) return s.drive;
    return m_dev;
}

QString CompareWindow::sideLabel(int side) const {
    const Source& s = m_sources[side];
    switch (s.kind) {
    case ParamSide::Kind::Drive:
        return s.drive ? driveItemText(*s.drive) : QString();
    case ParamSide::Kind::File:
        return QFileInfo(s.path).fileName();
    case ParamSide::Kind::Defaults:
        break;
    }
    return tr("Database defaults");
}

// Fills m_sides[side] from its source, or tells the user what is missing and returns false. It
// needs a host, which onCompare has checked.
bool CompareWindow::buildSide(int side) {
    Source& s = m_sources[side];
    Device* dev = model();
    switch (s.kind) {
    case ParamSide::Kind::Drive:
        if (!s.drive) {
            m_host->dialogs().inform(this, tr("Choose a drive"));
            return false;
        }
        m_sides[side] = driveSide(*s.drive, sideLabel(side));
        return true;
    case ParamSide::Kind::File: {
        if (s.path.isEmpty()) {
            m_host->dialogs().inform(this, tr("Choose a parameter file"));
            return false;
        }
        QString error;
        // Loaded anew for each comparison, so changes made to the file on disk since the last one
        // are taken in.
        std::optional<ParamFileLoad> load = loadParamFile(*m_workbook, s.path, dev, &error);
        if (!load) {
            m_host->dialogs().warn(this, error);
            return false;
        }
        // Entries that could not be loaded are reported, but the comparison goes on with the rest.
        if (!load->problems.isEmpty()) m_host->dialogs().warn(this, summarisedProblems(load->problems));
        // Kept in the source because onWriteSelected later needs the file's model and whether it
        // was a workbook.
        s.file = std::move(*load);
        m_sides[side] = fileSide(s.file.rows, sideLabel(side));
        return true;
    }
    case ParamSide::Kind::Defaults:
        break;
    }
    if (!dev) {
        m_host->dialogs().inform(this, tr("The defaults need a drive's model"));
        return false;
    }
    m_sides[side] = defaultsSide(*dev, sideLabel(side));
    return true;
}

void CompareWindow::onCompare() {
    if (!m_host) return;
    stopReading();
    m_note.clear();
    if (!model()) {
        m_host->dialogs().inform(this, tr("Choose a drive"));
        return;
    }
    if (!buildSide(0) || !buildSide(1)) return;
    // Counted per side, as failRead uses a zero here to decide that a drive is not there.
    m_answered[0] = m_answered[1] = 0;
    // Values are only ever taken from the reads of this comparison: a drive's side starts unknown.
    for (int side = 0; side < 2; ++side) {
        Device* drive =
            m_sources[side].kind == ParamSide::Kind::Drive ? m_sources[side].drive.data() : nullptr;
        if (!drive) continue;
        // Both sides must be built by now, since the registers asked of one drive depend on the
        // other side too. The left runs are queued first, so the left drive is read before the
        // right one.
        for (const ReadRun& run : readPlan(*drive, registersToRead(m_sides[side], m_sides[1 - side]),
                                           shellWorld().settings.layout->maxRegistersPerRead))
            m_runs.push_back({side, drive->station(), run});
    }
    m_runsTotal = int(m_runs.size());
    PollScheduler* scheduler = m_host->scheduler();
    if (!m_runs.empty() && scheduler) {
        // Both connections last for one pass; the handles are kept so that stopReading can end
        // them.
        m_answeredConnection = connect(scheduler, &PollScheduler::answered, this, &CompareWindow::onAnswered);
        m_droppedConnection =
            connect(scheduler, &PollScheduler::oneShotDropped, this, &CompareWindow::onDropped);
        m_timer.start();
    } else {
        for (const PendingRead& r : m_runs)
            m_sides[r.side].problem = tr("Station %1 cannot be read: no port is open").arg(r.station);
        m_runs.clear();
    }
    // Shows the rows at once, before the first reply; files and defaults already have their values
    // then.
    refresh();
}

void CompareWindow::onReadTick() {
    if (m_waiting) {
        // Time is counted in ticks: at 200 ms a tick, the 15000 ms limit is reached on the 75th
        // tick after the one that sent the read.
        m_waitedMs += m_timer.interval();
        if (m_waitedMs >= kReadGiveUpMs) failRead(QString(), false);
        return;
    }
    // The last reply does not end the pass itself; the tick after it finds nothing waiting and
    // nothing queued, and stops here.
    if (m_runs.empty()) {
        stopReading();
        showState();
        return;
    }
    const PendingRead next = m_runs.front();
    m_runs.pop_front();
    // Set before the request is queued, so that a refusal lets failRead know which read it
    // concerns.
    m_waiting = next;
    m_waitedMs = 0;
    if (!m_host->bus().queueRequest(next.station, kReadHoldingRegisters, next.run.address,
                                    uint16_t(next.run.count), kCompareReadRetries))
        failRead(commandNotSentText(m_host->bus().lastRefusal()), true);
    // The run just taken counts as progress: with 10 runs and 7 still queued the line says 3 of
    // 10.
    showState();
}

// The scheduler reports answers to other requests as well, so station, function code and start
// address must match the waiting read. The size test guards the bytes looked at; a read request
// has six before any checksum.
void CompareWindow::onAnswered(const ReplyEvent& event, bool exception) {
    if (!m_waiting || event.request.size() < 6 || event.request[0] != m_waiting->station ||
        event.request[1] != kReadHoldingRegisters || event.address != m_waiting->run.address)
        return;
    if (exception) {
        ++m_answered[m_waiting->side]; // the drive is there; its other reads are still asked
        // In a Modbus exception reply the code is the third byte, after station and function. A
        // shorter reply gives 0; code 2 is shown as 02.
        const auto code = uint8_t(event.reply.size() > 2 ? event.reply[2] : 0);
        failRead(tr("refused the read (exception %1: %2)")
                     .arg(code, 2, 16, QLatin1Char('0'))
                     .arg(exceptionMeaning(code)),
                 false);
        return;
    }
    const int side = m_waiting->side;
    // An incomplete reply is not counted as answered, so if it is the first one from this side,
    // failRead drops the side's other reads too.
    if (!takeReadReply(m_sides[side], m_waiting->run.address, m_waiting->run.count, event.reply)) {
        failRead(tr("gave an incomplete reply"), false);
        return;
    }
    ++m_answered[side];
    m_waiting.reset();
    refresh();
}

// Here only the raw request is at hand, so the address is put together from bytes 2 and 3, high
// byte first: 0x12 and 0x34 give 0x1234. The empty reason makes failRead say that the station does
// not answer.
void CompareWindow::onDropped(std::span<const uint8_t> request) {
    if (!m_waiting || request.size() < 4 || request[0] != m_waiting->station ||
        request[1] != kReadHoldingRegisters ||
        uint16_t((request[2] << 8) | request[3]) != m_waiting->run.address)
        return;
    failRead(QString(), false);
}

// A read that failed: its values stay unknown and the state line says why. A drive that has not
// answered a single read is not there: the rest of its reads are not sent (dropRest forces that).
void CompareWindow::failRead(const QString& why, bool dropRest) {
    // Copied before the reset, because the side and station are still needed below.
    const PendingRead failed = m_waiting ? *m_waiting : (m_runs.empty() ? PendingRead{} : m_runs.front());
    m_waiting.reset();
    ParamSide& side = m_sides[failed.side];
    side.problem = tr("Station %1 %2: its values are unknown (?)")
                       .arg(failed.station)
                       .arg(why.isEmpty() ? tr("does not answer") : why);
    // Only this side's runs go. If the left drive misses its first read, its remaining runs are
    // removed and the right drive's are still sent.
    if (dropRest || m_answered[failed.side] == 0)
        m_runs.erase(std::remove_if(m_runs.begin(), m_runs.end(),
                                    [&](const PendingRead& r) { return r.side == failed.side; }),
                     m_runs.end());
    // Stopped before refresh, so that the state line no longer says reading.
    if (m_runs.empty() && !m_waiting) stopReading();
    refresh();
}

// May also be called when nothing is running. Sides and rows are left alone, so values already
// read stay on show.
void CompareWindow::stopReading() {
    m_timer.stop();
    m_runs.clear();
    m_waiting.reset();
    disconnect(m_answeredConnection);
    disconnect(m_droppedConnection);
}

// Without a model the rows already shown are left as they are.
void CompareWindow::refresh() {
    Device* dev = model();
    if (!dev) return;
    m_rows = compareSides(m_sides[0], m_sides[1], *dev);
    showRows();
    showState();
}

// Also called from outside the box, hence the box is set to match. The rows are not compared
// again, just picked anew.
void CompareWindow::setFilter(CompareFilter filter) {
    m_filter = filter;
    const QSignalBlocker block(m_ui->filterCombo);
    m_ui->filterCombo->setCurrentIndex(int(filter));
    showRows();
}

void CompareWindow::showRows() {
    QTableWidget* grid = m_ui->comparisonGrid;
    // Maps grid rows to indices in m_rows: if only rows 1 and 4 pass the filter, m_shown is {1, 4}
    // and grid row 1 stands for row 4. onWriteSelected relies on this to find the chosen rows.
    m_shown.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (shownUnder(m_rows[i], m_filter)) m_shown.push_back(int(i));
    grid->setUpdatesEnabled(false);
    // After a refill a grid row may stand for another parameter, so a selection left over could
    // send the wrong rows to the drive.
    grid->clearSelection();
    grid->setRowCount(int(m_shown.size()));
    for (int r = 0; r < int(m_shown.size()); ++r) {
        const CompareRow& row = m_rows[size_t(m_shown[size_t(r)])];
        const QString cells[] = {
            row.functionNumber,        row.name, row.leftText, row.rightText, row.unit, markText(row),
            presenceText(row.presence)};
        const QBrush background = rowBackground(row, grid->palette().base());
        for (int c = 0; c < int(std::size(cells)); ++c) {
            // Cells from the last fill are reused, so text, colours and alignment must all be set
            // again each time.
            QTableWidgetItem* item = grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(r, c, item);
            }
            item->setText(cells[c]);
            item->setBackground(background);
            // Read-only values are the drive's state: shown, in grey, never a difference.
            item->setForeground(row.readOnly ? grid->palette().brush(QPalette::Disabled, QPalette::Text)
                                             : grid->palette().text());
            item->setTextAlignment(c == MarkColumn ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    grid->setUpdatesEnabled(true);
    // Counts all rows of the comparison, not just those the filter shows.
    const CompareSummary s = summarise(m_rows);
    m_ui->summaryLabel->setText(
        m_rows.empty() ? QString()
                       : tr("%1 compared: %2 equal, %3 different, %4 unknown, %5 on one side only")
                             .arg(s.compared)
                             .arg(s.same)
                             .arg(s.differs)
                             .arg(s.unknown)
                             .arg(s.oneSide));
}

QString CompareWindow::stateText() const {
    return m_ui->stateLabel->text();
}

void CompareWindow::showState() {
    QStringList lines;
    if (reading())
        lines << tr("Reading the drives' values: %1 of %2")
                     .arg(m_runsTotal - int(m_runs.size()))
                     .arg(m_runsTotal);
    bool problem = false;
    for (const ParamSide& side : m_sides)
        if (!side.problem.isEmpty()) {
            lines << side.problem;
            problem = true;
        }
    // The verdict waits until reading has ended and is left out when a side has a problem, because
    // values are then missing.
    if (!reading() && !m_rows.empty() && !problem)
        lines << (summarise(m_rows).equal() ? tr("The two sets are equal") : tr("The two sets differ"));
    if (!m_note.isEmpty()) lines << m_note;
    m_ui->stateLabel->setText(lines.join(QLatin1Char('\n')));
    m_ui->stateLabel->setStyleSheet(problem ? QStringLiteral("color: #c00000; font-weight: bold;")
                                            : QString());
}

void CompareWindow::onWriteSelected() {
    if (!m_host) return;
    Device* drive = m_sources[1].kind == ParamSide::Kind::Drive ? m_sources[1].drive.data() : nullptr;
    BatchWindow* batch = appWindows(m_host) ? appWindows(m_host)->batchWindow() : nullptr;
    if (!drive || !batch) {
        m_host->dialogs().inform(this, tr("The right-hand side is not a drive"));
        return;
    }
    // During a pass the left values may still be unknown and the rows change with each reply.
    if (reading()) {
        m_host->dialogs().inform(this, QStringLiteral("Please wait for operation end！"));
        return;
    }
    // The set puts the rows back into comparison order, whatever order they were selected in.
    std::set<int> picked;
    for (const QModelIndex& index : m_ui->comparisonGrid->selectionModel()->selectedRows())
        picked.insert(m_shown[size_t(index.row())]);
    // With nothing selected, the rows under the current filter are taken, not the hidden ones.
    if (picked.empty()) picked.insert(m_shown.begin(), m_shown.end());
    std::vector<CompareRow> chosen;
    chosen.reserve(picked.size());
    for (const int i : picked)
        chosen.push_back(m_rows[size_t(i)]);
    std::vector<BatchRow> rows = batchRowsFromLeft(chosen, *drive);
    if (rows.empty()) {
        m_host->dialogs().inform(this, tr("There are no differences to write"));
        return;
    }
    const Source& left = m_sources[0];
    // The model the left values belong to, handed on with the rows. For a workbook, file.model is
    // empty.
    const QString setModel =
        left.kind == ParamSide::Kind::Drive && left.drive ? deviceTypeName(*left.drive) : left.file.model;
    // Once written, the comparison is made again from fresh reads.
    connect(batch, &BatchWindow::writeFinished, this, &CompareWindow::onBatchWritten, Qt::UniqueConnection);
    // Set before the call, so the flag already stands if the batch window reports back during it.
    m_writeSent = true;
    batch->writeRows(drive, std::move(rows), setModel,
                     left.kind == ParamSide::Kind::File && left.file.workbook, m_sides[0].label);
}

void CompareWindow::onBatchWritten() {
    // The signal also arrives for writes this window did not send; the flag tells them apart.
    if (!m_writeSent || !isVisible()) return;
    m_writeSent = false;
    onCompare();
}

void CompareWindow::onExportDifferences() {
    if (!m_host) return;
    // Takes the whole comparison: neither the filter nor the selection narrows what is exported.
    const std::vector<TextExportEntry> entries = differenceEntries(m_rows);
    if (entries.empty()) {
        m_host->dialogs().inform(this, tr("There are no differences to export"));
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = m_host->dialogs().saveFileName(
        this, dataFolder(shellWorld().programDir),
        proposedFileName(QStringLiteral("compare"), now) + QStringLiteral(".txt"), QStringLiteral("*.txt"));
    if (path.isEmpty()) return;
    Device* dev = model();
    QString error;
    if (!writeParamTextFile(path, dev ? deviceTypeName(*dev) : QString(), now, entries, &error, false)) {
        m_host->dialogs().warn(this, path + QLatin1Char('\n') + error);
        return;
    }
    // Stays in the state line until the next comparison or change of source clears it.
    m_note = tr("%1 differences (the left values) saved to %2").arg(entries.size()).arg(path);
    showState();
}

void CompareWindow::closeEvent(QCloseEvent* event) {
    // A closed window sends no more reads; the rows found so far are kept.
    stopReading();
    QWidget::closeEvent(event);
}
