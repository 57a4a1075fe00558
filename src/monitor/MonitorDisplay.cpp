/*
 * Builds a table of name and value columns above a bar of labels and fills both from one drive's
 * model. loadGridRows writes the titles and hands each database row to m_pairs; paintValues later
 * takes addresses and format codes from there, so the rows have to be loaded first. The off-line
 * flag steers both the values and the state text, and setOffline redraws the two when it flips.
 * Column widths start from the shared setting, shift to make room for long values, and return to
 * the context when the frame closes after a header drag.
 */
#include "MonitorDisplay.h"

#include "DeviceFamilies.h"
#include "Dialogs.h"
#include "GridWidths.h"
#include "Preferences.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {
// Together 134 + 98 + 160 + 93 = 485 pixels, the designed width of the monitoring frame.
const std::vector<int> kDesignedWidths{134, 98, 160, 93};
const int kSBarWidths[4] = {110, 120, 110, 50};
// Bit of the context's change mask: a header drag sets it, and saveColumnWidths stores nothing
// while it is clear.
constexpr uint16_t kChangeGrid = 0x0001;
// No column may grow so wide that the value column next to it leaves the frame.
constexpr int kMaxColumnWidth = 240;
constexpr int kMinColumnWidth = 30;
const QColor kOfflineColor(0x80, 0x80, 0x80);
} // namespace

// The grid and labels must exist before applyCaptions writes into them. Stored widths are forced
// into 30..240, so 300 becomes 240 and 5 becomes 30; with fewer than three entries the remaining
// columns keep the default of 30.
MonitorDisplay::MonitorDisplay(MonitorContext* ctx, Device* device, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_device(device) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    buildGrid(lay);
    buildStateBar(lay);
    applyCaptions();
    const QList<int> w =
        gridWidthsFromText(m_ctx->gridWidths(), QList<int>(kDesignedWidths.begin(), kDesignedWidths.end()));
    // The last column stretches over what the others leave (its stored width is kept for saving).
    for (int c = 0; c < 3 && c < w.size(); ++c)
        m_grid->setColumnWidth(c, std::clamp(w[c], kMinColumnWidth, kMaxColumnWidth));
}

void MonitorDisplay::buildGrid(QVBoxLayout* lay) {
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
    // Each cell gets its item here because setCellText, paintValues and fitValueColumns use item()
    // without a null test.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem;
            if (c % 2 == 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    lay->addWidget(m_grid, 1);
    // Table rows count from 0, the designed numbering from 1. The position is stored before the
    // signal goes out, since the frame's slot reads it.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        clickedRow = r + 1;
        clickedCol = c;
        emit gridDoubleClicked();
    });
}

void MonitorDisplay::buildStateBar(QVBoxLayout* lay) {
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
}

void MonitorDisplay::applyCaptions() {
    m_grid->setHorizontalHeaderLabels(
        {tr("Parameter name", "real-time"), tr("Value"), tr("Parameter name"), tr("Value")});
    setStateBarText(0, tr("current state"));
    // The Chinese bar has no caption before the fault.
    setStateBarText(2, preferences().english ? tr("current fault") : QString());
}

// Stores the widths as they stand now, including any shift made by fitValueColumns; such a shift
// alone does not set the bit.
void MonitorDisplay::saveColumnWidths() {
    if (m_ctx->changeBitSet(kChangeGrid)) {
        const std::vector<int> w = columnWidths();
        m_ctx->setGridWidths(gridWidthsToText(QList<int>(w.begin(), w.end())));
    }
}

// Takes data rows 1 to 6 and refuses the header row 0. The result compares character counts, not
// pixels: "9.5" to "10.5" gives true, "10.5" to "-.-" gives false, as does unchanged text.
bool MonitorDisplay::setCellText(int row, int col, const QString& text) {
    if (row < 1 || row > 6 || col < 0 || col > 3) return false;
    QTableWidgetItem* it = m_grid->item(row - 1, col);
    if (it->text() == text) return false;
    const bool longer = text.size() > it->text().size();
    it->setText(text);
    return longer;
}

void MonitorDisplay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitValueColumns();
}

// Moves pixels between columns while keeping their sum. With widths 134, 98, 160, 93 and needs
// 120, 120, 150, 80, column 1 lacks 22: column 2 gives its spare 10, column 0 gives 12, and the
// result is 122, 120, 150, 93.
void MonitorDisplay::fitValueColumns() {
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
    // Can be negative when the other columns overflow: 485 - 240 - 98 - 160 = -13. The deficit of
    // column 3 then includes the overflow, so the donors also pay for bringing it back into view.
    w[3] = m_grid->viewport()->width() - w[0] - w[1] - w[2];
    // A donor gives no more than its room above its own need, and nothing if it is too narrow
    // itself. The amount must not be negative, or std::clamp would get crossed bounds; the deficit
    // test in the loop ensures that.
    auto take = [&](int c, int amount) {
        const int given = std::clamp(w[size_t(c)] - need[size_t(c)], 0, amount);
        w[size_t(c)] -= given;
        return given;
    };
    bool moved = false;
    // The name columns are asked first and the other value column last, so one value is not cut to
    // show the other.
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
    // Column 3 is left out: as the stretched last section it takes what the others leave.
    for (int c = 0; c < 3; ++c)
        m_grid->setColumnWidth(c, w[size_t(c)]);
}

QString MonitorDisplay::cellText(int row, int col) const {
    if (col < 0 || col > 3) return {};
    if (row == 0)
        return m_grid->horizontalHeaderItem(col) ? m_grid->horizontalHeaderItem(col)->text() : QString();
    if (row < 1 || row > 6) return {};
    return m_grid->item(row - 1, col)->text();
}

QString MonitorDisplay::stateBarText(int index) const {
    return index >= 0 && index < 4 ? m_stateBarPanels[index]->text() : QString();
}

void MonitorDisplay::setStateBarText(int index, const QString& text) {
    if (m_stateBarPanels[index]->text() != text) m_stateBarPanels[index]->setText(text);
}

void MonitorDisplay::showMessage(const QString& text) {
    m_ctx->dialogs().inform(this, text);
}

QString MonitorDisplay::gridCellText(int position) const {
    const GridCell cell = MonitorPairs::valueCell(position);
    return cellValueOrEmpty(cellText(cell.row, cell.col));
}

std::vector<int> MonitorDisplay::columnWidths() const {
    std::vector<int> w;
    w.reserve(4);
    for (int c = 0; c < 4; ++c)
        w.push_back(m_grid->columnWidth(c));
    return w;
}

// The cells stay as they were when the database does not open, the query fails, or there are no
// rows or too many. gridType may still change, and it stays on the fallback type once that has
// been tried.
void MonitorDisplay::loadGridRows() {
    if (!m_ctx->openParamDb()) return;
    const QString fallback = defaultGridType(preferences().english);
    if (gridType.size() < 2) gridType = fallback;
    std::vector<MonitorRow> rows;
    QString error;
    // The second round runs when the first type has no rows and is not the fallback itself.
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

void MonitorDisplay::paintValues() {
    if (!m_device) return;
    // The |= below does not short-circuit, so every cell is written; longer || setCellText(...)
    // would stop updating after the first text that grew.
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
    // Fitting needs the real viewport width, so a hidden grid waits for showEvent. Shorter texts
    // do not trigger it, which keeps the columns from jumping with the values.
    if (longer && isVisible()) fitValueColumns();
}

void MonitorDisplay::showStateText() {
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

// Each reply calls this with false, so an unchanged state returns at once. The flag has to change
// before the two redraws, because both read it.
void MonitorDisplay::setOffline(bool offline) {
    if (offline == m_offline) return;
    m_offline = offline;
    m_grid->setToolTip(offline ? tr("The drive does not answer: no live values") : QString());
    paintValues();
    showStateText();
}

// Mask value 1 refreshes the fault, 2 and 4 the state: 5 does both, 2 the state alone.
void MonitorDisplay::showStatus(int bits) {
    if (!m_device) return;
    if (bits & 1) showFaultName();
    if (bits & 6) showStateText();
}

// Needs a live device, which showStatus and the frame's showFrame check first. Codes 0 and 1024
// count as no fault here, and a code without a name also clears the panels, so an earlier name
// does not linger.
void MonitorDisplay::showFaultName() {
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

void MonitorDisplay::clearFault() {
    setStateBarText(2, QString());
    setStateBarText(3, QString());
}

bool MonitorDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // rowAt gives -1 where there is no row, which becomes 0, a row the frame ignores on a
        // double-click.
        clickedRow = m_grid->rowAt(p.y()) + 1; // designed numbering: data rows start at 1
        clickedCol = m_grid->columnAt(p.x());
    } else if (watched == m_grid->horizontalHeader()->viewport() &&
               event->type() == QEvent::MouseButtonPress) {
        // Compared on release, to tell a column resize from a plain click on the header.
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
        emit stateBarDoubleClicked();
        // Consumed, as a double-click on a label would otherwise travel on to the bar, whose
        // filter would emit the signal again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
