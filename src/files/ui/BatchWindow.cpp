/*
 * Reads a drive's present values beside a set of parameters and writes the ones that differ, one
 * step per timer tick. The rows in m_rows are the data and the grid is only a picture of them,
 * redrawn by showRows and showRow. A set arrives through loadFile or writeRows, startPass runs a
 * read pass over it, and onExecute checks, asks and backs up before it starts the write pass.
 * Ticks queue requests on the host's bus, while the answers come back separately through onReply,
 * so a finished read pass does not mean that the values are in. A device has to be bound before a
 * pass can start, and m_timer being active is what marks the window as busy.
 */
#include "BatchWindow.h"

#include "Bus.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "FileGrid.h"
#include "ModalWindow.h"
#include "ParamDb.h"
#include "ParamFileLoad.h"
#include "ParamTextFile.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "WindowGeometry.h"
#include "WindowHost.h"
#include "WorkbookIo.h"
#include "WriteJournal.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using filesui::english;
// Holds until startPass finds a usable number in the interval box.
constexpr int kFirstInterval = 1000;
// Beyond a queued request's expiry: one sent just before it may still be answered.
constexpr int64_t kBatchReadGraceMs = 1000;
// Goes to makeFileGrid and to both WindowGeometry uses, so the grid is built, restored and
// remembered with the same list.
const QList<int> kBatchGridWidths = {75, 330, 43, 70, 68, 75, 54, 142, 116, 1};

// Accepts ASCII digits only and refuses an empty text, so "400" passes while "-5", "4 0" and "" do
// not.
bool allDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

} // namespace

// A null workbookIo selects the default one. Captions and the stored layout are not set here but
// at the first bindDevice, and the timer stays idle until startPass.
BatchWindow::BatchWindow(WindowHost* host, QWidget* parent, std::unique_ptr<WorkbookIo> workbookIo)
    : QWidget(parent, Qt::Window), m_host(host),
      m_workbook(workbookIo ? std::move(workbookIo) : makeDefaultWorkbookIo()) {
    setObjectName(QStringLiteral("DebugF"));
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(kFirstInterval);
    connect(&m_timer, &QTimer::timeout, this, &BatchWindow::onTick);
    buildLayout();
}

BatchWindow::~BatchWindow() = default;

// Every widget gets this window as its parent, so Qt deletes them with it. The buttons, labels and
// menu entries whose text is translated stay blank until applyLanguage.
void BatchWindow::buildLayout() {
    m_intervalLabel = new QLabel(this);
    m_intervalLabel->setObjectName(QStringLiteral("Label1"));
    // A starting text only: applyStoredLayout replaces it with the stored interval before the
    // first show.
    m_intervalEdit = new QLineEdit(QStringLiteral("400"), this);
    m_intervalEdit->setObjectName(QStringLiteral("Ed_Interval"));
    m_intervalEdit->setMaximumWidth(
        m_intervalEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    m_executeButton = new QPushButton(this);
    m_executeButton->setObjectName(QStringLiteral("But_exe"));
    m_openButton = new QPushButton(this);
    m_openButton->setObjectName(QStringLiteral("But_open"));
    m_arrowButton = new QToolButton(this);
    m_arrowButton->setObjectName(QStringLiteral("Button2"));
    m_arrowButton->setText(QStringLiteral("▼"));
    QFont small = m_arrowButton->font();
    small.setPointSize(8);
    m_arrowButton->setFont(small);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setMinimumWidth(160);
    m_progress->hide();
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("Lab_Note"));
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_grid = makeFileGrid(this, QStringLiteral("PGrid"), kBatchGridWidths);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PMenu"));
    m_deleteAction = m_popup->addAction(QString());
    m_deleteAction->setObjectName(QStringLiteral("N1"));
    m_clearAction = m_popup->addAction(QString());
    m_clearAction->setObjectName(QStringLiteral("N2"));
    m_repeatAction = m_popup->addAction(QString());
    m_repeatAction->setObjectName(QStringLiteral("N3"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_intervalLabel);
    top->addWidget(m_intervalEdit);
    top->addSpacing(12);
    top->addWidget(m_executeButton);
    top->addWidget(m_openButton);
    top->addWidget(m_arrowButton);
    top->addSpacing(12);
    top->addWidget(m_progress);
    top->addWidget(m_note, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);

    connect(m_openButton, &QPushButton::clicked, this, &BatchWindow::onOpenFile);
    connect(m_executeButton, &QPushButton::clicked, this, &BatchWindow::onExecute);
    // Opens on the press, not on the release, with the menu's corner 138 pixels left of the button
    // and level with its lower edge.
    connect(m_arrowButton, &QToolButton::pressed, this,
            [this] { m_popup->popup(m_arrowButton->mapToGlobal(QPoint(-138, m_arrowButton->height()))); });
    connect(m_deleteAction, &QAction::triggered, this, &BatchWindow::onDeleteRow);
    connect(m_clearAction, &QAction::triggered, this, &BatchWindow::onClearGrid);
    connect(m_repeatAction, &QAction::triggered, this, &BatchWindow::onRepeatRead);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &BatchWindow::onCellDoubleClicked);
    // The row is -1 when the grid has no current cell. The notice counts from 1, so row 0 shows
    // "Row 1"; it also follows a running pass, because onTick moves the current cell.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (m_host && row >= 0) m_host->status(StatusSlot::Notice, QStringLiteral("Row %1").arg(row + 1));
    });
    // rowAt gives -1 below the last row, and the blank row that showRows keeps for an empty set
    // has no entry in m_rows, hence both range checks before the cell is read.
    connect(m_grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int row = m_grid->rowAt(pos.y());
        if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)].cells[bcol::Address].isEmpty())
            return;
        // onDeleteRow works on the grid's current row, so the clicked row must become current
        // before the menu opens.
        m_grid->selectRow(row);
        m_popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    // Restoring the stored widths resizes sections too. m_firstShow is still true then, so only
    // later changes mark the settings as changed.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!m_firstShow) shellWorld().settings.batch.markChanged();
    });
    // textEdited fires for typing but not for setText, so filling the box from the settings does
    // not write back to them.
    connect(m_intervalEdit, &QLineEdit::textEdited, this, [](const QString& text) {
        shellWorld().settings.batch.update([&text](BatchSettings& b) { b.interval = text; });
    });
}

void BatchWindow::applyLanguage() {
    m_grid->setHorizontalHeaderLabels(batchHeaders());
    m_intervalLabel->setText(tr("Interval(ms)"));
    m_executeButton->setText(tr("execute"));
    m_openButton->setText(tr("open file"));
    m_arrowButton->setToolTip(QStringLiteral("update all rows"));
    m_deleteAction->setText(tr("Delete row"));
    m_clearAction->setText(tr("Clear grid"));
    m_repeatAction->setText(tr("Repeat read"));
}

// Runs once, from the first bindDevice, after applyLanguage. The address column is hidden last, so
// whatever was restored cannot leave it on screen.
void BatchWindow::applyStoredLayout() {
    const auto& stored = shellWorld().settings.batch;
    reloadWindowSettings(stored);
    // A stored width never cuts the column's caption (the English ones are longer).
    WindowGeometry(this, m_grid, kBatchGridWidths, bcol::Address).restore(*stored, batchHeaders());
    m_intervalEdit->setText(stored->interval);
    m_grid->setColumnHidden(bcol::Address, true);
}

QString BatchWindow::description() const {
    return m_dev ? deviceCaption(*m_dev) : QString();
}

// The rows survive a close, so a reopened window shows the earlier set, perhaps for another drive.
// onRepeatRead therefore drops the old values and reads them again; without a device or rows it
// starts no pass.
void BatchWindow::open() {
    bindDevice(m_host ? m_host->selectedDevice() : nullptr);
    setWindowTitle(tr("device management：") + description());
    showRows();
    showModalWithoutLoop(this);
    onRepeatRead();
}

// The first call also sets captions and layout, and m_firstShow falls only after that, because the
// resize handlers test it. A non-null dev needs a non-null host, whose scheduler delivers the
// replies. The lease is taken at each binding since closeEvent gives it back.
void BatchWindow::bindDevice(Device* dev) {
    if (m_firstShow) {
        applyLanguage();
        applyStoredLayout();
        m_firstShow = false;
    }
    m_dev = dev;
    if (m_dev) {
        // The rows' function numbers, defaults and limits come from the full parameter list.
        if (openParamDb()) loadParamList(*m_dev);
        // The guarded pointer makes the callback do nothing if it is called after the window is
        // gone.
        QPointer<BatchWindow> self(this);
        m_events.take(m_host->scheduler(), [self](const ReplyEvent& e) {
            if (self) self->onReply(e);
        });
    }
}

void BatchWindow::writeRows(Device* dev, std::vector<BatchRow> rows, const QString& model, bool fromWorkbook,
                            const QString& source) {
    // A running pass steps through m_rows, so it has to end before the rows are replaced.
    stopPass();
    bindDevice(dev);
    setWindowTitle(tr("Batch modification parameters：") + description() + QStringLiteral("  ") + source);
    m_rows = std::move(rows);
    m_fileModel = model;
    m_fileIsWorkbook = fromWorkbook;
    m_note->clear();
    showRows();
    showModalWithoutLoop(this);
    // False when the pass could not start, for example with no rows, and then no question follows.
    // The timer fires only from the event loop, so the flag is set before the first tick can look
    // at it.
    m_executeAfterRead = startPass(BatchPass::Kind::Read);
}

// On failure the previous rows, model and workbook flag stay as they were. True means that the
// file was loaded, even if no read pass could start because there are no rows or no drive.
bool BatchWindow::loadFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    setWindowTitle(tr("Batch modification parameters：") + description() + QStringLiteral("  ") + name);
    QString error;
    std::optional<ParamFileLoad> load = loadParamFile(*m_workbook, path, m_dev, &error);
    if (!load) {
        if (m_host) {
            if (error == kIllegalFileText)
                m_host->dialogs().inform(this, error);
            else
                m_host->dialogs().warn(this, error);
        }
        return false;
    }
    // Problems do not reject the file: the rows that came with them are still taken over below.
    reportProblems(load->problems);
    m_rows = std::move(load->rows);
    if (load->workbook && m_rows.empty() && m_host)
        m_host->dialogs().warn(this, path + QLatin1Char('\n') +
                                         tr("The workbook holds no parameters from row 4 on"));
    m_fileModel = load->model;
    m_fileIsWorkbook = load->workbook;
    m_note->clear();
    showRows();
    startPass(BatchPass::Kind::Read);
    return true;
}

// The log gets the list only from 21 problems on; up to 20 go to the box alone, through
// summarisedProblems.
void BatchWindow::reportProblems(const QStringList& problems) {
    if (problems.isEmpty()) return;
    // Every problem goes to the message log; the box stays readable however many there are.
    if (problems.size() > 20)
        for (const QString& p : problems)
            logMessage(p, QStringLiteral("Batch"), 0, 20);
    if (m_host) m_host->dialogs().warn(this, summarisedProblems(problems));
}

void BatchWindow::onOpenFile() {
    if (!m_host) return;
    const QString path = m_host->dialogs().openFileName(
        this, dataFolder(shellWorld().programDir),
        tr("Parameter files") + QStringLiteral(" (*.txt *.bin *.xls *.xlsx);;*.*"));
    if (!path.isEmpty()) loadFile(path);
}

// Tests only the first row: after onClearGrid the rows still exist but are blank, and this refuses
// them. A refusal leaves the timer and any pass untouched.
bool BatchWindow::startPass(BatchPass::Kind kind) {
    if (m_rows.empty() || m_rows.front().cells[bcol::Address].isEmpty() ||
        m_rows.front().cells[bcol::Name].isEmpty() || !m_dev)
        return false;
    const QString interval = m_intervalEdit->text();
    // "250" gives 250 ms and "0" is raised to 1 ms. A text that is not all digits keeps the
    // timer's present interval, which is kFirstInterval at the start.
    if (allDigits(interval)) m_timer.setInterval(std::max(1, interval.toInt()));
    m_pass.start(kind);
    m_timer.start();
    // Only a read pass sets up the bar here; for a write pass onExecute has already set its range
    // to the number of changes.
    if (kind == BatchPass::Kind::Read) {
        // Reading a long set takes a while: the bar says how far it got.
        m_progress->setRange(0, int(m_rows.size()));
        m_progress->setValue(0);
        m_progress->setFormat(tr("reading %v of %m"));
    }
    m_progress->show();
    return true;
}

// Invalidating m_readsOutstanding matters because onTick looks at it first: left valid, it would
// send the next pass straight to executeOnceRead. m_executeAfterRead is not touched here, so
// callers that want it gone clear it themselves.
void BatchWindow::stopPass() {
    m_timer.stop();
    m_readsOutstanding.invalidate();
    m_pass.stop();
    m_progress->hide();
}

// Does one thing per tick: waits for outstanding replies, reports an idle timer, or takes a single
// step of the pass.
void BatchWindow::onTick() {
    if (m_readsOutstanding.isValid() && m_dev) {
        executeOnceRead();
        return;
    }
    if (!m_pass.running() || !m_dev) {
        if (m_host)
            m_host->status(StatusSlot::Activity, QStringLiteral("Timer ") + QTime::currentTime().toString(
                                                                                QStringLiteral("hh:mm:ss")));
        // m_dev turns null by itself when the Device object is destroyed, and the timer would
        // otherwise go on for a drive that no longer exists.
        if (!m_dev) stopPass();
        return;
    }
    // Taken before the step and the stopPass below, so the Done branch judges the pass that has
    // just ended whatever those do to m_pass.
    const BatchPass::Kind passKind = m_pass.kind();
    const PassStep step = m_pass.step(m_rows, *m_dev, shellWorld().settings.layout->maxRegistersPerRead);
    switch (step.kind) {
    case PassStep::Done:
        if (passKind == BatchPass::Kind::Read && m_executeAfterRead) {
            // Every read is asked, not yet answered: the question shows the drive's values, so it
            // waits for the replies (the pass still runs meanwhile).
            m_readsOutstanding.start();
            executeOnceRead();
            return;
        }
        // Stopped before the signal, so a slot connected to writeFinished finds passRunning()
        // false.
        stopPass();
        if (passKind == BatchPass::Kind::Write) emit writeFinished();
        return;
    case PassStep::Read:
        m_host->bus().queueRequest(m_dev->station(), 3, step.address, step.count, 0);
        break;
    case PassStep::Write:
        // A request the queue refuses leaves its row at "write"; the pass goes on.
        if (step.function == 16)
            m_host->bus().queueWrite32(m_dev->station(), step.address, step.value, 0);
        else
            m_host->bus().queueRequest(m_dev->station(), step.function, step.address, uint16_t(step.value),
                                       0);
        [[fallthrough]];
    case PassStep::Refuse:
        // Counts rows dealt with, queued or refused, not rows confirmed by the drive; the
        // confirmation shows in the state column. With 3 changes the bar goes 1, 2, 3, and the min
        // keeps it from passing its maximum.
        ++m_writeDone;
        m_progress->setValue(std::min(m_writeDone, m_progress->maximum()));
        break;
    case PassStep::Nothing:
        break;
    }
    // Rows count from 0 and the bar from 1: after row 0 of 12 it reads "reading 1 of 12".
    if (m_pass.kind() == BatchPass::Kind::Read && step.row >= 0) m_progress->setValue(step.row + 1);
    // A negative row means that the step concerned no row. Otherwise the row is redrawn with its
    // new state and made current, which scrolls it into view.
    if (step.row >= 0) {
        showRow(step.row);
        m_grid->setCurrentCell(step.row, bcol::Name);
    }
}

// Called by onTick at the end of the read pass and again on each later tick, returning at once
// while a row is still awaited and the time limit has not passed.
void BatchWindow::executeOnceRead() {
    // A row asked for ("read") keeps that mark once answered; its value shows the answer came.
    const bool awaited = std::any_of(m_rows.begin(), m_rows.end(), [](const BatchRow& r) {
        return r.cells[bcol::State] == kStateRead && r.cells[bcol::Value].isEmpty();
    });
    // A read the drive never answers is given up by the scheduler after its retries or, at the
    // latest, when it expired in the queue; its row then asks with the drive's value unknown.
    if (awaited && m_readsOutstanding.elapsed() < PollScheduler::kOneShotExpiryMs + kBatchReadGraceMs) return;
    // onExecute turns away while the timer is active, so the pass must stop first. The flag is
    // cleared so that a later read pass does not end in the question again.
    stopPass();
    m_executeAfterRead = false;
    onExecute();
}

// Replies for other devices are ignored. An address outside the set gives -1 from findBatchRow,
// and the old value then stays empty.
void BatchWindow::onReply(const ReplyEvent& event) {
    if (!m_dev || event.device != m_dev) return;
    // The value the drive held before a write, for the journal: the reply replaces it.
    const int at = findBatchRow(m_rows, event.address);
    const QString before = at >= 0 ? m_rows[size_t(at)].cells[bcol::Value] : QString();
    const std::vector<int> changed =
        applyBatchReply(m_rows, *m_dev, event.address, event.request, event.reply);
    for (const int r : changed)
        showRow(r);
    // Function 3 is the one onTick reads with, so a normal read answer adds no journal line.
    // Replies shorter than two bytes add none either, and the size test guards the index.
    if (changed.size() == 1 && event.reply.size() > 1 && event.reply[1] != 3)
        journal(m_rows[size_t(changed.front())], event, before);
}

// Must run after applyBatchReply, because the answer column is taken from the row's state. The
// function comes from the request, or is 0 when the request has fewer than two bytes.
void BatchWindow::journal(const BatchRow& row, const ReplyEvent& event, const QString& oldValue) {
    JournalLine line;
    line.when = QDateTime::currentDateTime();
    line.station = m_dev->station();
    line.deviceName = m_dev->name;
    line.deviceType = deviceTypeName(*m_dev);
    line.function = event.request.size() > 1 ? event.request[1] : 0;
    line.address = event.address;
    line.oldValue = oldValue;
    line.newValue = row.cells[bcol::WriteValue];
    line.source = QStringLiteral("batch write");
    line.answer = row.cells[bcol::State];
    appendWriteJournal(dataFolder(shellWorld().programDir), line);
}

// Passes without a question only when a text set's model equals the drive's, ignoring case. A
// workbook set is questioned each time, whatever model was handed to writeRows.
bool BatchWindow::modelAccepted() {
    const QString driveModel = m_dev ? deviceTypeName(*m_dev) : QString();
    if (!m_fileIsWorkbook && m_fileModel.compare(driveModel, Qt::CaseInsensitive) == 0) return true;
    const QString fileModel = m_fileIsWorkbook ? tr("(a workbook names no model)") : m_fileModel;
    // Both names go into a single arg call, so a "%2" inside the file's model name would not be
    // replaced in turn.
    const QString question = tr("The file is for model %1, the drive is a %2. Write the parameters anyway?")
                                 .arg(fileModel, driveModel);
    return m_host->dialogs().confirmDefaultNo(this, question);
}

// False keeps onExecute from starting the write pass. It runs before the first write because
// replies overwrite the values in m_rows that the backup is to hold. The backup is made before the
// journal is tested, so a backup file can exist even though nothing was written.
bool BatchWindow::writeBackup() {
    QString error;
    m_backupFile = writeBackupFile(dataFolder(shellWorld().programDir), m_dev->station(),
                                   deviceTypeName(*m_dev), m_rows, QDateTime::currentDateTime(), &error);
    if (!error.isEmpty()) {
        m_host->dialogs().warn(this, error);
        return false;
    }
    if (!m_backupFile.isEmpty()) m_note->setText(tr("Values before writing saved to ") + m_backupFile);
    // No write leaves that the journal could not record.
    const QString folder = dataFolder(shellWorld().programDir);
    if (!writeJournalReady(folder, &error)) {
        m_host->dialogs().warn(this,
                               tr("%1changes.csv: the write journal cannot be written (%2); nothing was "
                                  "written to the drive")
                                   .arg(folder, error));
        return false;
    }
    return true;
}

// Each check returns early, and only the last lines change the bar and start the pass, so a
// declined question leaves rows and drive as they were.
void BatchWindow::onExecute() {
    if (!m_host) return;
    // The timer also runs while executeOnceRead waits for replies, so pressing the button in that
    // time is turned away too.
    if (m_timer.isActive()) {
        QString text = QStringLiteral("Please wait for operation end！");
        if (m_pass.kind() == BatchPass::Kind::Read)
            text += QLatin1Char('\n') + tr("Reading the drive's values: %1 of %2")
                                            .arg(m_progress->value())
                                            .arg(m_progress->maximum());
        m_host->dialogs().inform(this, text);
        return;
    }
    // Below zero means that the set holds illegal data, zero that nothing differs; otherwise it is
    // the number of parameters to write.
    const int n = countChanges(m_rows);
    if (n < 0) {
        m_host->dialogs().inform(this, tr("Please check the data is illegal！"));
        return;
    }
    if (n == 0) {
        m_host->dialogs().inform(this, tr("There are no parameters to modify！"));
        return;
    }
    // A set for another model is questioned before anything else is asked.
    if (!modelAccepted()) return;
    // The number is filled in before the list is appended, so a "%1" in a parameter's text stays
    // as it is.
    const QString question = (tr("%1 parameters need to modified. you sure to change?").arg(n)) +
                             QStringLiteral("\n\n") + changeList(m_rows).join(QLatin1Char('\n'));
    if (!m_host->dialogs().confirm(this, question)) return;
    if (!writeBackup()) return;
    m_writeTotal = n;
    m_writeDone = 0;
    // Set before startPass, which leaves the bar's range alone for a write: 3 changes start at "0
    // of 3".
    m_progress->setRange(0, n);
    m_progress->setValue(0);
    m_progress->setFormat(tr("%v of %m"));
    startPass(BatchPass::Kind::Write);
}

// Clearing the state also removes "skip" marks set by a double-click. The value must be emptied
// because executeOnceRead takes an empty value on a row marked as read to mean that no answer has
// come.
void BatchWindow::onRepeatRead() {
    for (BatchRow& row : m_rows) {
        row.cells[bcol::Value].clear();
        row.cells[bcol::State].clear();
        row.driveValue.reset();
    }
    showRows();
    startPass(BatchPass::Kind::Read);
}

void BatchWindow::onDeleteRow() {
    const int row = m_grid->currentRow();
    // The blank row shown for an empty set has no entry in m_rows, so deleting it does nothing.
    if (row < 0 || size_t(row) >= m_rows.size()) return;
    m_rows.erase(m_rows.begin() + row);
    showRows();
}

// Blanks the rows but keeps their number, so the grid does not shrink. With the first address
// empty, startPass then refuses to run.
void BatchWindow::onClearGrid() {
    for (BatchRow& row : m_rows)
        row = BatchRow{};
    showRows();
    m_grid->setCurrentCell(0, bcol::Name);
}

void BatchWindow::onCellDoubleClicked(int row, int column) {
    // Blank rows take no double-click: there is no parameter to skip, read or delete.
    if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)].cells[bcol::Address].isEmpty()) return;
    if (column == bcol::State) {
        QString& state = m_rows[size_t(row)].cells[bcol::State];
        // Any state but "skip" turns into "skip", and "skip" into an empty state, so an earlier
        // "OK" is not restored by a second double-click.
        state = state == kStateSkip ? QString() : kStateSkip;
        showRow(row);
    } else if (column == bcol::Value) {
        // Reads the whole set again, not just the clicked row.
        onRepeatRead();
    } else if (column == bcol::Command) {
        onDeleteRow();
    }
}

void BatchWindow::showRows() {
    m_grid->setUpdatesEnabled(false);
    // An empty set still gets one grid row, which showRow fills with blank cells. Painting is off
    // meanwhile, so a long set is drawn once rather than cell by cell.
    const int n = std::max<int>(1, int(m_rows.size()));
    m_grid->setRowCount(n);
    for (int r = 0; r < n; ++r)
        showRow(r);
    m_grid->setUpdatesEnabled(true);
}

// Accepts a row beyond m_rows and draws it blank. Items are created once, owned by the grid from
// setItem on, and reused afterwards.
void BatchWindow::showRow(int row) {
    const BatchRow empty;
    const BatchRow& data = size_t(row) < m_rows.size() ? m_rows[size_t(row)] : empty;
    for (int c = 0; c < bcol::Count; ++c) {
        QTableWidgetItem* item = m_grid->item(row, c);
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(row, c, item);
        }
        item->setText(data.cells[size_t(c)]);
    }
    const QString& state = data.cells[bcol::State];
    QTableWidgetItem* stateItem = m_grid->item(row, bcol::State);
    // Every branch sets a colour because the item is reused: without the last one, a row that had
    // failed would stay red after its state is cleared.
    if (state == kStateFail || state == kStateOver)
        stateItem->setForeground(Qt::red);
    else if (state == kStateOk)
        stateItem->setForeground(QColor(0, 128, 0));
    else
        stateItem->setForeground(m_grid->palette().text());
}

// The interval is stored only when it differs, so closing an unchanged window does not update that
// setting.
void BatchWindow::rememberLayout() {
    auto& stored = shellWorld().settings.batch;
    const QString interval = m_intervalEdit->text();
    if (stored->interval != interval) stored.update([&interval](BatchSettings& b) { b.interval = interval; });
    WindowGeometry(this, m_grid, kBatchGridWidths, bcol::Address)
        .remember(stored, WindowGeometry::SizeChange::Marks);
}

void BatchWindow::closeEvent(QCloseEvent* event) {
    // Closing during a pass stops it; the rows keep their marks.
    stopPass();
    // stopPass leaves this flag set, and without clearing it the read pass of the next open()
    // would end in the write question.
    m_executeAfterRead = false;
    // From here on replies no longer reach this window; the next bindDevice with a device takes
    // the lease again.
    m_events.giveBack();
    rememberLayout();
    QWidget::closeEvent(event);
}

void BatchWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes set while the layout is being restored or the window is hidden are not stored, so they
    // cannot replace the remembered ones.
    if (!m_firstShow && isVisible()) rememberLayout();
}
