/*
 * Shows the shared message log as a grid and, on request, reads a drive's fault history into it.
 * onReadFaults queues the first read and takes the reply events; onReply hands each answer to
 * m_chain, logs the records through the device and queues the next read the chain names. endChain
 * gives the events back and redraws the grid, whether the chain finished, was refused or got no
 * answer. The grid is a snapshot of the log, so code that changes the log has to call fillGrid
 * afterwards.
 */
#include "FaultLogWindow.h"

#include "Bus.h"
#include "CommandNotices.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "FaultLogRows.h"
#include "Frames.h"
#include "ModalWindow.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "WindowGeometry.h"
#include "WindowHost.h"
#include "ui_FaultLogWindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>

namespace {
// One width per column; the constructor indexes this list up to faultlog::kColumns, so a new
// column needs an entry here too.
const QList<int> kFaultGridWidths = {40, 110, 160, 110, 50, 80, 60, 70, 110, 60, 70, 80, 45};
} // namespace

FaultLogWindow::FaultLogWindow(WindowHost* host, QWidget* parent)
    : QDialog(parent), m_host(host), m_ui(std::make_unique<Ui::FaultLogWindow>()) {
    m_ui->setupUi(this);
    m_ui->logGrid->setColumnCount(faultlog::kColumns);
    for (int c = 0; c < faultlog::kColumns; ++c)
        m_ui->logGrid->setColumnWidth(c, kFaultGridWidths[c]);
    connect(m_ui->clearAllButton, &QPushButton::clicked, this, &FaultLogWindow::onClearAll);
    connect(m_ui->readFaultsButton, &QPushButton::clicked, this, &FaultLogWindow::onReadFaults);
    connect(m_ui->logGrid, &QTableWidget::cellDoubleClicked, this, &FaultLogWindow::onCellDoubleClicked);
    // A column border dragged and released over the header marks the layout for saving.
    connect(m_ui->logGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int, int, int) { m_columnDragged = true; });
    // Mouse events of a header arrive at its viewport, so a filter on the header itself would miss
    // the release that ends a drag.
    m_ui->logGrid->horizontalHeader()->viewport()->installEventFilter(this);
}

FaultLogWindow::~FaultLogWindow() {
    m_events.giveBack();
}

QTableWidget* FaultLogWindow::grid() const {
    return m_ui->logGrid;
}

void FaultLogWindow::applyLanguage() {
    m_ui->retranslateUi(this);
    m_ui->logGrid->setHorizontalHeaderLabels(faultlog::headers());
}

void FaultLogWindow::applyStoredLayout() {
    const auto& stored = shellWorld().settings.faultLog;
    reloadWindowSettings(stored);
    WindowGeometry(this, m_ui->logGrid, kFaultGridWidths, faultlog::kColumns).restore(*stored);
    // Setting column widths emits sectionResized as well, so the flag is cleared after the
    // restore. Otherwise a mere click on the header would count as a drag and mark the layout for
    // saving.
    m_columnDragged = false;
}

void FaultLogWindow::rememberLayout() {
    // Only a dragged column border marks the layout changed (eventFilter); the size goes with it.
    WindowGeometry(this, m_ui->logGrid, kFaultGridWidths, faultlog::kColumns)
        .remember(shellWorld().settings.faultLog, WindowGeometry::SizeChange::Kept);
}

void FaultLogWindow::prepare(Device* dev) {
    if (m_firstShow) {
        m_firstShow = false;
        applyStoredLayout();
    }
    applyLanguage();
    // Set before fillGrid, which passes the device on to the row texts.
    m_dev = dev;
    fillGrid();
}

void FaultLogWindow::openFor(Device* dev) {
    prepare(dev);
    showModalWithoutLoop(this);
}

void FaultLogWindow::fillGrid() {
    QTableWidget* g = m_ui->logGrid;
    MessageLog& log = messageLog();
    g->clearContents();
    // An empty log still shows one row. It has no items, which is why onCellDoubleClicked must
    // cope with a null item.
    g->setRowCount(log.count() == 0 ? 1 : log.count());
    for (int i = 0; i < log.count(); ++i) {
        const QStringList cells = faultlog::rowCells(*log.at(i), i, m_dev.data());
        for (int c = 0; c < faultlog::kColumns; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 0 || c >= faultlog::kShownColumn + 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item; clearContents deletes it on the next fill.
            g->setItem(i, c, item);
        }
    }
}

void FaultLogWindow::onClearAll() {
    messageLog().clear();
    fillGrid();
}

void FaultLogWindow::onReadFaults() {
    if (!m_dev) {
        m_host->dialogs().inform(this, QStringLiteral("DevClass is NULL"));
        return;
    }
    // The log is kept: a record read again is recognised by the device model and refreshed,
    // and the other messages stay for the user to read.
    m_chain = FaultRecordChain();
    const FaultRead first = FaultRecordChain::firstRead(m_dev->typeCode);
    // Queued before the events are taken, so a refused read returns without holding them.
    if (!queueRead(first)) {
        m_host->dialogs().warn(this, commandNotSentText(m_host->bus().lastRefusal()));
        return;
    }
    // The callbacks hold a guarded pointer, so an event delivered after the window is destroyed
    // does nothing.
    QPointer<FaultLogWindow> self(this);
    m_events.take(
        m_host->scheduler(),
        [self](const ReplyEvent& e) {
            if (self) self->onReply(e);
        },
        [self] {
            if (self) self->onAttemptFailed();
        });
}

bool FaultLogWindow::queueRead(const FaultRead& read) {
    if (!m_host->bus().queueRequest(m_dev->station(), kReadHoldingRegisters, read.address,
                                    uint16_t(read.count), 0))
        return false;
    // Remembered only for a read that was accepted; onAttemptFailed searches the queue for this
    // address.
    m_pendingAddress = read.address;
    return true;
}

void FaultLogWindow::onAttemptFailed() {
    // The time-out or exception belongs to the chain when its read has left the queue without an
    // answer: the drive gives no history, so the chain ends instead of holding the events.
    if (!m_dev || !m_events.held()) return;
    // A read with the same station, function and address still in the queue means the failure does
    // not end this chain, so the window goes on waiting. Only when no such read is found is the
    // chain ended.
    for (const CommandRecord& rec : m_host->bus().queues.oneShot)
        if (rec.station() == m_dev->station() && rec.function() == kReadHoldingRegisters &&
            rec.address() == m_pendingAddress)
            return;
    endChain();
}

void FaultLogWindow::onReply(const ReplyEvent& event) {
    // The size test comes first because the station and function are read from the first two
    // bytes. Replies from other stations or to other functions are ignored.
    if (!m_dev || event.reply.size() < 2 || event.reply[0] != m_dev->station() ||
        event.reply[1] != kReadHoldingRegisters)
        return;
    const std::vector<uint16_t> regs = readReplyRegisters(event.reply);
    const FaultChainStep step = m_chain.onReply(event.address, regs);
    // Records are logged before the next read is queued, so those that arrived stay in the log
    // even if the chain breaks off here.
    for (const FaultRecordWords& rec : step.records)
        m_dev->logFaultRecord(rec);
    // A step with neither a next read nor the finished mark changes nothing, and the window keeps
    // the events for a later reply.
    if (step.next) {
        if (queueRead(*step.next)) return;
        // The rest of the history could not be asked for: show what arrived and say why.
        logMessage(commandNotSentText(m_host->bus().lastRefusal()), QStringLiteral("FaultRec"), 0, 19);
        endChain();
    } else if (step.finished) {
        endChain();
    }
}

void FaultLogWindow::endChain() {
    m_events.giveBack();
    fillGrid();
}

void FaultLogWindow::onCellDoubleClicked(int row, int column) {
    if (column != faultlog::kShownColumn) return;
    QTableWidgetItem* number = m_ui->logGrid->item(row, 0);
    if (!number) return;
    // Column 0 shows the entry's number counted from 1, while the log counts from 0: a row
    // numbered 3 toggles entry 2.
    LogEntry* e = messageLog().entry(number->text().toInt() - 1);
    if (!e) return;
    e->inBanner = !e->inBanner;
    if (QTableWidgetItem* cell = m_ui->logGrid->item(row, column))
        cell->setText(e->inBanner ? QStringLiteral("True") : QStringLiteral("False"));
}

bool FaultLogWindow::eventFilter(QObject* watched, QEvent* event) {
    // sectionResized fires many times during one drag, so the settings are marked once, at the
    // release. The event is still passed on, as the header needs it to end the drag.
    if (event->type() == QEvent::MouseButtonRelease && m_columnDragged) {
        m_columnDragged = false;
        shellWorld().settings.faultLog.markChanged();
    }
    return QDialog::eventFilter(watched, event);
}

void FaultLogWindow::done(int result) {
    m_events.giveBack();
    rememberLayout();
    QDialog::done(result);
}

// For a visible dialog, QDialog::closeEvent calls reject, which leads to done. Closing by the
// window frame therefore gives the events back and remembers the layout twice, so both steps must
// bear repeating.
void FaultLogWindow::closeEvent(QCloseEvent* event) {
    m_events.giveBack();
    rememberLayout();
    QDialog::closeEvent(event);
}
