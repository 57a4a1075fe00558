/*
 * Polls one block of registers or coils as a cyclic request on the shared bus and shows the
 * replies in a grid, from which single values can also be written. The fields are turned into
 * m_poll, which names the read on the bus; start and stop put it there and take it away. The
 * scheduler's signals report every station's traffic, so the handlers pick out their own read or
 * pending write by comparing the request. m_live tells whether the shown values are current, and a
 * half-second timer withdraws it when replies stop for reasons no signal reports.
 */
#include "RegisterWindow.h"

#include "Bus.h"
#include "CommandNotices.h"
#include "Dialogs.h"
#include "Frames.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "WindowHost.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace {
// The order matches the three header labels set in applyLanguage.
enum RegisterColumn { RegAddressColumn, RegHexColumn, RegValueColumn };

// Combo box entries are added in the order of this table and of kFormats, and applyLanguage finds
// each text by its index, so the boxes must not be sorted or filled in another order.
constexpr std::pair<uint8_t, const char*> kFunctions[] = {
    {kReadCoils, QT_TRANSLATE_NOOP("RegisterWindow", "01 Coils")},
    {kReadDiscreteInputs, QT_TRANSLATE_NOOP("RegisterWindow", "02 Discrete inputs")},
    {kReadHoldingRegisters, QT_TRANSLATE_NOOP("RegisterWindow", "03 Holding registers")},
    {kReadInputRegisters, QT_TRANSLATE_NOOP("RegisterWindow", "04 Input registers")},
};
constexpr std::pair<WordFormat, const char*> kFormats[] = {
    {WordFormat::Unsigned, QT_TRANSLATE_NOOP("RegisterWindow", "Unsigned")},
    {WordFormat::Signed, QT_TRANSLATE_NOOP("RegisterWindow", "Signed")},
    {WordFormat::Hex, QT_TRANSLATE_NOOP("RegisterWindow", "Hex")},
    {WordFormat::Binary, QT_TRANSLATE_NOOP("RegisterWindow", "Binary")},
    {WordFormat::Ascii, QT_TRANSLATE_NOOP("RegisterWindow", "ASCII")},
    {WordFormat::Int32, QT_TRANSLATE_NOOP("RegisterWindow", "32-bit signed")},
    {WordFormat::UInt32, QT_TRANSLATE_NOOP("RegisterWindow", "32-bit unsigned")},
    {WordFormat::Float32, QT_TRANSLATE_NOOP("RegisterWindow", "32-bit float")},
};
constexpr WordOrder kOrders[] = {WordOrder::ABCD, WordOrder::CDAB, WordOrder::BADC, WordOrder::DCBA};

QString hexAddress(int address) {
    return QStringLiteral("0x") + QString::number(address, 16).toUpper().rightJustified(4, u'0');
}

// The request of a planned write as the scheduler reports it: station, function, address.
bool isWriteOf(const RawWrite& w, int station, std::span<const uint8_t> request) {
    // The address stands in the request with its high byte first: 0x30 and 0x05 give 0x3005. The
    // size check comes first because the four bytes are read without further tests.
    return request.size() >= 4 && request[0] == station && request[1] == w.function &&
           ((request[2] << 8) | request[3]) == w.address;
}
} // namespace

RegisterWindow::RegisterWindow(WindowHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host) {
    setObjectName(QStringLiteral("RegisterWindow"));
    // Closing destroys the object, so a holder of a pointer to this window has to let go of it
    // when closedByUser arrives or watch for its destruction.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    applyLanguage();
    showFields(m_poll);
    resetGrid();
    // Without a scheduler at this moment the window still opens, but no replies are connected
    // later; onStatusTick asks the host for the scheduler again each time.
    if (PollScheduler* s = m_host.scheduler()) {
        connect(s, &PollScheduler::answered, this, &RegisterWindow::onAnswered);
        connect(s, &PollScheduler::timedOut, this, &RegisterWindow::onTimedOut);
        connect(s, &PollScheduler::oneShotDropped, this, &RegisterWindow::onWriteDropped);
    }
    m_statusTimer.setInterval(500);
    connect(&m_statusTimer, &QTimer::timeout, this, &RegisterWindow::onStatusTick);
    m_statusTimer.start();
    setStatus(tr("Not polling: set the read and press Start."), false);
    resize(720, 520);
}

RegisterWindow::~RegisterWindow() {
    // Covers destruction without a close event, for instance by the parent: the cyclic request
    // would otherwise stay queued with no window to show it. After closeEvent m_running is already
    // false and nothing is left to remove. Unlike stop, this emits no signals.
    if (m_running) takeReadOffBus();
}

// The read is known to the queue by these five values alone, and takeReadOffBus and readOnBus must
// name exactly the same ones. While m_running is set, none of them may change in m_poll before the
// old read is off the bus, or it could no longer be found. Format and word order are not among
// them and may change at any time.
bool RegisterWindow::putReadOnBus() {
    return m_host.bus().queueCyclicEvery(uint8_t(m_poll.station), m_poll.function, uint16_t(m_poll.address),
                                         uint16_t(m_poll.quantity), m_poll.intervalMs);
}

void RegisterWindow::takeReadOffBus() {
    m_host.bus().queues.removeCyclicEvery(uint8_t(m_poll.station), m_poll.function, uint16_t(m_poll.address),
                                          uint16_t(m_poll.quantity), m_poll.intervalMs);
}

bool RegisterWindow::readOnBus() const {
    return m_host.bus().queues.hasCyclicEvery(uint8_t(m_poll.station), m_poll.function,
                                              uint16_t(m_poll.address), uint16_t(m_poll.quantity),
                                              m_poll.intervalMs);
}

bool RegisterWindow::english() const {
    return preferences().english;
}

void RegisterWindow::buildControls() {
    m_station = new QSpinBox(this);
    m_station->setObjectName(QStringLiteral("Ed_Station"));
    m_station->setRange(1, 247);
    m_function = new QComboBox(this);
    m_function->setObjectName(QStringLiteral("Cb_Function"));
    for (const auto& f : kFunctions)
        m_function->addItem(QString(), f.first);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("Ed_Address"));
    m_address->setMaxLength(7);
    m_quantity = new QSpinBox(this);
    m_quantity->setObjectName(QStringLiteral("Ed_Quantity"));
    // The range is set once with the limit for coils and does not follow the function; the
    // quantity still has to pass problem() in pollFromFields.
    m_quantity->setRange(1, maxReadQuantity(kReadCoils));
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("Ed_Interval"));
    m_interval->setRange(kMinRegisterPollMs, 3'600'000);
    m_interval->setSingleStep(100);
    m_interval->setSuffix(QStringLiteral(" ms"));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("Cb_Format"));
    for (const auto& f : kFormats)
        m_format->addItem(QString(), int(f.first));
    m_order = new QComboBox(this);
    m_order->setObjectName(QStringLiteral("Cb_Order"));
    for (const WordOrder o : kOrders)
        m_order->addItem(wordOrderName(o), int(o));
    m_startButton = new QPushButton(this);
    m_startButton->setObjectName(QStringLiteral("But_Start"));

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    m_writeAddress = new QLineEdit(this);
    m_writeAddress->setObjectName(QStringLiteral("Ed_WriteAddress"));
    m_writeAddress->setMaxLength(7);
    m_writeValues = new QLineEdit(this);
    m_writeValues->setObjectName(QStringLiteral("Ed_WriteValues"));
    m_writeButton = new QPushButton(this);
    m_writeButton->setObjectName(QStringLiteral("But_Write"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Lb_Status"));
    m_status->setWordWrap(true);
    m_counters = new QLabel(this);
    m_counters->setObjectName(QStringLiteral("Lb_Counters"));
    m_writeStatus = new QLabel(this);
    m_writeStatus->setObjectName(QStringLiteral("Lb_WriteStatus"));

    auto caption = [this] {
        auto* l = new QLabel(this);
        m_captions.push_back(l);
        return l;
    };
    auto* read = new QGridLayout;
    const std::pair<QLabel*, QWidget*> top[] = {
        {caption(), m_station}, {caption(), m_function}, {caption(), m_address}, {caption(), m_quantity}};
    const std::pair<QLabel*, QWidget*> second[] = {
        {caption(), m_interval}, {caption(), m_format}, {caption(), m_order}};
    // Each pair takes two columns, the label in the even one and the field in the odd one: the
    // fourth pair lands in columns 6 and 7. The second row has only three pairs, which leaves
    // column 7 free for the start button.
    for (int i = 0; i < 4; ++i) {
        read->addWidget(top[i].first, 0, 2 * i);
        read->addWidget(top[i].second, 0, 2 * i + 1);
    }
    for (int i = 0; i < 3; ++i) {
        read->addWidget(second[i].first, 1, 2 * i);
        read->addWidget(second[i].second, 1, 2 * i + 1);
    }
    read->addWidget(m_startButton, 1, 7);
    for (int c = 1; c < 8; c += 2)
        read->setColumnStretch(c, 1);

    auto* write = new QHBoxLayout;
    write->addWidget(caption());
    write->addWidget(m_writeAddress);
    write->addWidget(caption());
    write->addWidget(m_writeValues, 1);
    write->addWidget(m_writeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(read);
    layout->addWidget(m_grid, 1);
    layout->addLayout(write);
    layout->addWidget(m_writeStatus);
    layout->addWidget(m_status);
    layout->addWidget(m_counters);

    // The signals are connected after the boxes are filled, because adding the first entry to a
    // combo box changes its current index and would call the handlers while the window is half
    // built.
    connect(m_startButton, &QPushButton::clicked, this, [this] { m_running ? stop() : (void)start(); });
    // editingFinished comes on Enter or when the focus leaves, not at each keystroke, so a running
    // read is not restarted for every digit typed.
    for (QSpinBox* box : {m_station, m_quantity, m_interval})
        connect(box, &QSpinBox::editingFinished, this, &RegisterWindow::onFieldsEdited);
    connect(m_address, &QLineEdit::editingFinished, this, &RegisterWindow::onFieldsEdited);
    connect(m_function, &QComboBox::currentIndexChanged, this, &RegisterWindow::onFieldsEdited);
    connect(m_format, &QComboBox::currentIndexChanged, this, &RegisterWindow::onFormatChanged);
    connect(m_order, &QComboBox::currentIndexChanged, this, &RegisterWindow::onFormatChanged);
    connect(m_grid, &QTableWidget::itemChanged, this, &RegisterWindow::onCellEdited);
    // The row is -1 when no cell is current; item then returns null and the write address keeps
    // its text.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (QTableWidgetItem* it = m_grid->item(row, RegAddressColumn)) m_writeAddress->setText(it->text());
    });
    connect(m_writeButton, &QPushButton::clicked, this, &RegisterWindow::onWriteButton);
    connect(m_writeValues, &QLineEdit::returnPressed, this, &RegisterWindow::onWriteButton);
}

// Besides the language, the start button and the title depend on m_running and the station, so
// this is also called after either of them changes.
void RegisterWindow::applyLanguage() {
    const QString captions[] = {tr("Station"),    tr("Function"), tr("Start address"),
                                tr("Quantity"),   tr("Interval"), tr("Format"),
                                tr("Word order"), tr("Write at"), tr("Values (space-separated)")};
    for (size_t i = 0; i < m_captions.size(); ++i)
        m_captions[i]->setText(captions[i]);
    for (int i = 0; i < m_function->count(); ++i)
        m_function->setItemText(i, tr(kFunctions[i].second));
    for (int i = 0; i < m_format->count(); ++i)
        m_format->setItemText(i, tr(kFormats[i].second));
    m_address->setToolTip(tr("Decimal, or hexadecimal as 0x3000 or 3000H"));
    m_writeValues->setToolTip(tr("Parsed in the chosen format and checked to fit before sending; at most 4 "
                                 "registers or 72 coils in one write"));
    m_writeButton->setText(tr("Write"));
    m_startButton->setText(m_running ? tr("Stop") : tr("Start"));
    m_grid->setHorizontalHeaderLabels({tr("Address"), tr("Hex address"), tr("Value")});
    setWindowTitle(tr("Register window — station %1").arg(m_poll.station));
}

// Returns a poll only when all fields together make a valid one; otherwise why holds the reason to
// show. why must not be null, and it is empty on success. Nothing in the window changes here, so
// callers can compare the result with m_poll before they take it over.
std::optional<RegisterPoll> RegisterWindow::pollFromFields(QString* why) const {
    RegisterPoll p;
    p.station = m_station->value();
    p.function = uint8_t(m_function->currentData().toInt());
    const auto address = parseRegisterAddress(m_address->text());
    if (!address) {
        *why = tr("The start address is not a number (decimal, or hexadecimal as 0x3000).");
        return std::nullopt;
    }
    p.address = *address;
    p.quantity = m_quantity->value();
    p.intervalMs = m_interval->value();
    p.format = WordFormat(m_format->currentData().toInt());
    p.order = WordOrder(m_order->currentData().toInt());
    *why = p.problem();
    if (!why->isEmpty()) return std::nullopt;
    return p;
}

void RegisterWindow::showFields(const RegisterPoll& poll) {
    // Only the combo boxes need blocking: their index change would call the edit handlers with
    // half the fields still old. The spin boxes and the address line are connected by
    // editingFinished, which setting a value from code does not emit.
    const QSignalBlocker b1(m_function), b2(m_format), b3(m_order);
    m_station->setValue(poll.station);
    m_function->setCurrentIndex(m_function->findData(poll.function));
    m_address->setText(hexAddress(poll.address));
    m_quantity->setValue(poll.quantity);
    m_interval->setValue(poll.intervalMs);
    m_format->setCurrentIndex(m_format->findData(int(poll.format)));
    m_order->setCurrentIndex(m_order->findData(int(poll.order)));
    m_format->setEnabled(!poll.readsBits());
    // Word order matters only for values made of two registers, so the box is off for bits and for
    // one-word formats.
    m_order->setEnabled(!poll.readsBits() && wordsPerValue(poll.format) == 2);
}

void RegisterWindow::setPoll(const RegisterPoll& poll, bool running) {
    // Has to come before m_poll is replaced, since the old read is taken off the bus by the values
    // in m_poll.
    stop();
    m_poll = poll;
    showFields(poll);
    resetGrid();
    applyLanguage();
    // start reads the poll back from the fields, which is why showFields has to run first.
    if (running) start();
}

bool RegisterWindow::start() {
    QString why;
    const auto p = pollFromFields(&why);
    // The fields are checked before the running read is touched: a wrong entry leaves the old read
    // on the bus and its values in the grid.
    if (!p) {
        setStatus(why, true);
        m_host.dialogs().warn(this, why);
        return false;
    }
    if (m_running) stop();
    // Compared before m_poll is overwritten. When the same registers are read again, perhaps only
    // at another interval, the last values stay in the grid until the next reply; another read
    // must not show them under its own addresses.
    const bool newRead = !p->readsSameAs(m_poll);
    m_poll = *p;
    if (newRead || m_grid->rowCount() == 0) resetGrid();
    // A running read was stopped above, so after a refusal m_running is false and the button
    // already says Start.
    if (!putReadOnBus()) {
        setStatus(commandNotSentText(m_host.bus().lastRefusal()), true);
        return false;
    }
    m_running = true;
    // Cleared before setLive, because setStatus writes the counters out along with the text.
    m_replies = m_timeouts = m_exceptions = 0;
    setLive(false, tr("Waiting for the reply…"));
    applyLanguage();
    // Rewrites the address in one form: an entry of 12288 now reads 0x3000.
    showFields(m_poll);
    emit definitionChanged();
    return true;
}

void RegisterWindow::stop() {
    if (!m_running) return;
    takeReadOffBus();
    // Cleared before setLive, so that the stop the user asked for is not shown in the colour of a
    // problem.
    m_running = false;
    setLive(false, tr("Stopped: the values are the last ones read before."));
    applyLanguage();
    emit definitionChanged();
}

void RegisterWindow::onFieldsEdited() {
    QString why;
    const auto p = pollFromFields(&why);
    if (!p) {
        // Only the status line tells of a wrong entry here; the warning box is kept for start, as
        // this runs whenever the focus leaves a field.
        setStatus(why, true);
        return;
    }
    m_format->setEnabled(!p->readsBits());
    m_order->setEnabled(!p->readsBits() && wordsPerValue(p->format) == 2);
    // editingFinished also comes when a field is left unchanged; without this test, walking
    // through the fields would restart the poll each time.
    if (*p == m_poll) return;
    if (m_running) {
        start(); // the new read at once; the grid starts empty when it reads something else
    } else {
        const bool newRead = !p->readsSameAs(m_poll);
        m_poll = *p;
        if (newRead) resetGrid();
        applyLanguage();
        emit definitionChanged();
    }
}

void RegisterWindow::onFormatChanged() {
    m_poll.format = WordFormat(m_format->currentData().toInt());
    m_poll.order = WordOrder(m_order->currentData().toInt());
    m_order->setEnabled(!m_poll.readsBits() && wordsPerValue(m_poll.format) == 2);
    if (m_running) {
        // The interval and the read stay: only the way the words are shown changed.
        showRows();
    } else {
        resetGrid();
        showRows();
    }
    emit definitionChanged();
}

void RegisterWindow::resetGrid() {
    const QSignalBlocker block(m_grid);
    m_lastReply.clear();
    m_live = false;
    // Bits get a row each, registers one row per value. The division rounds up, so a rest that
    // does not fill a value still gets a row: 5 registers in a two-word format give (5 + 2 - 1) /
    // 2 = 3 rows, at offsets 0, 2 and 4.
    const int step = m_poll.readsBits() ? 1 : wordsPerValue(m_poll.format);
    const int rows = (m_poll.quantity + step - 1) / step;
    m_grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const int address = m_poll.address + r * step;
        auto* a = new QTableWidgetItem(QString::number(address));
        a->setFlags(a->flags() & ~Qt::ItemIsEditable);
        auto* h = new QTableWidgetItem(hexAddress(address));
        h->setFlags(h->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(r, RegAddressColumn, a);
        m_grid->setItem(r, RegHexColumn, h);
        auto* v = new QTableWidgetItem(QStringLiteral("—"));
        v->setFlags(v->flags() & ~Qt::ItemIsEditable); // nothing to edit before a value was read
        m_grid->setItem(r, RegValueColumn, v);
    }
}

void RegisterWindow::showRows() {
    // Worked out before the grid is touched, because resetGrid empties m_lastReply; the rows here
    // are a copy and can still be filled in afterwards.
    const std::vector<PollRow> rows = pollRows(m_poll, m_lastReply);
    if (rows.empty()) {
        resetGrid();
        return;
    }
    const QSignalBlocker block(m_grid);
    m_filling = true;
    if (m_grid->rowCount() != int(rows.size())) resetGrid();
    // A cell can be edited only while its value is current, so nobody changes a register on the
    // strength of an old reading.
    const bool writable = m_poll.writable() && m_live;
    const QColor stale = palette().color(QPalette::Disabled, QPalette::Text);
    for (size_t r = 0; r < rows.size(); ++r) {
        QTableWidgetItem* v = m_grid->item(int(r), RegValueColumn);
        if (!v) continue;
        v->setText(rows[r].value); // an open editor keeps what is being typed
        v->setFlags(writable ? v->flags() | Qt::ItemIsEditable : v->flags() & ~Qt::ItemIsEditable);
        v->setForeground(m_live ? palette().color(QPalette::Text) : stale);
        QFont f = v->font();
        f.setItalic(!m_live);
        v->setFont(f);
    }
    m_filling = false;
}

void RegisterWindow::setLive(bool live, const QString& why) {
    // The rows are redrawn only when the state flips, so the repeated calls from the timer cost no
    // more than a new status text. Not being live counts as a problem only while the poll runs.
    const bool changed = live != m_live;
    m_live = live;
    setStatus(why, !live && m_running);
    if (changed) showRows();
}

void RegisterWindow::setWriteStatus(const QString& text, bool problem) {
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    m_writeStatus->setText(text.isEmpty() ? QString() : time + QStringLiteral("  ") + text);
    m_writeStatus->setStyleSheet(problem ? QStringLiteral("color: #C00000;") : QString());
}

QString RegisterWindow::writeStatusText() const {
    return m_writeStatus->text();
}

// Also writes out the three counters, so a handler has to count first and set its status
// afterwards.
void RegisterWindow::setStatus(const QString& text, bool problem) {
    m_status->setText(text);
    m_status->setStyleSheet(problem ? QStringLiteral("color: #C00000;") : QString());
    m_counters->setText(
        tr("Replies %1   Time-outs %2   Exceptions %3").arg(m_replies).arg(m_timeouts).arg(m_exceptions));
}

QString RegisterWindow::statusText() const {
    return m_status->text();
}

void RegisterWindow::onAnswered(const ReplyEvent& event, bool exception) {
    // In a Modbus exception reply the third byte is the code; it is shown with two hexadecimal
    // digits, so code 2 reads 02. A shorter reply leaves the text empty.
    const QString exceptionText = exception && event.reply.size() >= 3
                                      ? tr("exception %1 (%2)")
                                            .arg(event.reply[2], 2, 16, QLatin1Char('0'))
                                            .arg(exceptionMeaning(event.reply[2]))
                                      : QString();
    // Tested before m_running, because a write may be sent while the poll is stopped and its reply
    // still has to release m_pendingWrite.
    if (m_pendingWrite && isWriteOf(*m_pendingWrite, m_pendingStation, event.request)) {
        m_pendingWrite.reset();
        if (exception) {
            setWriteStatus(tr("The device refused the write: %1").arg(exceptionText), true);
        } else {
            setWriteStatus(tr("Written."), false);
        }
        return;
    }
    if (!m_running || !m_poll.isItsRequest(event.request)) return;
    if (exception) {
        ++m_exceptions;
        setLive(false,
                tr("The device answered with %1: the values shown are not current.").arg(exceptionText));
        return;
    }
    // The bytes are kept, not just the finished texts, so the rows can be drawn again in another
    // format or as stale values without a new read.
    m_lastReply.assign(event.reply.begin(), event.reply.end());
    m_lastReplyAt = QDateTime::currentDateTime();
    ++m_replies;
    // Set directly and before showRows, which takes colour, italics and editability from it.
    // setLive would not do here: it redraws only when the state flips, whereas each reply may
    // bring new values.
    m_live = true;
    showRows();
    setStatus(tr("On-line: read at %1").arg(m_lastReplyAt.toString(QStringLiteral("HH:mm:ss"))), false);
}

void RegisterWindow::onTimedOut(std::span<const uint8_t> request) {
    if (!m_running || !m_poll.isItsRequest(request)) return;
    ++m_timeouts;
    setLive(false, tr("Off-line: station %1 does not answer (time-out); the values are the last ones read.")
                       .arg(m_poll.station));
}

// The write has been given up, so the pending mark is cleared here as well; otherwise writeValues
// would refuse each further write as still waiting.
void RegisterWindow::onWriteDropped(std::span<const uint8_t> request) {
    if (!m_pendingWrite || !isWriteOf(*m_pendingWrite, m_pendingStation, request)) return;
    m_pendingWrite.reset();
    setWriteStatus(tr("Not written: the device does not answer."), true);
}

void RegisterWindow::onStatusTick() {
    if (!m_running) return;
    // Another window's or the device list's clean-up may have taken the read off the bus.
    if (!readOnBus()) putReadOnBus();
    PollScheduler* s = m_host.scheduler();
    const LinkState& line = m_host.bus().line;
    if (!s || !line.port || !line.port->isOpen()) {
        // Said only when the values were live or no status is shown yet; an earlier reason, such
        // as a time-out, stays on display.
        if (m_live || m_status->text().isEmpty()) {
            setLive(false, tr("The port is closed: the values are the last ones read."));
        }
        return;
    }
    if (!s->pollingEnabled() || line.pollingPaused) {
        setLive(false, tr("Polling is paused: the values are the last ones read."));
        return;
    }
    // Live only while replies keep coming at about the interval (a busy bus may stretch it).
    const qint64 allowedMs = std::max<qint64>(3LL * m_poll.intervalMs, m_poll.intervalMs + 2000LL);
    // The limit is three intervals, but at least the interval plus two seconds. At 500 ms that is
    // max(1500, 2500) = 2500 ms, at 2000 ms it is max(6000, 4000) = 6000 ms; the two meet at 1000
    // ms.
    if (m_live && m_lastReplyAt.isValid() && m_lastReplyAt.msecsTo(QDateTime::currentDateTime()) > allowedMs)
        setLive(false, tr("No reply since %1: the values shown are not current.")
                           .arg(m_lastReplyAt.toString(QStringLiteral("HH:mm:ss"))));
}

// Queues one write and returns true once the bus has accepted it; whether the device took it is
// known only when onAnswered or onWriteDropped reports. The values are read in the poll's format
// and word order, but the address need not lie in the polled block.
bool RegisterWindow::writeValues(int address, const QStringList& texts) {
    if (!m_poll.writable()) {
        setWriteStatus(tr("Discrete inputs and input registers cannot be written."), true);
        return false;
    }
    // One write at a time: a reply is recognised by station, function and address alone, so two
    // writes to the same address could not be told apart.
    if (m_pendingWrite) {
        setWriteStatus(tr("The last write is still waiting for its reply."), true);
        return false;
    }
    QString why;
    const auto w = planRawWrite(address, texts, m_poll.readsBits(), m_poll.format, m_poll.order, &why);
    if (!w) {
        setWriteStatus(tr("Not written: %1").arg(why), true);
        return false;
    }
    const auto station = uint8_t(m_poll.station);
    // A plan without data bytes is a single write with its value in the request; otherwise the
    // data goes out as a multiple write.
    const bool queued =
        w->data.empty()
            ? m_host.bus().queueRequest(station, w->function, w->address, w->value, 0)
            : m_host.bus().queueWriteMultiple(station, w->function, w->address, w->quantity, w->data, 0);
    if (!queued) {
        setWriteStatus(commandNotSentText(m_host.bus().lastRefusal()), true);
        return false;
    }
    // Noted only after the queue has accepted the request, as a refused one never gets the reply
    // that would clear it. The station is kept beside it because m_poll may change to another
    // station before the reply arrives.
    m_pendingWrite = *w;
    m_pendingStation = station;
    setWriteStatus(tr("Writing…"), false);
    return true;
}

void RegisterWindow::onCellEdited(QTableWidgetItem* item) {
    // Filling the grid from code must not be taken for typing, or each reply would send writes to
    // the device.
    if (m_filling || !item || item->column() != RegValueColumn) return;
    const QTableWidgetItem* a = m_grid->item(item->row(), RegAddressColumn);
    if (!a) return;
    // Taken before showRows puts the last value read back into the cell.
    const QString typed = item->text();
    // The grid shows what was read, never what was typed: the read-back shows the new value.
    showRows();
    writeValues(a->text().toInt(), {typed});
}

void RegisterWindow::onWriteButton() {
    const auto address = parseRegisterAddress(m_writeAddress->text());
    if (!address) {
        setWriteStatus(tr("The write address is not a number."), true);
        return;
    }
    // Several spaces in a row count as one separator: "10  20" gives two values.
    writeValues(*address, m_writeValues->text().split(u' ', Qt::SkipEmptyParts));
}

// A running poll is stored without a suffix, so text that does not end in ",stopped" is read back
// by fromStoredText as running.
QString RegisterWindow::storedText() const {
    return m_poll.toText() + (m_running ? QString() : QStringLiteral(",stopped"));
}

std::optional<std::pair<RegisterPoll, bool>> RegisterWindow::fromStoredText(const QString& text) {
    QString line = text.trimmed();
    const bool stopped = line.endsWith(QLatin1String(",stopped"));
    // Removes the eight characters of ",stopped", so that fromText sees only the poll itself. The
    // second part of the result is true for a running poll, as setPoll expects it.
    if (stopped) line.chop(8);
    const auto p = RegisterPoll::fromText(line);
    if (!p) return std::nullopt;
    return std::make_pair(*p, !stopped);
}

void RegisterWindow::closeEvent(QCloseEvent* event) {
    // Takes the read off the bus before closedByUser goes out, so its receivers find the window
    // already stopped; definitionChanged comes before it if the poll was running.
    stop();
    emit closedByUser();
    event->accept();
}
