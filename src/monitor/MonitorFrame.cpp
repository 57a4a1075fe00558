#include "MonitorFrame.h"

#include "AppWindows.h"
#include "Bus.h"
#include "CommandNotices.h"
#include "Device.h"
#include "DeviceFamilies.h"
#include "Dialogs.h"
#include "FrequencyRules.h"
#include "GridWidths.h"
#include "ParseDecimal.h"
#include "Preferences.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {
const std::vector<int> kDesignedWidths{134, 98, 160, 93};
const int kSBarWidths[4] = {110, 120, 110, 50};
constexpr uint16_t kChangeGrid = 0x0001;
// No column may grow so wide that the value column next to it leaves the frame.
constexpr int kMaxColumnWidth = 240;
constexpr int kMinColumnWidth = 30;
const QColor kOfflineColor(0x80, 0x80, 0x80);
} // namespace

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
    buildControls();
    applyCaptions();
    m_runCheck.setSingleShot(true);
    m_runCheck.setInterval(kRunCheckMs);
    connect(&m_runCheck, &QTimer::timeout, this, &MonitorFrame::checkRunState);
    m_menuJog.setSingleShot(true);
    m_menuJog.setInterval(kMenuJogMs);
    connect(&m_menuJog, &QTimer::timeout, this, &MonitorFrame::onJogReleased);
    const QList<int> w =
        gridWidthsFromText(m_ctx->gridWidths(), QList<int>(kDesignedWidths.begin(), kDesignedWidths.end()));
    // The last column stretches over what the others leave (its stored width is kept for saving).
    for (int c = 0; c < 3 && c < w.size(); ++c)
        m_grid->setColumnWidth(c, std::clamp(w[c], kMinColumnWidth, kMaxColumnWidth));
    frequencySource = kNoValue;
    Timer1.setInterval(280);
    connect(&Timer1, &QTimer::timeout, this, &MonitorFrame::Timer1Timer);
}

void MonitorFrame::buildControls() {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_grid = new QTableWidget(6, 4, this);
    m_grid->setObjectName(QStringLiteral("RGrid"));
    m_grid->verticalHeader()->hide();
    // Columns are limited in width and the grid scrolls sideways when they are wider than the
    // frame, so every column stays reachable.
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->horizontalHeader()->setMaximumSectionSize(kMaxColumnWidth);
    m_grid->horizontalHeader()->setMinimumSectionSize(kMinColumnWidth);
    // The value column on the right takes what is left, so the bar appears only when needed.
    m_grid->horizontalHeader()->setDefaultSectionSize(kMinColumnWidth);
    m_grid->setColumnWidth(3, kMinColumnWidth);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setMouseTracking(true);
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem;
            if (c % 2 == 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    lay->addWidget(m_grid, 1);

    m_stateBar = new QWidget(this);
    m_stateBar->setObjectName(QStringLiteral("SBar"));
    auto* sl = new QHBoxLayout(m_stateBar);
    sl->setContentsMargins(1, 1, 1, 1);
    sl->setSpacing(2);
    QFont sf = m_stateBar->font();
    sf.setPointSize(10);
    m_stateBar->setFont(sf);
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(m_stateBar);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(kSBarWidths[i]);
        l->setObjectName(QStringLiteral("SBarPanel%1").arg(i));
        sl->addWidget(l, i == 3 ? 1 : 0);
        m_stateBarPanels[i] = l;
    }
    m_stateBar->installEventFilter(this);
    for (auto* l : m_stateBarPanels)
        l->installEventFilter(this);
    lay->addWidget(m_stateBar);

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->setObjectName(QStringLiteral("Panel1"));
    m_buttonPanel->setFixedHeight(kBottomHeight);
    auto* pl = new QVBoxLayout(m_buttonPanel);
    pl->setContentsMargins(3, 3, 3, 3);
    pl->setSpacing(3);
    auto* line1 = new QHBoxLayout;
    line1->setSpacing(2);
    auto makeButton = [&](const char* name) {
        auto* b = new QPushButton(m_buttonPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(40);
        line1->addWidget(b);
        return b;
    };
    m_moreButton = makeButton("Button3");
    m_runForwardButton = makeButton("Button1");
    m_stopButton = makeButton("Button2");
    m_runReverseButton = makeButton("Button4");
    m_jogForwardButton = makeButton("Button5");
    m_jogReverseButton = makeButton("Button6");
    m_freeStopButton = makeButton("Button7");
    line1->addStretch(1);
    pl->addLayout(line1);

    m_frequencyLine = new QWidget(m_buttonPanel);
    auto* line2 = new QHBoxLayout(m_frequencyLine);
    line2->setContentsMargins(0, 0, 0, 0);
    line2->setSpacing(4);
    m_frequencyLabel = new QLabel(m_frequencyLine);
    m_frequencyLabel->setObjectName(QStringLiteral("Label1"));
    m_frequencyLabel->installEventFilter(this);
    m_frequencyEdit = new QLineEdit(m_frequencyLine);
    m_frequencyEdit->setObjectName(QStringLiteral("Ed_Hz"));
    m_frequencyEdit->setFixedWidth(70);
    m_setFrequencyButton = new QPushButton(m_frequencyLine);
    m_setFrequencyButton->setObjectName(QStringLiteral("But_Hz"));
    m_setFrequencyButton->setAutoDefault(false);
    m_frequencySlider = new QSlider(Qt::Horizontal, m_frequencyLine);
    m_frequencySlider->setObjectName(QStringLiteral("TrackBar1"));
    m_frequencySlider->setRange(0, 100);
    m_frequencySlider->setValue(20);
    m_frequencySlider->setTickPosition(QSlider::NoTicks);
    line2->addWidget(m_frequencyLabel);
    line2->addWidget(m_frequencyEdit);
    line2->addWidget(m_setFrequencyButton);
    line2->addWidget(m_frequencySlider, 1);
    pl->addWidget(m_frequencyLine);
    lay->addWidget(m_buttonPanel);

    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("PMenu"));
    for (int i : {1, 2, 6, 7, 3, 4, 5}) {
        m_moreActions[i] = m_moreMenu->addAction(QString());
        m_moreActions[i]->setObjectName(QStringLiteral("N%1").arg(i));
    }

    connect(m_runForwardButton, &QPushButton::clicked, this, &MonitorFrame::onRunForward);
    connect(m_stopButton, &QPushButton::clicked, this, &MonitorFrame::onStop);
    connect(m_moreButton, &QPushButton::pressed, this, [this] {
        m_moreMenu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
        m_moreButton->setDown(false);
    });
    connect(m_runReverseButton, &QPushButton::clicked, this, &MonitorFrame::onRunReverseOrLoad);
    connect(m_jogForwardButton, &QPushButton::pressed, this, &MonitorFrame::onJogForward);
    connect(m_jogReverseButton, &QPushButton::pressed, this, &MonitorFrame::onJogReverse);
    connect(m_jogForwardButton, &QPushButton::released, this, &MonitorFrame::onJogReleased);
    connect(m_jogReverseButton, &QPushButton::released, this, &MonitorFrame::onJogReleased);
    connect(m_freeStopButton, &QPushButton::clicked, this, &MonitorFrame::onFreeStop);
    connect(m_moreActions[1], &QAction::triggered, this, &MonitorFrame::onResetFault);
    connect(m_moreActions[2], &QAction::triggered, this, &MonitorFrame::onFactoryDefaults);
    connect(m_moreActions[3], &QAction::triggered, this, [this] {
        onJogForward();
        if (m_jogging) m_menuJog.start();
    });
    connect(m_moreActions[4], &QAction::triggered, this, [this] {
        onJogReverse();
        if (m_jogging) m_menuJog.start();
    });
    connect(m_moreActions[5], &QAction::triggered, this, &MonitorFrame::onSelfLearning);
    connect(m_moreActions[6], &QAction::triggered, this, &MonitorFrame::onFreeStop);
    connect(m_moreActions[7], &QAction::triggered, this, &MonitorFrame::onRunReverseOrLoad);
    connect(m_setFrequencyButton, &QPushButton::clicked, this, &MonitorFrame::onSetFrequency);
    connect(m_frequencyEdit, &QLineEdit::returnPressed, this, &MonitorFrame::onSetFrequency);
    // What the user types is never overwritten by a poll; leaving the box ends the edit.
    connect(m_frequencyEdit, &QLineEdit::textEdited, this, [this] { m_userEditing = true; });
    connect(m_frequencyEdit, &QLineEdit::editingFinished, this, [this] { m_userEditing = false; });
    connect(m_frequencySlider, &QSlider::valueChanged, this, &MonitorFrame::onTrackBarMoved);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        clickedRow = r + 1;
        clickedCol = c;
        onGridDoubleClick();
    });
}

void MonitorFrame::applyCaptions() {
    m_grid->setHorizontalHeaderLabels(
        {tr("Parameter name", "real-time"), tr("Value"), tr("Parameter name"), tr("Value")});
    // With the function switch off, the Chinese buttons start and load a compressor; the English
    // ones keep their names.
    const bool load = !m_ctx->oscill;
    m_runForwardButton->setText(load ? tr("FWD", "start") : tr("FWD"));
    m_stopButton->setText(tr("Stop"));
    m_moreButton->setText(tr("More▼"));
    m_runReverseButton->setText(load ? tr("REV", "load") : tr("REV"));
    m_jogForwardButton->setText(tr("P_FWD"));
    m_jogReverseButton->setText(tr("P_REV"));
    m_freeStopButton->setText(tr("FStop"));
    m_moreButton->setToolTip(tr("Shortcuts to commonly used actions"));
    m_frequencyLabel->setText(tr("Set frequency"));
    m_setFrequencyButton->setText(tr("Set"));
    const QString more[8] = {QString(),         tr("Reset"),      tr("Default set"),  tr("Jog forward"),
                             tr("Jog reverse"), tr("Self-learn"), tr("Free parking"), tr("Reverse")};
    for (int i = 1; i <= 7; ++i)
        m_moreActions[i]->setText(more[i]);
    m_moreActions[2]->setEnabled(m_ctx->windows() != nullptr);
    m_moreActions[5]->setEnabled(m_ctx->windows() != nullptr);
    setStateBarText(0, tr("current state"));
    // The Chinese bar has no caption before the fault.
    setStateBarText(2, preferences().english ? tr("current fault") : QString());
}

bool MonitorFrame::setCellText(int row, int col, const QString& text) {
    if (row < 1 || row > 6 || col < 0 || col > 3) return false;
    QTableWidgetItem* it = m_grid->item(row - 1, col);
    if (it->text() == text) return false;
    const bool longer = text.size() > it->text().size();
    it->setText(text);
    return longer;
}

void MonitorFrame::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    fitValueColumns();
}

void MonitorFrame::fitValueColumns() {
    const QFontMetrics fm(m_grid->font());
    // The cell's own margins and the grid line.
    const int padding = 2 * m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 8;
    std::array<int, 4> need{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < m_grid->rowCount(); ++r)
            need[c] = std::max(need[c], fm.horizontalAdvance(m_grid->item(r, c)->text()) + padding);
        if (const QTableWidgetItem* h = m_grid->horizontalHeaderItem(c))
            need[c] = std::max(need[c], fm.horizontalAdvance(h->text()) + padding);
    }
    std::array<int, 4> w{m_grid->columnWidth(0), m_grid->columnWidth(1), m_grid->columnWidth(2), 0};
    w[3] = m_grid->viewport()->width() - w[0] - w[1] - w[2];
    auto take = [&](int c, int amount) {
        const int given = std::clamp(w[size_t(c)] - need[size_t(c)], 0, amount);
        w[size_t(c)] -= given;
        return given;
    };
    bool moved = false;
    for (const auto& [value, donors] :
         {std::pair{1, std::array{2, 0, 3}}, std::pair{3, std::array{2, 0, 1}}}) {
        int deficit = need[size_t(value)] - w[size_t(value)];
        for (const int d : donors)
            if (deficit > 0) {
                const int given = take(d, deficit);
                w[size_t(value)] += given;
                deficit -= given;
                moved = moved || given > 0;
            }
    }
    if (!moved) return;
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnWidth(c, w[size_t(c)]);
}

QString MonitorFrame::cellText(int row, int col) const {
    if (col < 0 || col > 3) return {};
    if (row == 0)
        return m_grid->horizontalHeaderItem(col) ? m_grid->horizontalHeaderItem(col)->text() : QString();
    if (row < 1 || row > 6) return {};
    return m_grid->item(row - 1, col)->text();
}

QString MonitorFrame::stateBarText(int index) const {
    return index >= 0 && index < 4 ? m_stateBarPanels[index]->text() : QString();
}

int MonitorFrame::bottomHeight() const {
    return m_buttonPanel->height();
}

void MonitorFrame::setStateBarText(int index, const QString& text) {
    if (m_stateBarPanels[index]->text() != text) m_stateBarPanels[index]->setText(text);
}

void MonitorFrame::setStatus(StatusSlot slot, const QString& text) {
    m_ctx->status(slot, text);
}

void MonitorFrame::showMessage(const QString& text) {
    m_ctx->dialogs().inform(this, text);
}

QString MonitorFrame::gridCellText(int position) const {
    const GridCell cell = MonitorPairs::valueCell(position);
    return cellValueOrEmpty(cellText(cell.row, cell.col));
}

void MonitorFrame::showFrame() {
    if (!m_device) return;
    if (cellText(2, 0).isEmpty()) {
        gridType = m_device->typeCode;
        loadGridRows();
    }
    refreshGrid(7);
    // The drive's status as the device model holds it now: it was kept while the panel was shut.
    showStateText();
    showFaultName();
    const uint8_t opts = m_device->imageByte(devdata::kOptions);
    m_runReverseButton->setVisible(opts & 0x02);
    m_jogReverseButton->setVisible(opts & 0x04);
    m_jogForwardButton->setVisible(opts & 0x08);
    m_freeStopButton->setVisible(opts & 0x10);
    if (!(opts & 0x80) && !m_bottomShrunk) {
        m_bottomShrunk = true;
        m_frequencyLine->hide();
        m_buttonPanel->setFixedHeight(36);
    }
    m_device->setImageByte(devdata::kFlags, m_device->imageByte(devdata::kFlags) | 0x02);
    if (auto read = oneTimeReadFor(m_device->typeCode))
        m_ctx->bus().queueRequest(m_device->station(), 3, read->addr, read->count, 0);
}

std::vector<int> MonitorFrame::columnWidths() const {
    std::vector<int> w;
    w.reserve(4);
    for (int c = 0; c < 4; ++c)
        w.push_back(m_grid->columnWidth(c));
    return w;
}

void MonitorFrame::closeFrame() {
    if (m_ctx->changeBitSet(kChangeGrid)) {
        const std::vector<int> w = columnWidths();
        m_ctx->setGridWidths(gridWidthsToText(QList<int>(w.begin(), w.end())));
    }
    if (m_device) m_device->setImageByte(devdata::kFlags, m_device->imageByte(devdata::kFlags) & ~0x02);
}

void MonitorFrame::loadGridRows() {
    if (!m_ctx->openParamDb()) return;
    const QString fallback = defaultGridType(preferences().english);
    if (gridType.size() < 2) gridType = fallback;
    std::vector<MonitorRow> rows;
    QString error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        rows.clear();
        if (!m_ctx->loadRows(gridType, &rows, &error)) {
            showMessage(QString::number(rows.size()) + QStringLiteral("Database ") + error);
            return;
        }
        if (!rows.empty() || gridType == fallback) break;
        gridType = fallback;
    }
    if (rows.empty()) return;
    if (auto msg = tooManyRowsMessage(static_cast<int>(rows.size()))) {
        showMessage(*msg);
        return;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const GridCell title = m_pairs.placeRow(static_cast<int>(k), rows[k]);
        setCellText(title.row, title.col, rows[k].name.trimmed());
    }
}

void MonitorFrame::paintValues() {
    if (!m_device) return;
    bool longer = false;
    for (int i = 0; i < MonitorPairs::kPairs; ++i) {
        const uint16_t addr = m_pairs.address(i);
        const uint8_t code = static_cast<uint8_t>(m_pairs.code(i));
        const GridCell cell = MonitorPairs::valueCell(2 * i);
        // Off-line values are not presented as live: "-.-" in grey.
        longer |= setCellText(cell.row, cell.col,
                              m_offline ? QStringLiteral("-.-")
                                        : Device::formatValue(m_device->valueOf(addr), code));
        QTableWidgetItem* it = m_grid->item(cell.row - 1, cell.col);
        if (m_offline)
            it->setForeground(kOfflineColor);
        else
            it->setData(Qt::ForegroundRole, QVariant());
    }
    if (longer && isVisible()) fitValueColumns();
}

void MonitorFrame::showStateText() {
    if (!m_device) return;
    QLabel* l = m_stateBarPanels[1];
    if (m_offline) {
        setStateBarText(1, tr("off-line"));
        l->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold;"));
    } else {
        setStateBarText(1, m_device->stateText());
        l->setStyleSheet(QString());
    }
}

void MonitorFrame::setOffline(bool offline) {
    if (offline == m_offline) return;
    m_offline = offline;
    m_grid->setToolTip(offline ? tr("The drive does not answer: no live values") : QString());
    paintValues();
    showStateText();
}

void MonitorFrame::refreshGrid(uint16_t requestAddr) {
    if (!m_device) return;
    paintValues();
    if (requestAddr == 0xF002) {
        // Only a plausible maximum is taken: 0 or an unread register would break the units.
        const uint16_t max = m_device->valueOf(0xF00C);
        if (max != kNoValue && max >= 9) m_device->setImageWord(devdata::kMaxHz, max);
        return;
    }
    // The box and the slider show the drive's own set-point whenever the user is not editing
    // (focused, typed into, or the slider just moved); a poll never overwrites an edit, and
    // nothing is shown that the drive has not said.
    if (m_frequencyEdit->hasFocus() || m_userEditing || m_debounce.active()) return;
    const auto pos = m_pairs.frequencyPosition();
    if (!pos) return;
    const QString text = cellValueOrEmpty(gridCellText(*pos));
    if (text.isEmpty() || text == m_frequencyEdit->text()) return; // not read (yet): left as it is
    m_frequencyEdit->setText(text);
    m_boxShown = text;
    double value = 0;
    if (parseDecimal(text, &value)) {
        m_trackFromCode = true;
        m_frequencySlider->setValue(trackPositionFor(value, m_device->imageWord(devdata::kMaxHz)));
        m_trackFromCode = false;
    }
}

void MonitorFrame::showStatus(int bits) {
    if (!m_device) return;
    if (bits & 1) showFaultName();
    if (bits & 6) showStateText();
}

void MonitorFrame::showFaultName() {
    if (m_device->fault != 0 && m_device->fault != 1024) {
        const QString name = m_ctx->faultName(m_device);
        if (!name.isEmpty()) {
            setStateBarText(2, tr("current fault"));
            setStateBarText(3, name);
            return;
        }
    }
    clearFault();
}

void MonitorFrame::clearFault() {
    setStateBarText(2, QString());
    setStateBarText(3, QString());
}

void MonitorFrame::onSetFrequency() {
    if (!m_device) return;
    double value = 0;
    if (!parseDecimal(m_frequencyEdit->text(), &value)) {
        showMessage(QStringLiteral("input error"));
        return;
    }
    FreqRequest req;
    req.value = value;
    req.max = m_device->imageWord(devdata::kMaxHz);
    req.type = m_device->typeCode;
    req.last = m_lastSent;
    req.reg101 = m_device->valueOf(101);
    req.regF004 = m_device->valueOf(0xF004);
    req.regF003 = m_device->valueOf(0xF003);
    setStatus(StatusSlot::Activity, QStringLiteral("MAX HZ ") + QString::number(req.max));
    if (auto why = frequencyRangeMessage(value, req.max)) {
        // Outside 0 .. maximum: say the limit, put the box back, send nothing.
        restoreFrequencyBox();
        showMessage(*why);
        return;
    }
    const FreqOutcome out = computeFrequencySetting(req);
    if (out.hzSource) frequencySource = *out.hzSource;
    if (!out.logText.isEmpty()) logMessage(out.logText, QStringLiteral("parameter"), 0, 15);
    if (out.write &&
        !m_ctx->bus().queueRequest(m_device->station(), 6, out.write->reg, out.write->value, 0)) {
        // Not sent: "last" stays, so the same value can be sent once the link takes it.
        showMessage(commandNotSentText(m_ctx->bus().lastRefusal()));
        return;
    }
    m_lastSent = out.last;
    m_userEditing = false;
    if (!out.showResult) return;
    m_frequencyEdit->setText(out.boxText);
    m_boxShown = out.boxText;
    m_trackFromCode = true;
    m_frequencySlider->setValue(out.trackPos);
    m_trackFromCode = false;
    setStatus(StatusSlot::Notice, QStringLiteral("Send CMD ") + QString::number(m_lastSent));
}

void MonitorFrame::restoreFrequencyBox() {
    m_userEditing = false;
    m_frequencyEdit->setText(m_boxShown);
    double shown = 0;
    if (m_device && parseDecimal(m_boxShown, &shown)) {
        m_trackFromCode = true;
        m_frequencySlider->setValue(trackPositionFor(shown, m_device->imageWord(devdata::kMaxHz)));
        m_trackFromCode = false;
    }
}

bool MonitorFrame::reportRefusal() {
    if (!m_device || !m_device->commandRefused()) return false;
    showMessage(commandNotSentText(m_ctx->bus().lastRefusal()));
    return true;
}

void MonitorFrame::onTrackBarMoved(int pos) {
    if (m_trackFromCode || !m_device) return;
    m_frequencyEdit->setText(trackBarText(m_device->imageWord(devdata::kMaxHz), pos));
    m_debounce.restart();
    Timer1.start();
}

void MonitorFrame::Timer1Timer() {
    if (m_debounce.tick()) onSetFrequency();
    if (!m_debounce.active()) Timer1.stop();
}

void MonitorFrame::onRunForward() {
    if (!m_device) return;
    const QString why = m_device->runForward();
    if (!why.isEmpty()) {
        logMessage(why, QStringLiteral("parameter"), 0, 15);
        showMessage(why);
        return;
    }
    if (!reportRefusal()) expectRunning(true);
}

void MonitorFrame::onStop() {
    if (!m_device) return;
    m_jogging = false;
    m_device->stop();
    if (!reportRefusal()) expectRunning(false);
}

void MonitorFrame::onRunReverseOrLoad() {
    if (!m_device) return;
    if (!m_ctx->oscill && !preferences().english) { // the button loads the compressor
        m_device->loadCompressor();
        reportRefusal();
        return;
    }
    m_device->runReverse();
    if (!reportRefusal()) expectRunning(true);
}

void MonitorFrame::onJogForward() {
    startJog(true);
}

void MonitorFrame::onJogReverse() {
    startJog(false);
}

void MonitorFrame::startJog(bool forward) {
    if (!m_device) return;
    const bool queued = forward ? m_device->jogForward() : m_device->jogReverse();
    m_jogging = queued;
    reportRefusal();
}

void MonitorFrame::onJogReleased() {
    m_menuJog.stop();
    if (!m_jogging || !m_device) return;
    m_jogging = false;
    m_device->stop();
    reportRefusal();
}

void MonitorFrame::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // A held jog button whose release the window will never see (the window lost focus) stops.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_jogging) onJogReleased();
}

void MonitorFrame::expectRunning(bool running) {
    if (!m_device || m_device->commandRefused()) return;
    m_expectRunning = running;
    m_runCheck.start();
}

QString MonitorFrame::runStateProblem() const {
    if (!m_device || !m_expectRunning) return {};
    const bool running = m_device->runningValue != 0;
    if (running == *m_expectRunning) return {};
    if (!*m_expectRunning) return tr("The drive did not stop within %1 s").arg(kRunCheckMs / 1000);
    // The usual cause: the drive takes its run commands from the keypad or terminals.
    const uint16_t source = m_device->valueOf(0xF002);
    if (source != kNoValue && source != 2)
        return tr("The drive did not start: its command source is not the bus (P0.02 = %1)").arg(source);
    return tr("The drive did not start within %1 s").arg(kRunCheckMs / 1000);
}

void MonitorFrame::checkRunState() {
    const QString problem = runStateProblem();
    m_expectRunning.reset();
    if (problem.isEmpty()) return;
    logMessage(problem, QStringLiteral("RunCheck"), 0, 20);
    showMessage(problem);
}

void MonitorFrame::onFreeStop() {
    if (!m_device) return;
    m_device->freeStop();
    if (reportRefusal()) return;
    clearFault();
}

void MonitorFrame::onResetFault() {
    if (!m_device) return;
    if (m_device->resetFault()) {
        clearFault();
        return;
    }
    if (!reportRefusal()) showMessage(tr("not faults and cannot be reset button！"));
}

void MonitorFrame::onFactoryDefaults() {
    if (m_device && !isInFamily(m_device->typeCode, family::kWQ) && m_ctx->windows())
        m_ctx->windows()->openFactoryDefaults(m_device);
}

void MonitorFrame::onSelfLearning() {
    if (!m_device) return;
    if (isInFamily(m_device->typeCode, "KR31E MV3E KR31PE AC60E MV5E")) {
        showMessage(tr("This converter not support motor self-learning"));
        return;
    }
    if (AppWindows* windows = m_ctx->windows()) windows->openSelfLearning(m_device);
}

void MonitorFrame::onFindFaultCode() {
    if (!m_device) return;
    QString answer;
    const bool ok = m_ctx->dialogs().prompt(this, QStringLiteral("find fault"),
                                            QStringLiteral("input fault code"), &answer);
    if (!ok || answer.isEmpty()) return;
    for (QChar c : answer)
        if (!c.isDigit()) return;
    bool num = false;
    const uint v = answer.toUInt(&num);
    if (!num || v > 65535) return;
    m_device->fault = static_cast<uint16_t>(v);
    setStateBarText(3, m_ctx->faultName(m_device));
}

void MonitorFrame::onGridDoubleClick() {
    if (!m_ctx->monitorGridEdit()) return;
    if (clickedRow < 1 || clickedRow > 6) return;
    const bool left = clickedCol <= 1;
    const QString title = cellText(clickedRow, left ? 0 : 2);
    const int position = left ? 2 * clickedRow - 1 : 2 * clickedRow;
    const int pair = position - 1;
    if (m_ctx->editMonitorRow(this, title, position, m_pairs.address(pair), m_pairs.code(pair)))
        loadGridRows();
}

void MonitorFrame::onStateBarDoubleClick() {
    if (!m_ctx->monitorGridEdit() || !m_device) return;
    // The family whose names the status bar shows for this drive (a compressor's own names too).
    m_ctx->editFaultName(this, faultFamilyName(m_device->typeCode, preferences().english));
}

bool MonitorFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        clickedRow = m_grid->rowAt(p.y()) + 1; // designed numbering: data rows start at 1
        clickedCol = m_grid->columnAt(p.x());
    } else if (watched == m_grid->horizontalHeader()->viewport() &&
               event->type() == QEvent::MouseButtonPress) {
        m_widthsAtPress = columnWidths();
    } else if (watched == m_grid->horizontalHeader()->viewport() &&
               event->type() == QEvent::MouseButtonRelease) {
        // A release on the header row after the widths changed ends a column resize.
        clickedRow = 0;
        if (!m_widthsAtPress.empty() && m_widthsAtPress != columnWidths()) m_ctx->setChangeBit(kChangeGrid);
        m_widthsAtPress.clear();
    } else if ((watched == m_stateBar || watched == m_stateBarPanels[0] || watched == m_stateBarPanels[1] ||
                watched == m_stateBarPanels[2] || watched == m_stateBarPanels[3]) &&
               event->type() == QEvent::MouseButtonDblClick) {
        onStateBarDoubleClick();
        return true;
    } else if (watched == m_frequencyLabel && event->type() == QEvent::MouseButtonRelease) {
        onFindFaultCode();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
