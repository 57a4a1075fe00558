/*
 * Shows one drive's parameters in a grid that mirrors m_rows; edits, marks and exports work on
 * m_rows, and the cells are repainted from it. openFor fills the rows when needed, takes the reply
 * events and starts the timer. From then on a tick queues at most one register read, and onReply
 * merges the answer into the rows and repaints those that changed. The caption on the export
 * button doubles as the chosen export kind and is stored with the settings. closeEvent stops the
 * timer and gives the events back, while the rows stay for the next openFor.
 */
#include "ReadoutWindow.h"

#include "AppWindows.h"
#include "Bus.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "FileGrid.h"
#include "Frames.h"
#include "ModalWindow.h"
#include "ParamDb.h"
#include "ParamTextFile.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "WindowGeometry.h"
#include "WindowHost.h"
#include "WorkbookIo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// A tick queues one request at most, so this interval also caps background reading at about five
// requests per second.
constexpr int kReadTickMs = 200;
using filesui::english;
// Default widths in column order. The same list builds the grid and is handed to WindowGeometry
// for both restoring and remembering, so a new column needs an entry here.
const QList<int> kReadoutGridWidths = {40, 60, 210, 80, 80, 50, 70, 70, 80, 130, 60, 1, 1};

} // namespace

// Builds the widgets without captions and leaves the timer stopped. Texts, stored settings and
// reading wait for openFor, so constructing the window causes no traffic on the bus.
ReadoutWindow::ReadoutWindow(WindowHost* host, QWidget* parent, std::unique_ptr<WorkbookIo> workbookIo)
    : QWidget(parent, Qt::Window), m_host(host),
      m_workbook(workbookIo ? std::move(workbookIo) : makeDefaultWorkbookIo()) {
    setObjectName(QStringLiteral("SerialF"));
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(kReadTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ReadoutWindow::onReadTick);
    buildLayout();
}

ReadoutWindow::~ReadoutWindow() = default;

void ReadoutWindow::buildLayout() {
    m_totalLabel = new QLabel(this);
    m_totalLabel->setObjectName(QStringLiteral("Lab_SUM"));
    m_readLabel = new QLabel(this);
    m_readLabel->setObjectName(QStringLiteral("Lab_Read"));
    // Both labels start empty. Reserving room for a five-digit total keeps the buttons to their
    // right from shifting as the numbers appear and grow.
    for (QLabel* label : {m_totalLabel, m_readLabel})
        label->setMinimumWidth(
            label->fontMetrics().horizontalAdvance(QStringLiteral("Parameter total: 00000")));
    m_exportButton = new QPushButton(this);
    m_exportButton->setObjectName(QStringLiteral("Btn_out"));
    m_arrowButton = new QToolButton(this);
    m_arrowButton->setObjectName(QStringLiteral("BitBtn1"));
    m_arrowButton->setText(QStringLiteral("▼"));
    QFont small = m_arrowButton->font();
    small.setPointSize(8);
    m_arrowButton->setFont(small);
    m_onlyModifiedBox = new QCheckBox(this);
    m_onlyModifiedBox->setObjectName(QStringLiteral("CkB_NotAll"));
    m_studyBox = new QCheckBox(this);
    m_studyBox->setObjectName(QStringLiteral("CkB_Study"));
    m_factoryBox = new QCheckBox(this);
    m_factoryBox->setObjectName(QStringLiteral("CkB_factory"));
    m_modelBox = new QCheckBox(this);
    m_modelBox->setObjectName(QStringLiteral("CkB_power"));
    for (QCheckBox* box : {m_onlyModifiedBox, m_studyBox, m_factoryBox, m_modelBox}) {
        box->setChecked(true);
        // The clicked signal comes from the user alone, not from setChecked. Restoring the boxes
        // in applyStoredLayout therefore neither recomputes marks nor writes the settings back.
        connect(box, &QCheckBox::clicked, this, &ReadoutWindow::onBoxClicked);
    }

    m_grid = makeFileGrid(this, QStringLiteral("Grid"), kReadoutGridWidths);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopM"));
    // The actions are created without text because applyLanguage supplies it later; the order of
    // these calls is the order in the menu.
    m_workbookAction = m_popup->addAction(QString());
    m_workbookAction->setObjectName(QStringLiteral("N2"));
    m_textAction = m_popup->addAction(QString());
    m_textAction->setObjectName(QStringLiteral("N1"));
    m_refreshAction = m_popup->addAction(QString());
    m_refreshAction->setObjectName(QStringLiteral("N3"));
    m_deleteAction = m_popup->addAction(QString());
    m_deleteAction->setObjectName(QStringLiteral("N4"));
    m_clearAction = m_popup->addAction(QString());
    m_clearAction->setObjectName(QStringLiteral("N5"));
    m_editAction = m_popup->addAction(QString());
    m_editAction->setObjectName(QStringLiteral("N6"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_totalLabel);
    top->addSpacing(12);
    top->addWidget(m_readLabel);
    top->addSpacing(12);
    top->addWidget(m_exportButton);
    top->addWidget(m_arrowButton);
    top->addSpacing(12);
    top->addWidget(m_onlyModifiedBox);
    top->addWidget(m_studyBox);
    top->addWidget(m_factoryBox);
    top->addWidget(m_modelBox);
    top->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);

    connect(m_exportButton, &QPushButton::clicked, this, &ReadoutWindow::onExport);
    // Reacts to pressed rather than clicked, so the menu opens as the mouse button goes down.
    connect(m_arrowButton, &QToolButton::pressed, this, &ReadoutWindow::popupBelowExportButton);
    connect(m_workbookAction, &QAction::triggered, this, &ReadoutWindow::onExportWorkbook);
    connect(m_textAction, &QAction::triggered, this, &ReadoutWindow::onExportText);
    connect(m_refreshAction, &QAction::triggered, this, &ReadoutWindow::fillGrid);
    connect(m_deleteAction, &QAction::triggered, this, &ReadoutWindow::onDeleteRow);
    connect(m_clearAction, &QAction::triggered, this, &ReadoutWindow::onClearGrid);
    connect(m_editAction, &QAction::triggered, this, &ReadoutWindow::onEditRecord);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &ReadoutWindow::onCellDoubleClicked);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // Qt reports row -1 when no cell is current, for instance after the current row is
        // removed; the notice counts rows from 1.
        if (m_host && row >= 0) m_host->status(StatusSlot::Notice, QStringLiteral("Row %1").arg(row + 1));
    });
    connect(m_grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int row = m_grid->rowAt(pos.y());
        // Blank rows, such as the placeholder of an empty grid or rows wiped by onClearGrid, have
        // no Rec text and get no menu.
        if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)][rcol::Rec].isEmpty()) return;
        // The delete and edit actions work on the current row, so the row under the mouse has to
        // be selected before the menu opens.
        m_grid->selectRow(row);
        m_popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        // Restoring the stored widths and hiding columns resize sections too. While m_firstShow is
        // still true those changes are the program's own and must not count as the user's.
        if (!m_firstShow) shellWorld().settings.readout.markChanged();
    });
}

QString ReadoutWindow::textCaption() const {
    return tr("Output Txt");
}

// The result is both a menu text and a key: applyStoredLayout compares the stored caption with it
// to decide which export the button offers.
QString ReadoutWindow::workbookCaption() const {
    if (shellWorld().settings.readout->workbookFlavour == 0) return tr("Output bin format");
    return tr("Output excel");
}

QString ReadoutWindow::workbookExtension() const {
    // The content is OOXML: a non-zero flavour saves as ".xlsx" (which still contains ".xls").
    return shellWorld().settings.readout->workbookFlavour == 0 ? QStringLiteral(".bin")
                                                               : QStringLiteral(".xlsx");
}

// Must run before applyStoredLayout, which adds no menu or header texts itself. The captions of
// the study, factory and model boxes are provisional: fillGrid replaces them with texts that
// include counts.
void ReadoutWindow::applyLanguage() {
    m_grid->setHorizontalHeaderLabels(readoutHeaders());
    m_workbookAction->setText(workbookCaption());
    m_textAction->setText(textCaption());
    m_refreshAction->setText(tr("Reflash"));
    m_deleteAction->setText(tr("Delete row"));
    m_clearAction->setText(tr("Clear grid"));
    m_editAction->setText(tr("Edit database"));
    // Without a record editor the menu entry is greyed out; onEditRecord repeats the test because
    // a double click on a name reaches it without the menu.
    m_editAction->setEnabled(appWindows(m_host) && appWindows(m_host)->recordEditor());
    m_onlyModifiedBox->setText(tr("Output modified parameters"));
    m_studyBox->setText(QStringLiteral("学习参数"));
    m_factoryBox->setText(QStringLiteral("出厂校正"));
    m_modelBox->setText(QStringLiteral("机型确定"));
    m_arrowButton->setToolTip(tr("export kind"));
}

void ReadoutWindow::applyStoredLayout() {
    const auto& stored = shellWorld().settings.readout;
    // The settings are reloaded before the first value is read from them, so the lines below see
    // the reloaded state.
    reloadWindowSettings(stored);
    // A stored width never cuts the column's caption (the English ones are longer).
    WindowGeometry(this, m_grid, kReadoutGridWidths, rcol::Address).restore(*stored, readoutHeaders());
    // The hidden columns still hold data: onEditRecord takes the register address from the row's
    // Address cell.
    m_grid->setColumnHidden(rcol::Address, true);
    m_grid->setColumnHidden(rcol::Code, true);
    m_onlyModifiedBox->setChecked(stored->onlyModified);
    m_modelBox->setChecked(stored->modelParameters);
    m_factoryBox->setChecked(stored->factoryCalibration);
    m_studyBox->setChecked(stored->learnedParameters);
    const QString caption = stored->exportCaption;
    // A stored caption counts only if it equals the present workbook caption. For example, if
    // "Output excel" was stored but workbookFlavour is now 0, the workbook caption is "Output bin
    // format", the two differ, and the button falls back to the text export.
    m_exportButton->setText(caption == workbookCaption() ? caption : textCaption());
}

// Reopening for the same drive with two or more rows keeps them as they are, including deleted
// rows, marks set by hand and values typed in. A null device still shows the window, but nothing
// is filled or started.
void ReadoutWindow::openFor(Device* dev) {
    if (m_firstShow) {
        applyLanguage();
        applyStoredLayout();
        // Cleared only after the layout is restored, because the header and resize handlers use
        // this flag to ignore changes made during the restore.
        m_firstShow = false;
    }
    m_dev = dev;
    if (m_dev) {
        setWindowTitle(deviceTypeName(*m_dev) + tr(" When Read numbuer is less than the total, please wait"));
        // The handler is handed to the scheduler's side, so it holds a guarded pointer and does
        // nothing once the window has been destroyed.
        QPointer<ReadoutWindow> self(this);
        m_events.take(m_host ? m_host->scheduler() : nullptr, [self](const ReplyEvent& e) {
            if (self) self->onReply(e);
        });
        m_timer.start();
        // Rows of another drive are never shown (nor exported) as this one's.
        if (m_rows.size() < 2 || m_filledFor != m_dev) {
            // fillGrid adds to the counter instead of setting it, so a different drive has to
            // start from zero here.
            if (m_filledFor != m_dev) m_readCounter = 0;
            fillGrid();
        }
    }
    showModalWithoutLoop(this);
}

// The values are matched to the members of MarkBoxes by position alone. Swapping two of them would
// still compile and silently apply one box's state to another's filter.
MarkBoxes ReadoutWindow::boxes() const {
    return {m_onlyModifiedBox->isChecked(), m_studyBox->isChecked(), m_factoryBox->isChecked(),
            m_modelBox->isChecked()};
}

// Replaces the rows with a new set built from the device's present data. Marks toggled by hand,
// typed values and deleted rows are lost, which is also what the refresh action does.
void ReadoutWindow::fillGrid() {
    if (!m_dev) return;
    ReadoutFill fill = readoutRows(*m_dev, boxes());
    // Recorded even when the device yields no rows, so that openFor can tell whose data the grid
    // stands for.
    m_filledFor = m_dev;
    if (fill.rows.empty()) {
        m_rows.clear();
        showRows();
        return;
    }
    m_rows = std::move(fill.rows);
    m_readCounter += fill.read;
    showRows();
    m_grid->setCurrentCell(0, rcol::FunctionNumber);
    const int total = int(m_rows.size());
    m_totalLabel->setText(tr("Parameter total: %1").arg(total));
    m_studyBox->setText(tr("study param: %1").arg(fill.study));
    m_modelBox->setText(tr("model dependent: %1").arg(fill.model));
    m_factoryBox->setText(tr("factory corrected: %1").arg(fill.factory));
    showReadCounter();
}

void ReadoutWindow::showReadCounter() {
    m_readLabel->setText(tr("Read number: %1").arg(m_readCounter));
}

// Repaints the whole grid from m_rows. It is needed whenever the number of rows changes; for
// changes within a row showRow is enough.
void ReadoutWindow::showRows() {
    // Painting is held back until the rows are complete, so a long list is drawn once and not cell
    // by cell.
    m_grid->setUpdatesEnabled(false);
    // An empty grid keeps one empty row.
    const int n = std::max<int>(1, int(m_rows.size()));
    m_grid->setRowCount(n);
    for (int r = 0; r < n; ++r)
        showRow(r);
    m_grid->setUpdatesEnabled(true);
}

void ReadoutWindow::showRow(int row) {
    const ReadoutRow empty;
    // The placeholder row of an empty grid has no entry in m_rows, so it is drawn from a blank row
    // instead of reading past the end.
    const ReadoutRow& cells = size_t(row) < m_rows.size() ? m_rows[size_t(row)] : empty;
    // A value that differs from its default stands out in red.
    const bool red = shownModified(cells);
    for (int c = 0; c < rcol::Count; ++c) {
        QTableWidgetItem* item = m_grid->item(row, c);
        // Items are created on first use and reused afterwards, which keeps the frequent repaints
        // after replies cheap.
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(row, c, item);
        }
        item->setText(cells[size_t(c)]);
        // Both colours are set in either case, because a reused item would otherwise stay red
        // after its value returned to the default.
        item->setForeground(red ? QBrush(Qt::red) : m_grid->palette().text());
        item->setBackground(red ? palette().window() : m_grid->palette().base());
    }
}

void ReadoutWindow::onReadTick() {
    // m_dev is a guarded pointer, so ticks fall silent if the device is destroyed while the window
    // is open. By default they also pause while another window is active.
    if (!m_dev || (m_readOnlyWhenActive && !isActiveWindow())) return;
    // The choice depends on the age of the values, measured with the bus's seconds counter, and on
    // the configured limit of registers per read. An empty result means nothing is due on this
    // tick.
    const auto request = readoutRequest(*m_dev, shellWorld().settings.layout->maxRegistersPerRead,
                                        m_host->bus().counters.secondsTick);
    if (!request) return;
    // A refused read is chosen again on a later tick: its values keep their age.
    m_host->bus().queueRequest(m_dev->station(), kReadHoldingRegisters, request->address,
                               uint16_t(request->count), 0);
}

// Replies for other devices and frames too short to index are dropped. A Modbus exception reply
// has the top bit of its function code set, so it fails the comparison with kReadHoldingRegisters
// as well.
void ReadoutWindow::onReply(const ReplyEvent& event) {
    if (!m_dev || event.device != m_dev || event.request.size() < 6 || event.reply.size() < 2 ||
        event.reply[1] != kReadHoldingRegisters)
        return;
    // In a Modbus read request bytes 4 and 5 hold the register count, high byte first. The low
    // byte is enough because the protocol allows no more than 125 registers in one read.
    const int count = event.request[5];
    const std::vector<int> changed = applyReadoutReply(*m_dev, m_rows, event.address, count, boxes());
    // The counter advances only when the first register of the reply has a row in this grid.
    if (findReadoutRow(m_rows, event.address) < 0) return;
    for (const int r : changed)
        showRow(r);
    m_readCounter = readCounterAfter(m_readCounter, count, int(m_rows.size()) + 1);
    showReadCounter();
}

// Recomputes the marks from the four boxes and stores the box states. Marks toggled by double
// click are overwritten for each row visited.
void ReadoutWindow::onBoxClicked() {
    const MarkBoxes b = boxes();
    for (size_t r = 0; r < m_rows.size(); ++r) {
        // Rows without a value yet have nothing to judge and keep their mark; blank rows stay
        // blank.
        if (m_rows[r][rcol::Value] == kNotRead || m_rows[r][rcol::Rec].isEmpty()) continue;
        m_rows[r][rcol::Mark] = markFor(m_rows[r], b);
        if (QTableWidgetItem* item = m_grid->item(int(r), rcol::Mark)) item->setText(m_rows[r][rcol::Mark]);
    }
    shellWorld().settings.readout.update([&b](ReadoutSettings& r) {
        r.onlyModified = b.onlyModified;
        r.learnedParameters = b.study;
        r.factoryCalibration = b.factory;
        r.modelParameters = b.model;
    });
}

// Looks at the first row only, which is enough to catch both an empty list and a grid wiped by
// onClearGrid, where the rows remain but have no texts. It tells the user itself, so callers just
// return.
bool ReadoutWindow::gridEmpty() {
    if (!m_rows.empty() && !m_rows.front()[rcol::FunctionNumber].isEmpty()) return false;
    if (m_host) m_host->dialogs().inform(this, tr("NULL can not save！"));
    return true;
}

void ReadoutWindow::onExport() {
    // The button text is the only record of the chosen kind. Any text other than the text-export
    // caption leads to the workbook.
    if (m_exportButton->text() != textCaption())
        onExportWorkbook();
    else
        onExportText();
}

void ReadoutWindow::onExportText() {
    m_exportButton->setText(textCaption());
    // The kind is remembered before anything can fail, so choosing it from the menu switches the
    // button even if no file gets written. It is marked as the user's change only after a
    // successful save.
    storeExportCaption(false);
    if (gridEmpty() || !m_host) return;
    // Zero means that every name is acceptable; otherwise the result is the line number shown in
    // the message.
    if (const int bad = firstBadName(m_rows)) {
        m_host->dialogs().inform(this, tr("There is a space before and after the %1 line name or a carriage "
                                          "return and line feed character in the middle")
                                           .arg(bad));
        return;
    }
    // Taken once, so the proposed file name and the time passed to the file writer agree even if
    // the dialog stays open for long.
    const QDateTime now = QDateTime::currentDateTime();
    const QString chosen = m_host->dialogs().saveFileName(this, dataFolder(shellWorld().programDir),
                                                          proposedFileName(QStringLiteral("paramet"), now),
                                                          QStringLiteral("*.txt"));
    if (chosen.isEmpty()) return;
    // The extension is appended here, so the dialog's answer is treated as a name without one.
    const QString file = chosen + QStringLiteral(".txt");
    const std::vector<TextExportEntry> entries = textEntries(m_rows);
    const QString model = m_dev ? deviceTypeName(*m_dev) : QString();
    QString error;
    // The file needs a model text even when the device is gone or its type has no name; "TB20"
    // stands in then.
    if (!writeParamTextFile(file, model.isEmpty() ? QStringLiteral("TB20") : model, now, entries, &error)) {
        m_host->dialogs().warn(this, file + QLatin1Char('\n') + error);
        return;
    }
    m_host->status(StatusSlot::Activity, QStringLiteral("%1条记录存到 %2").arg(entries.size()).arg(file));
    storeExportCaption(true);
}

void ReadoutWindow::onExportWorkbook() {
    if (gridEmpty() || !m_host) return;
    m_exportButton->setText(workbookCaption());
    storeExportCaption(false);
    const QString ext = workbookExtension();
    const QString chosen = m_host->dialogs().saveFileName(
        this, dataFolder(shellWorld().programDir),
        proposedFileName(QStringLiteral("parameters"), QDateTime::currentDateTime()),
        QStringLiteral("*") + ext);
    // Marked as the user's change once the dialog has returned, even if it was cancelled; the text
    // export does this only after writing.
    storeExportCaption(true);
    if (chosen.isEmpty()) return;
    const QString file = chosen + ext;
    // One layout word decides both the first sheet row and the cells of each row. Reading it once
    // keeps the two consistent.
    const auto word = uint32_t(shellWorld().settings.readout->workbookLayout);
    const int gridRows = int(m_rows.size()) + 1;
    m_host->status(StatusSlot::Activity, QStringLiteral("请等待"));
    WindowHost* host = m_host;
    // Everything the export needs is passed in, and the progress callback captures the host and
    // the row count rather than the window.
    const QString error = m_workbook->exportRows(
        shellWorld().lstPath(QStringLiteral("parametersStyle.bin")), file, firstSheetRow(word),
        workbookCells(m_rows, word), [host, gridRows](int sheetRow) {
            const int next = sheetRow + 1;
            // Reports on every tenth row only. With 40 parameters gridRows is 41; sheetRow 19
            // gives next = 20, and 20 / 41 rounds to 49%.
            if (next % 10 != 0) return;
            const long percent = std::lround(double(next) / gridRows * 100.0);
            host->status(StatusSlot::Activity, QStringLiteral("请等待 %1%").arg(percent));
        });
    if (!error.isEmpty()) {
        // Clears the waiting message first, so it does not linger behind the warning.
        m_host->status(StatusSlot::Activity, QString());
        m_host->dialogs().warn(this, error);
        return;
    }
    m_host->status(StatusSlot::Activity, QStringLiteral("%1条记录存到 %2").arg(gridRows - 1).arg(file));
}

// Removes the row from the list and thus from later exports; nothing is sent to the drive. The
// placeholder of an empty grid has no entry in m_rows and cannot be deleted.
void ReadoutWindow::onDeleteRow() {
    const int row = m_grid->currentRow();
    if (row < 0 || size_t(row) >= m_rows.size()) return;
    m_rows.erase(m_rows.begin() + row);
    showRows();
    // The cursor stays at the same position, or moves up if the last row went. Deleting row 4 of 5
    // (counted from 0) leaves 4 rows, and min(4, 3) selects row 3.
    m_grid->setCurrentCell(std::min(row, m_grid->rowCount() - 1), rcol::FunctionNumber);
}

// Blanks the rows but keeps their number. With two or more rows openFor does not refill them for
// the same drive, so it takes the refresh action to bring the parameters back.
void ReadoutWindow::onClearGrid() {
    for (ReadoutRow& r : m_rows)
        r = ReadoutRow{};
    showRows();
    m_grid->setCurrentCell(0, rcol::FunctionNumber);
}

void ReadoutWindow::onEditRecord() {
    ParamRecordEditor* editor = appWindows(m_host) ? appWindows(m_host)->recordEditor() : nullptr;
    const int row = m_grid->currentRow();
    if (!editor || !m_dev || row < 0 || size_t(row) >= m_rows.size() ||
        m_rows[size_t(row)][rcol::Rec].isEmpty())
        return;
    const auto address = uint16_t(m_rows[size_t(row)][rcol::Address].toUInt());
    uint16_t newAddress = address;
    const auto result = editor->edit(this, m_dev, address, &newAddress, nullptr);
    // The device is tested again because the guarded pointer may have become null while the editor
    // was open.
    if (!m_dev || result != ParamRecordEditor::Result::Changed) return;
    // Looked up after the edit, so the index fits the parameter table as the editor left it. If
    // the old address is no longer there, the row keeps its texts.
    const uint16_t pos = m_dev->indexOfAddress(address);
    if (pos == kNotFound) return;
    m_rows[size_t(row)][rcol::Name] = m_dev->values[pos].name;
    showRow(row);
    QString error;
    // The grid already shows the new name at this point; a failed update brings a warning and does
    // not undo it.
    if (!updateParamRow(*m_dev, address, &error)) m_host->dialogs().warn(this, error);
}

void ReadoutWindow::onCellDoubleClicked(int row, int column) {
    if (!m_dev || row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)][rcol::Rec].isEmpty()) return;
    ReadoutRow& r = m_rows[size_t(row)];
    if (column == rcol::Mark) {
        // A mark set by hand lasts until a filter box is clicked or the grid is filled again.
        r[rcol::Mark] = toggledMark(r[rcol::Mark]);
        showRow(row);
    } else if (column == rcol::Name) {
        // onEditRecord works on the current row, which the double click has already moved to this
        // one.
        onEditRecord();
    } else if (column == rcol::Value && r[rcol::Value] != kNotRead && m_host) {
        // Changes only what is exported; the next read of the parameter replaces it.
        QString answer = r[rcol::Value];
        // Cancelling and entering text that handValueAccepted refuses have the same effect: the
        // old value stays.
        if (!m_host->dialogs().prompt(this, QStringLiteral("modify parameters"),
                                      QStringLiteral("please enter a number"), &answer) ||
            !handValueAccepted(answer))
            return;
        r[rcol::Value] = answer;
        showRow(row);
    }
}

void ReadoutWindow::popupBelowExportButton() {
    m_popup->popup(m_exportButton->mapToGlobal(QPoint(0, m_exportButton->height())));
}

// Runs on each resize of the visible window and on closing, so the export caption is kept without
// counting as a change by the user.
void ReadoutWindow::rememberLayout() {
    WindowGeometry(this, m_grid, kReadoutGridWidths, rcol::Address)
        .remember(shellWorld().settings.readout, WindowGeometry::SizeChange::Marks);
    storeExportCaption(false);
}

// The export button's kind is kept at once; it counts as the user's change once an export was
// chosen.
void ReadoutWindow::storeExportCaption(bool exported) {
    const QString caption = m_exportButton->text();
    auto keep = [&caption](ReadoutSettings& r) { r.exportCaption = caption; };
    if (exported)
        shellWorld().settings.readout.update(keep);
    else
        shellWorld().settings.readout.remember(keep);
}

// Reading ends before the layout is stored, so a closed window neither queues requests nor handles
// replies. openFor takes the events and starts the timer again.
void ReadoutWindow::closeEvent(QCloseEvent* event) {
    m_timer.stop();
    m_events.giveBack();
    rememberLayout();
    QWidget::closeEvent(event);
}

void ReadoutWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizes before the first layout restore, or while hidden, do not come from the user;
    // remembering them would overwrite the stored size with a provisional one.
    if (!m_firstShow && isVisible()) rememberLayout();
}
