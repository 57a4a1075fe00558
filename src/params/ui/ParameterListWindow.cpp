/*
 * Shows one drive's parameters in a grid, keeps the values fresh by polling, and hands edits to
 * the operation panel or the record editor. Showing a group builds the rows, restarts the read
 * pass and arms the timer, while a search replaces the rows directly. A timer tick queues at most
 * one read on the bus, and the answer returns through the scheduler's window slot to update rows
 * and grid together. The row data, their addresses and the grid lines run parallel by index, so
 * they are replaced in one place. openFor must come first, because it sets the device, the
 * captions and the reply slot.
 */
#include "ParameterListWindow.h"

#include "AppWindows.h"
#include "Bus.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "Frames.h"
#include "OperationPanel.h"
#include "ParamDb.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "WindowGeometry.h"
#include "WindowHost.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace {
// In milliseconds. A tick queues at most one read, so the timer asks for no more than five reads a
// second.
constexpr int kReadTickMs = 200;
// Wide enough for the longest TB20 name and the longest kind ("factory corrected").
const QList<int> kParamGridWidths = {70, 210, 80, 50, 70, 70, 70, 70, 130, 1, 1};

// The format ends in a blank, so callers append their text directly: "09:05:07 " plus the message.
QString clockPrefix() {
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss "));
}
} // namespace

// Builds only the widgets and the stopped timer. Captions, groups and the stored layout wait for
// the first openFor, and Qt::Window keeps this a window of its own even with a parent.
ParameterListWindow::ParameterListWindow(WindowHost* host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host) {
    setObjectName(QStringLiteral("KeyboardF"));
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(kReadTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ParameterListWindow::onReadTick);
    buildLayout();
}

// Creates the widgets without texts, since applyLanguage fills in the captions, and wires the
// signals. The group selector needs two connections that share m_userSelecting, so that one pick
// does not load the same group twice.
void ParameterListWindow::buildLayout() {
    m_previousButton = new QPushButton(QStringLiteral("<<<"), this);
    m_previousButton->setObjectName(QStringLiteral("Button1"));
    m_groupBox = new QComboBox(this);
    m_groupBox->setObjectName(QStringLiteral("ComboBox1"));
    m_groupBox->setMinimumContentsLength(16);
    m_groupBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_nextButton = new QPushButton(QStringLiteral(">>>"), this);
    m_nextButton->setObjectName(QStringLiteral("Button2"));
    m_findLabel = new QLabel(this);
    m_findLabel->setObjectName(QStringLiteral("Label1"));
    m_findKind = new QComboBox(this);
    m_findKind->setObjectName(QStringLiteral("CB_find"));
    m_findText = new QLineEdit(this);
    m_findText->setObjectName(QStringLiteral("Ed_find"));
    m_findButton = new QPushButton(this);
    m_findButton->setObjectName(QStringLiteral("But_Find"));
    m_exportButton = new QPushButton(this);
    m_exportButton->setObjectName(QStringLiteral("But_Paramt"));
    m_compareButton = new QPushButton(this);
    m_compareButton->setObjectName(QStringLiteral("But_Compare"));

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("PGrid"));
    m_grid->setColumnCount(plcol::Count);
    // Cells are never edited in place; a double click leads to the operation panel or the record
    // editor instead.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Indexes the width list by column, so a new column in plcol needs a width there too.
    for (int c = 0; c < plcol::Count; ++c)
        m_grid->setColumnWidth(c, kParamGridWidths[c]);
    // Hidden, not removed: the address column still identifies the register when a value comes
    // back from the panel or a record is edited.
    m_grid->setColumnHidden(plcol::Code, true);
    m_grid->setColumnHidden(plcol::Address, true);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopM"));
    m_editAction = m_popup->addAction(QString());
    m_editAction->setObjectName(QStringLiteral("N1"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_previousButton);
    top->addWidget(m_groupBox, 1);
    top->addWidget(m_nextButton);
    top->addSpacing(12);
    top->addWidget(m_findLabel);
    top->addWidget(m_findKind);
    top->addWidget(m_findText, 1);
    top->addWidget(m_findButton);
    top->addWidget(m_exportButton);
    top->addWidget(m_compareButton);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(top);
    outer->addWidget(m_grid, 1);

    connect(m_previousButton, &QPushButton::clicked, this, &ParameterListWindow::onPreviousGroup);
    connect(m_nextButton, &QPushButton::clicked, this, &ParameterListWindow::onNextGroup);
    connect(m_groupBox, &QComboBox::activated, this, [this](int index) {
        // Qt tells the pick (activated) after the change of text: the first pick after a step
        // with <<< / >>> or a search is shown here, not lost.
        const bool shown = m_userSelecting && groupKeyOf(m_groupBox->itemText(index)) == m_shownKey;
        // From here on a change of text shows the group by itself, and the activated signal that
        // follows finds it already shown.
        m_userSelecting = true;
        if (!shown) showGroup(groupKeyOf(m_groupBox->itemText(index)));
        shellWorld().settings.parameterList.update(
            [index](ParameterListSettings& p) { p.groupIndex = std::max(0, index); });
        if (m_host) m_host->status(StatusSlot::Notice, clockPrefix() + QStringLiteral("save UpdateKey"));
    });
    // Also fires when code fills or moves the selector; the flag is off then, because loadGroups
    // and stepGroup decide themselves what to show.
    connect(m_groupBox, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_userSelecting) showGroup(groupKeyOf(text));
    });
    connect(m_findButton, &QPushButton::clicked, this, &ParameterListWindow::onFind);
    connect(m_exportButton, &QPushButton::clicked, this, [this] {
        if (AppWindows* w = appWindows(m_host); w && m_dev) w->openReadout(m_dev);
    });
    connect(m_compareButton, &QPushButton::clicked, this, [this] {
        if (AppWindows* w = appWindows(m_host); w && m_dev) w->openCompare(m_dev);
    });
    connect(m_findText, &QLineEdit::returnPressed, this, &ParameterListWindow::onFind);
    connect(m_editAction, &QAction::triggered, this, &ParameterListWindow::onEditRecord);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &ParameterListWindow::onCellDoubleClicked);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (m_host && row >= 0) m_host->status(StatusSlot::Notice, QStringLiteral("Row %1").arg(row + 1));
    });
    connect(m_grid, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int row = m_grid->rowAt(pos.y());
        if (row < 0 || size_t(row) >= m_rows.size() || m_rows[size_t(row)][plcol::FunctionNumber].isEmpty())
            return;
        m_grid->selectRow(row);
        m_popup->popup(m_grid->viewport()->mapToGlobal(pos));
    });
    // Only marks the settings as changed; the widths themselves are collected in rememberLayout.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [](int, int, int) { shellWorld().settings.parameterList.markChanged(); });
}

// Needs the host's windows to be available already, as the enabled state of the export, compare
// and edit entries is decided here and not updated later.
void ParameterListWindow::applyLanguage() {
    QStringList headers = paramListHeaders();
    m_grid->setHorizontalHeaderLabels(headers);
    m_findLabel->setText(tr("QuerySelection"));
    m_findButton->setText(tr("Find"));
    m_exportButton->setText(tr("download data"));
    m_exportButton->setEnabled(appWindows(m_host) != nullptr);
    m_compareButton->setText(tr("Compare"));
    m_compareButton->setEnabled(appWindows(m_host) != nullptr);
    m_editAction->setText(tr("edit database▼2"));
    // The record editor comes later.
    m_editAction->setEnabled(appWindows(m_host) && appWindows(m_host)->recordEditor());
    // Emptied first, so that a repeated call does not double the entries.
    m_findKind->clear();
    for (int i = 0; i < kSearchKindCount; ++i)
        m_findKind->addItem(searchKindText(static_cast<ParamSearchKind>(i)));
    // Adding the first item to an empty combo box selects it; this takes the selection back, so
    // the user has to choose a search kind.
    m_findKind->setCurrentIndex(-1);
}

void ParameterListWindow::applyStoredLayout() {
    const auto& stored = shellWorld().settings.parameterList;
    reloadWindowSettings(stored);
    WindowGeometry(this, m_grid, kParamGridWidths, plcol::Code).restore(*stored);
}

// The first call does the one-time setup while the window is still hidden. Later calls reuse the
// widgets and bind the reply slot again, because closing gave it up.
void ParameterListWindow::openFor(Device* dev) {
    if (m_firstShow) {
        m_firstShow = false;
        applyLanguage();
        m_userSelecting = false;
        // An empty type code makes loadGroups fill the selector for the first device.
        m_groupsType.clear();
        applyStoredLayout();
    }
    m_dev = dev;
    bindReplies();
    if (m_dev) {
        loadGroups();
        // A grid without named rows has nothing to show yet, so the parameter list is loaded
        // before the rows are built from it.
        if (m_rows.empty() || m_rows.front()[plcol::Name].isEmpty()) {
            loadParamList(*m_dev);
            if (!m_groupBox->currentText().isEmpty()) showGroup(groupKeyOf(m_groupBox->currentText()));
        }
        const QString caption = deviceCaption(*m_dev);
        setWindowTitle(tr("Update parameter ") + caption);
    }
    show();
    raise();
    activateWindow();
}

// Takes the scheduler's single reply slot for this window; whatever handler was there before is
// replaced.
void ParameterListWindow::bindReplies() {
    PollScheduler* s = m_host ? m_host->scheduler() : nullptr;
    if (!s) return;
    // The handler is stored in the scheduler and may outlive the window, so it holds a guarded
    // pointer instead of a plain this.
    QPointer<ParameterListWindow> self(this);
    s->onReplyForWindow = [self](const ReplyEvent& e) {
        if (self && self->isVisible()) self->onReply(e);
    };
    // Time-outs are not handled here, and clearing the slot keeps an earlier window's handler from
    // being called for this window's reads.
    s->onTimeoutForWindow = nullptr;
}

// Fills the selector once per drive type; devices with the same type code share the entries. It
// selects a group but does not show it, which is left to openFor.
void ParameterListWindow::loadGroups() {
    if (m_groupsType == m_dev->typeCode) return;
    m_groupsType = m_dev->typeCode;
    const QList<ParamGroup> groups = paramGroups(m_groupsType);
    if (groups.isEmpty()) {
        m_groupBox->clear();
        return;
    }
    // Clearing, adding and selecting all change the current text. With the flag on, each of these
    // steps could load a group, so it is switched off and put back afterwards.
    const bool wasSelecting = m_userSelecting;
    m_userSelecting = false;
    m_groupBox->clear();
    // An entry starts with the first two characters of the function number: "P0.01" in group
    // "Basic" gives "P0 Basic". groupKeyOf gets this text back when the group is shown.
    for (const ParamGroup& g : groups)
        m_groupBox->addItem(g.FunctNo.left(2) + QLatin1Char(' ') + g.FunctGroup);
    const int stored = shellWorld().settings.parameterList->groupIndex;
    // The stored index may come from a drive type with more groups: a stored 20 with 12 entries
    // falls back to the first one.
    m_groupBox->setCurrentIndex(stored >= 0 && stored < m_groupBox->count() ? stored : 0);
    m_userSelecting = wasSelecting;
}

// Central step for changing the group: resolves the key to a base address, builds the rows and
// starts reading. Without a device or a usable base the grid, the pass and the timer stay as they
// were.
void ParameterListWindow::showGroup(const QString& key) {
    if (!m_dev) return;
    const uint16_t base = m_dev->groupBaseAddress(key);
    // 65534 and 65535 are not accepted as group bases.
    if (base >= 65534) return;
    m_shownKey = key;
    setRows(groupRows(*m_dev, base));
    // Comes after setRows, because the pass walks the row addresses that were just replaced.
    m_pass.restart();
    // changeEvent looks at this flag, so activating the window does not start the timer for an
    // empty group.
    m_groupShown = !m_rows.empty();
    if (!m_groupShown) {
        m_timer.stop();
        return;
    }
    // Asks for the first values at once instead of one timer interval later.
    onReadTick();
    // Before the first show the window is hidden but about to open, so the timer may start. A
    // visible window in the background waits for changeEvent to start it on activation.
    if (isActiveWindow() || !isVisible()) m_timer.start();
}

// Replaces the rows, their addresses and the grid contents together. Existing cells are reused and
// only their text changes.
void ParameterListWindow::setRows(std::vector<ParamListRow> rows) {
    m_rows = std::move(rows);
    m_rowAddresses = rowAddresses(m_rows);
    // Painting is held back until the rows are complete, so a large group is drawn once and not
    // cell by cell.
    m_grid->setUpdatesEnabled(false);
    // An empty result keeps one empty row, as the grid always has one.
    m_grid->setRowCount(std::max<int>(1, static_cast<int>(m_rows.size())));
    if (m_rows.empty()) {
        for (int c = 0; c < plcol::Count; ++c)
            m_grid->setItem(0, c, new QTableWidgetItem);
    }
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        for (int c = 0; c < plcol::Count; ++c) {
            QTableWidgetItem* item = m_grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                m_grid->setItem(r, c, item);
            }
            item->setText(m_rows[size_t(r)][size_t(c)]);
        }
        paintRow(r);
    }
    m_grid->setUpdatesEnabled(true);
}

void ParameterListWindow::paintRow(int row) {
    // A value that differs from its default stands out in red.
    const bool changed = valueChanged(m_rows[size_t(row)]);
    // The normal colour is set explicitly because cells are reused: a red one would otherwise stay
    // red after its value returned to the default.
    const QBrush brush = changed ? QBrush(Qt::red) : m_grid->palette().text();
    for (int c = 0; c < plcol::Count; ++c)
        if (QTableWidgetItem* item = m_grid->item(row, c)) item->setForeground(brush);
}

// Moves one group forward or back and wraps at both ends. It calls showGroup itself, with the flag
// off, so the change of text does not load the group a second time.
void ParameterListWindow::stepGroup(int direction) {
    m_userSelecting = false;
    const int n = m_groupBox->count();
    if (n == 0) return;
    // Adding n keeps the sum from going negative at the front: with 5 groups, index 0 and
    // direction -1 give 4, and index 4 with +1 gives 0.
    const int i = (m_groupBox->currentIndex() + direction + n) % n;
    m_groupBox->setCurrentIndex(i);
    showGroup(groupKeyOf(m_groupBox->currentText()));
    if (m_grid->rowCount() > 0) m_grid->setCurrentCell(0, plcol::FunctionNumber);
}

void ParameterListWindow::onPreviousGroup() {
    stepGroup(-1);
}

void ParameterListWindow::onNextGroup() {
    stepGroup(+1);
}

// Lists the matches for the drive's type code in place of the group. Nothing happens without a
// device or a valid search kind.
void ParameterListWindow::onFind() {
    ParamSearchKind kind{};
    if (!m_dev || !searchKindAt(m_findKind->currentIndex(), &kind)) return;
    const QString text = m_findText->text();
    // An empty text stops only the kinds that search by text; the others run without it.
    if (searchCondition(kind).usesText && text.isEmpty()) return;
    setRows(searchRows(searchParams(m_dev->typeCode, kind, text)));
    m_pass.restart();
}

// Takes the next run of registers from the pass and queues it. The length is capped by the user's
// setting for registers per read.
void ParameterListWindow::onReadTick() {
    if (!m_dev || m_rows.empty()) return;
    const auto run = m_pass.next(*m_dev, m_rowAddresses, shellWorld().settings.layout->maxRegistersPerRead);
    // A refused read is not told: its rows come round again in the next pass.
    if (run)
        m_host->bus().queueRequest(m_dev->station(), kReadHoldingRegisters, run->address,
                                   uint16_t(run->count), 0);
}

void ParameterListWindow::onReply(const ReplyEvent& event) {
    // Six bytes are needed because the count is read from index 5. Replies from other devices and
    // answers to other function codes are ignored.
    if (!m_dev || event.device != m_dev || event.request.size() < 6 ||
        event.request[1] != kReadHoldingRegisters)
        return;
    // Low byte of the register count in a Modbus read request: 01 03 00 64 00 0A asks for 10
    // registers from address 100.
    const int count = event.request[5];
    // The reply is merged into m_rows first; just the returned rows are then redrawn, including
    // their colour, since the new value may or may not equal the default.
    for (const int row : applyReadReply(*m_dev, m_rows, event.address, count)) {
        m_grid->item(row, plcol::Value)->setText(m_rows[size_t(row)][plcol::Value]);
        paintRow(row);
    }
}

// A double click on the value opens the operation panel; on any other column it acts like the
// popup entry. The bounds check matters for an empty result, where the grid has a row but m_rows
// does not.
void ParameterListWindow::onCellDoubleClicked(int row, int column) {
    if (!m_dev || row < 0 || size_t(row) >= m_rows.size()) return;
    if (column != plcol::Value) {
        // Goes through the action so that its disabled state counts here as well.
        if (m_editAction->isEnabled()) m_editAction->trigger();
        return;
    }
    const ParamListRow& r = m_rows[size_t(row)];
    // An empty reason means the write is allowed; otherwise the text is shown and the panel stays
    // closed.
    const QString reason = m_dev->writeBlockedReason(r[plcol::Access]);
    if (!reason.isEmpty()) {
        if (m_host) m_host->dialogs().inform(this, clockPrefix() + reason);
        return;
    }
    OperationPanel* panel = appWindows(m_host) ? appWindows(m_host)->operationPanel() : nullptr;
    if (!panel) return;
    QPointer<ParameterListWindow> self(this);
    // Copied as text, because the rows can be replaced while the panel is open. Matching by
    // address finds the right row again, or none if the register is no longer listed.
    const QString address = r[plcol::Address];
    panel->openForReturn(m_dev, r[plcol::FunctionNumber], r[plcol::Value],
                         [self, address](const QString& text) {
                             if (!self) return;
                             for (size_t i = 0; i < self->m_rows.size(); ++i) {
                                 if (self->m_rows[i][plcol::Address] != address) continue;
                                 self->m_rows[i][plcol::Value] = text;
                                 self->m_grid->item(int(i), plcol::Value)->setText(text);
                                 self->paintRow(int(i));
                             }
                         });
}

// The editor changes the device's value list, and this method then writes the matching database
// row. The result decides between update, insert and delete.
void ParameterListWindow::onEditRecord() {
    ParamRecordEditor* editor = appWindows(m_host) ? appWindows(m_host)->recordEditor() : nullptr;
    const int row = m_grid->currentRow();
    if (!editor || !m_dev || row < 0 || size_t(row) >= m_rows.size() ||
        m_rows[size_t(row)][plcol::FunctionNumber].isEmpty())
        return;
    bool ok = false;
    const uint address16 = m_rows[size_t(row)][plcol::Address].toUInt(&ok);
    // Checked before narrowing: 70000 would otherwise become register 4464.
    if (!ok || address16 > 0xFFFF) return;
    const auto address = uint16_t(address16);
    uint16_t newAddress = address;
    const auto result = editor->edit(this, m_dev, address, &newAddress, nullptr);
    // The device may have been deleted while the editor was open, which clears the guarded
    // pointer.
    if (!m_dev || result == ParamRecordEditor::Result::Cancelled) return;
    if (result == ParamRecordEditor::Result::Changed && m_dev->indexOfAddress(address) == kNotFound) return;
    // Rebuilds the rows from the changed value list, ahead of the database write. The grid
    // therefore shows the list even if saving fails.
    showGroup(groupKeyOf(m_groupBox->currentText()));
    QString error;
    bool saved = true;
    if (result == ParamRecordEditor::Result::Changed)
        saved = updateParamRow(*m_dev, address, &error);
    else if (result == ParamRecordEditor::Result::Added)
        saved = addParamRow(*m_dev, newAddress, &error);
    else
        saved = deleteParamRow(*m_dev, address, &error);
    if (!saved) m_host->dialogs().inform(this, error);
}

void ParameterListWindow::rememberLayout() {
    auto& stored = shellWorld().settings.parameterList;
    WindowGeometry(this, m_grid, kParamGridWidths, plcol::Code)
        .remember(stored, WindowGeometry::SizeChange::Marks);
    // An empty selector has index -1, which is stored as 0.
    const int index = std::max(0, m_groupBox->currentIndex());
    stored.remember([index](ParameterListSettings& p) { p.groupIndex = index; });
}

// Stops polling and saves the layout while the widgets still have their size, then frees the reply
// slot so a closed window gets no more replies.
void ParameterListWindow::closeEvent(QCloseEvent* event) {
    m_timer.stop();
    rememberLayout();
    if (PollScheduler* s = m_host ? m_host->scheduler() : nullptr) s->onReplyForWindow = nullptr;
    QWidget::closeEvent(event);
}

void ParameterListWindow::changeEvent(QEvent* event) {
    // The drive is read only while the user works in this window.
    if (event->type() == QEvent::ActivationChange) {
        // Activation alone is not enough, there must also be rows to read.
        if (isActiveWindow() && m_groupShown)
            m_timer.start();
        else
            m_timer.stop();
    }
    QWidget::changeEvent(event);
}

void ParameterListWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes set before the window is visible come from the layout or the restore, not from the
    // user, and must not overwrite the stored ones.
    if (!m_firstShow && isVisible()) rememberLayout();
}
