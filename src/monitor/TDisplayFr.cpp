/*
 * Shows the live values of one drive and sends the user's commands to it. LoadGridRows fills
 * FPairs with the rows for the drive type, and FlashGrid uses FPairs to find the register and
 * format behind each value cell. Commands go out through D5 or AddCmd; a typed frequency and a
 * moved slider both end in But_HzClick, the slider by way of a debounce timer. Services of the
 * host are callbacks in FCtx that may be unset, so they are tested before use. ShowEx and CloseEx
 * form a pair around the time the frame is visible.
 */
#include "TDisplayFr.h"

#include "LinkWorld.h"
#include "ParseDecimal.h"
#include "TDeviceClass.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Fallback widths for StrToGrid. They add up to the design width: 134 + 98 + 160 + 93 = 485.
const std::vector<int> kDesignedWidths{134, 98, 160, 93};
// Minimum widths of the four state bar labels; the last label also takes all the spare width.
const int kSBarWidths[4] = {110, 120, 110, 50};
// Change bit for the column widths: set by eventFilter after a resize, tested by CloseEx before it
// stores the widths.
constexpr uint16_t kChangeGrid = 0x0001;
} // namespace

// ctx must not be null, since it is used at once; device may be null, and the handlers then do
// nothing. buildControls has to run before applyCaptions and the column widths, which write into
// the widgets it creates.
TDisplayFr::TDisplayFr(MonitorContext* ctx, TDeviceClass* device, QWidget* parent)
    : QFrame(parent), D5(device), FCtx(ctx) {
    setObjectName(QStringLiteral("DisplayFr1"));
    QFont f = font();
    if (!FCtx->fontFamily.isEmpty()) f.setFamily(FCtx->fontFamily);
    // The designed frame is 485 pixels wide; common Linux fonts run wider than the one it was
    // drawn with, so the frame uses a slightly smaller size to keep its captions whole.
    f.setPixelSize(14);
    setFont(f);
    resize(kDesignWidth, kDesignHeight);
    buildControls();
    applyCaptions();
    // Without a stored text the empty string goes to StrToGrid together with the designed widths
    // as its default.
    const QString widths = FCtx->gridWidthText ? *FCtx->gridWidthText : QString();
    const QList<int> w = StrToGrid(widths, QList<int>(kDesignedWidths.begin(), kDesignedWidths.end()));
    // The double limit tolerates a list of the wrong length: extra widths are ignored, and missing
    // ones leave the column as it is.
    for (int c = 0; c < 4 && c < w.size(); ++c)
        RGrid->setColumnWidth(c, w[c]);
    HzSource = kUnreadRegister;
    // The period at which Timer1Timer advances the slider debounce; the timer stays stopped until
    // the slider is moved.
    Timer1.setInterval(280);
    connect(&Timer1, &QTimer::timeout, this, &TDisplayFr::Timer1Timer);
}

void TDisplayFr::buildControls() {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    RGrid = new QTableWidget(6, 4, this);
    RGrid->setObjectName(QStringLiteral("RGrid"));
    RGrid->verticalHeader()->hide();
    RGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RGrid->setSelectionMode(QAbstractItemView::NoSelection);
    RGrid->setFocusPolicy(Qt::NoFocus);
    RGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    RGrid->horizontalHeader()->setHighlightSections(false);
    RGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Without tracking, move events would arrive only while a button is held, and eventFilter
    // could not keep iRow and iCol under the pointer.
    RGrid->setMouseTracking(true);
    // A table receives its mouse events on the viewport, so a filter on RGrid itself would not see
    // them.
    RGrid->viewport()->installEventFilter(this);
    RGrid->horizontalHeader()->viewport()->installEventFilter(this);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c) {
            // Each cell gets its item here because setCellText and cellText use the item without a
            // null test. The odd columns hold the values and are right-aligned.
            auto* item = new QTableWidgetItem;
            if (c % 2 == 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            RGrid->setItem(r, c, item);
        }
    lay->addWidget(RGrid, 1);

    SBar = new QWidget(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    auto* sl = new QHBoxLayout(SBar);
    sl->setContentsMargins(1, 1, 1, 1);
    sl->setSpacing(2);
    QFont sf = SBar->font();
    sf.setPointSize(10);
    SBar->setFont(sf);
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(SBar);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(i == 3 ? kSBarWidths[i] : kSBarWidths[i]);
        l->setObjectName(QStringLiteral("SBarPanel%1").arg(i));
        sl->addWidget(l, i == 3 ? 1 : 0);
        FSBarPanels[i] = l;
    }
    // The labels cover most of the bar and get the mouse events first, so the bar and its four
    // labels all need the filter.
    SBar->installEventFilter(this);
    for (auto* l : FSBarPanels)
        l->installEventFilter(this);
    lay->addWidget(SBar);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kBottomHeight);
    auto* pl = new QVBoxLayout(Panel1);
    pl->setContentsMargins(3, 3, 3, 3);
    pl->setSpacing(3);
    auto* line1 = new QHBoxLayout;
    line1->setSpacing(2);
    // Each call appends to line1, so the order of the calls below is the order on screen, with
    // Button3 leftmost.
    auto makeButton = [&](const char* name) {
        auto* b = new QPushButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(40);
        line1->addWidget(b);
        return b;
    };
    Button3 = makeButton("Button3");
    Button1 = makeButton("Button1");
    Button2 = makeButton("Button2");
    Button4 = makeButton("Button4");
    Button5 = makeButton("Button5");
    Button6 = makeButton("Button6");
    Button7 = makeButton("Button7");
    line1->addStretch(1);
    pl->addLayout(line1);

    // The frequency controls share one parent widget so that ShowEx can hide them in a single
    // step.
    FHzLine = new QWidget(Panel1);
    auto* line2 = new QHBoxLayout(FHzLine);
    line2->setContentsMargins(0, 0, 0, 0);
    line2->setSpacing(4);
    Label1 = new QLabel(FHzLine);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->installEventFilter(this);
    Ed_Hz = new QLineEdit(FHzLine);
    Ed_Hz->setObjectName(QStringLiteral("Ed_Hz"));
    Ed_Hz->setFixedWidth(70);
    But_Hz = new QPushButton(FHzLine);
    But_Hz->setObjectName(QStringLiteral("But_Hz"));
    But_Hz->setAutoDefault(false);
    TrackBar1 = new QSlider(Qt::Horizontal, FHzLine);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 100);
    // valueChanged is connected further down, so setting this start value does not send a
    // frequency to the drive.
    TrackBar1->setValue(20);
    TrackBar1->setTickPosition(QSlider::NoTicks);
    line2->addWidget(Label1);
    line2->addWidget(Ed_Hz);
    line2->addWidget(But_Hz);
    line2->addWidget(TrackBar1, 1);
    pl->addWidget(FHzLine);
    lay->addWidget(Panel1);

    PMenu = new QMenu(this);
    PMenu->setObjectName(QStringLiteral("PMenu"));
    // The list gives the order in the menu, while the index stays equal to the number in the
    // object name. FN[0] remains null.
    for (int i : {1, 2, 6, 7, 3, 4, 5}) {
        FN[i] = PMenu->addAction(QString());
        FN[i]->setObjectName(QStringLiteral("N%1").arg(i));
    }

    connect(Button1, &QPushButton::clicked, this, &TDisplayFr::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TDisplayFr::Button2Click);
    // The menu opens on press, not on click. The open popup takes the mouse release, so the button
    // has to be raised by hand or it would stay drawn as pressed.
    connect(Button3, &QPushButton::pressed, this, [this] {
        PMenu->popup(Button3->mapToGlobal(QPoint(0, Button3->height())));
        Button3->setDown(false);
    });
    connect(Button4, &QPushButton::clicked, this, &TDisplayFr::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TDisplayFr::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TDisplayFr::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TDisplayFr::Button7Click);
    // Four menu entries share a slot with a button: 3 with Button5, 4 with Button6, 6 with Button7
    // and 7 with Button4. A change in one of those slots affects both ways in.
    connect(FN[1], &QAction::triggered, this, &TDisplayFr::N1Click);
    connect(FN[2], &QAction::triggered, this, &TDisplayFr::N2Click);
    connect(FN[3], &QAction::triggered, this, &TDisplayFr::Button5Click);
    connect(FN[4], &QAction::triggered, this, &TDisplayFr::Button6Click);
    connect(FN[5], &QAction::triggered, this, &TDisplayFr::N5Click);
    connect(FN[6], &QAction::triggered, this, &TDisplayFr::Button7Click);
    connect(FN[7], &QAction::triggered, this, &TDisplayFr::Button4Click);
    connect(But_Hz, &QPushButton::clicked, this, &TDisplayFr::But_HzClick);
    connect(Ed_Hz, &QLineEdit::returnPressed, this, &TDisplayFr::But_HzClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &TDisplayFr::TrackBar1Change);
    // Qt counts data rows from 0; iRow counts them from 1, because 0 stands for the header row.
    connect(RGrid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        iRow = r + 1;
        iCol = c;
        gridDoubleClick();
    });
}

// Runs once, from the constructor, so the language and the callbacks in FCtx must be set before
// the frame is created.
void TDisplayFr::applyCaptions() {
    const bool en = FCtx->English;
    const QStringList head = en ? QStringList{"Parameter name", "Value", "Parameter name", "Value"}
                                : QStringList{"实时参数名称", "值", "参数名称", "值"};
    RGrid->setHorizontalHeaderLabels(head);
    // In Chinese without oscill, Button1 reads as start and Button4 as load. Button4Click tests
    // that load caption to choose its action, so the two texts must stay identical.
    const bool chineseLoad = !en && !FCtx->oscill;
    Button1->setText(en ? "FWD" : (chineseLoad ? "启动" : "正转"));
    Button2->setText(en ? "Stop" : "停止");
    Button3->setText(en ? "More▼" : "更多▼");
    Button4->setText(en ? "REV" : (chineseLoad ? "加载" : "反转"));
    Button5->setText(en ? "P_FWD" : "正转点动");
    Button6->setText(en ? "P_REV" : "反转点动");
    Button7->setText(en ? "FStop" : "自由停车");
    Button3->setToolTip(en ? "Shortcuts to commonly used actions" : "常用操作的快捷方式");
    Label1->setText(en ? "Set frequency" : "频率调节(Hz)");
    But_Hz->setText(en ? "Set" : "设置");
    // The empty first entry lines the tables up with FN, whose used indexes run from 1 to 7.
    const char* zh[8] = {"",         "复位",       "恢复出厂设置", "正转点动",
                         "反转点动", "电机自学习", "自由停车",     "反转"};
    const char* enN[8] = {"",           "Reset",        "Default set", "Jog forward", "Jog reverse",
                          "Self-learn", "Free parking", "Reverse"};
    for (int i = 1; i <= 7; ++i)
        FN[i]->setText(QString::fromUtf8(en ? enN[i] : zh[i]));
    // An entry whose dialog callback is unset at this point stays disabled.
    FN[2]->setEnabled(static_cast<bool>(FCtx->openFactoryDefaults));
    FN[5]->setEnabled(static_cast<bool>(FCtx->openSelfLearning));
    setSBar(0, en ? "current state" : "当前状态");
    setSBar(2, en ? "current fault" : QString());
}

// Rows count from 1, so row 1 is table row 0, and the header cannot be written here. Positions
// outside the grid are ignored, and an unchanged text is not set again, which spares repaints on
// each refresh.
void TDisplayFr::setCellText(int row, int col, const QString& text) {
    if (row < 1 || row > 6 || col < 0 || col > 3) return;
    QTableWidgetItem* it = RGrid->item(row - 1, col);
    if (it->text() != text) it->setText(text);
}

// Uses the numbering of setCellText plus row 0 for the header titles. A position outside the grid
// gives an empty string.
QString TDisplayFr::cellText(int row, int col) const {
    if (col < 0 || col > 3) return {};
    if (row == 0)
        return RGrid->horizontalHeaderItem(col) ? RGrid->horizontalHeaderItem(col)->text() : QString();
    if (row < 1 || row > 6) return {};
    return RGrid->item(row - 1, col)->text();
}

QString TDisplayFr::sbarText(int index) const {
    return index >= 0 && index < 4 ? FSBarPanels[index]->text() : QString();
}

int TDisplayFr::bottomHeight() const {
    return Panel1->height();
}

// index is not checked and must lie in 0..3. An unchanged text is left alone.
void TDisplayFr::setSBar(int index, const QString& text) {
    if (FSBarPanels[index]->text() != text) FSBarPanels[index]->setText(text);
}

// Writes to the host's status line, not to SBar; the text is dropped when the callback is unset.
void TDisplayFr::setStatus(int index, const QString& text) {
    if (FCtx->statusText) FCtx->statusText(index, text);
}

// The host's callback takes the place of the modal box when it is set.
void TDisplayFr::showMessage(const QString& text) {
    if (FCtx->message)
        FCtx->message(this, text);
    else
        QMessageBox::information(this, QString(), text);
}

// position is the doubled pair index that FlashGrid also gives to valueCell: pair 3 is position 6.
QString TDisplayFr::GridCellStr(int position) const {
    const GridCell cell = MonitorPairs::valueCell(position);
    return cellValueOrEmpty(cellText(cell.row, cell.col));
}

// The device options are applied on each showing, but the grid rows are loaded only while they are
// missing.
void TDisplayFr::ShowEx() {
    if (!D5) return;
    // An empty title in row 2 is taken as "not loaded yet". When LoadGridRows gives up, for
    // instance without a connection, the title stays empty and the next showing tries again.
    if (cellText(2, 0).isEmpty()) {
        TypeS = D5->sType;
        LoadGridRows();
    }
    FlashGrid(7);
    // Each bit enables one control. With 0x92 (bits 0x80, 0x10 and 0x02), Button4 and Button7 are
    // visible, Button5 and Button6 are hidden, and the frequency line stays.
    const uint8_t opts = D5->GetToByte(devdata::kOptions);
    Button4->setVisible(opts & 0x02);
    Button6->setVisible(opts & 0x04);
    Button5->setVisible(opts & 0x08);
    Button7->setVisible(opts & 0x10);
    // The shrink happens once and is not undone. TPanelEx::ShowEx recognises it by the bottom
    // height, so 36 must stay below its limit of 40.
    if (!(opts & 0x80) && !FBottomShrunk) {
        FBottomShrunk = true;
        FHzLine->hide();
        Panel1->setFixedHeight(36);
    }
    // Sets one bit and keeps the others; CloseEx clears the same bit.
    D5->SetToByte(devdata::kFlags, D5->GetToByte(devdata::kFlags) | 0x02);
    if (auto read = oneTimeReadFor(D5->sType)) AddCmd(D5->DevID(), 3, read->addr, read->count, 0);
}

std::vector<int> TDisplayFr::columnWidths() const {
    std::vector<int> w;
    for (int c = 0; c < 4; ++c)
        w.push_back(RGrid->columnWidth(c));
    return w;
}

// Column widths are stored here and not at the time of the resize, and only when the change bit is
// set and there is a text to store them in.
void TDisplayFr::CloseEx() {
    if (FCtx->changeBitSet && FCtx->changeBitSet(kChangeGrid) && FCtx->gridWidthText)
        {
        const std::vector<int> w = columnWidths();
        *FCtx->gridWidthText = GridToStr(QList<int>(w.begin(), w.end()));
    }
    if (D5) D5->SetToByte(devdata::kFlags, D5->GetToByte(devdata::kFlags) & ~0x02);
}

// Fetches the rows for TypeS and writes their titles. Each early return comes before the first
// title is written, so a failure leaves the grid as it was.
void TDisplayFr::LoadGridRows() {
    if (!FCtx->ISConnect || !FCtx->ISConnect() || !FCtx->loadRows) return;
    const QString fallback = defaultGridType(FCtx->English);
    // A type name of fewer than two characters cannot select rows, so the default type for the
    // language is used.
    if (TypeS.size() < 2) TypeS = fallback;
    std::vector<MonitorRow> rows;
    QString error;
    // The second pass serves a type that has no rows of its own: TypeS is switched to the default
    // and read again. When TypeS already is the default, an empty result ends the loop at once. A
    // failed read is reported and not retried.
    for (int attempt = 0; attempt < 2; ++attempt) {
        rows.clear();
        if (!FCtx->loadRows(TypeS, &rows, &error)) {
            showMessage(QString::number(rows.size()) + QStringLiteral("Database ") + error);
            return;
        }
        if (!rows.empty() || TypeS == fallback) break;
        TypeS = fallback;
    }
    if (rows.empty()) return;
    // The count is checked before placing, as the grid has a fixed number of cells.
    if (auto msg = tooManyRowsMessage(static_cast<int>(rows.size()))) {
        showMessage(*msg);
        return;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        // Row k gets its place in FPairs and its title cell in one step, so that the values
        // FlashGrid shows later stand beside the right title.
        const GridCell title = FPairs.placeRow(static_cast<int>(k), rows[k]);
        setCellText(title.row, title.col, rows[k].name.trimmed());
    }
}

// Called with the address of the request that was answered. It redraws all value cells, then the
// fault and the state if they changed, and at last fills the frequency box if that is empty.
void TDisplayFr::FlashGrid(uint16_t requestAddr) {
    if (!D5) return;
    for (int i = 0; i < MonitorPairs::kPairs; ++i) {
        // GDa holds two words per pair, the register address and then the format code. Pair 3 uses
        // GDa[6] and GDa[7].
        const uint16_t addr = FPairs.GDa[2 * i];
        const uint8_t code = static_cast<uint8_t>(FPairs.GDa[2 * i + 1]);
        const GridCell cell = MonitorPairs::valueCell(2 * i);
        setCellText(cell.row, cell.col, TDeviceClass::ValToStr(D5->getvLVal(addr), code));
    }
    // The result is a bit mask: bit 1 redraws the fault, and bit 2 or 4 redraws the state. A
    // result of 5 does both.
    const int change = D5->findStateChange(requestAddr);
    if (change & 1) showFaultName();
    if (change & 6) {
        setSBar(1, D5->getState(FCtx->English));
        if (FCtx->flashAnimation) FCtx->flashAnimation(D5);
    }
    if (requestAddr == 0xF002) {
        // Only a plausible maximum is taken: 0 or an unread register would break the units.
        const uint16_t max = D5->getvLVal(0xF00C);
        if (max != kUnreadRegister && max >= 9) D5->SetDataWord(devdata::kMaxHz, max);
        return;
    }
    // Only an empty box is filled, so a refresh does not overwrite what the user is typing. If the
    // frequency cell has no text yet, the box stays empty and the next refresh tries again.
    if (Ed_Hz->text().isEmpty()) {
        QString text = QStringLiteral("50.00");
        if (auto pos = FPairs.frequencyPosition()) text = GridCellStr(*pos);
        Ed_Hz->setText(text);
        double value = 0;
        if (ParseDecimal(text, &value)) {
            // The flag keeps TrackBar1Change from treating this move as the user's and sending the
            // value back to the drive.
            FTrackFromCode = true;
            TrackBar1->setValue(trackPositionFor(value, D5->RightToWord(devdata::kMaxHz)));
            FTrackFromCode = false;
        }
    }
}

// The caller must have checked D5. Codes 0 and 1024 count as no fault, and a code without a name
// also empties the two fault panels.
void TDisplayFr::showFaultName() {
    if (D5->Fault != 0 && D5->Fault != 1024) {
        const QString name = FCtx->faultName ? FCtx->faultName(D5) : QString();
        if (!name.isEmpty()) {
            setSBar(2, FCtx->English ? "current fault" : "当前故障");
            setSBar(3, name);
            return;
        }
    }
    clearFault();
}

// Empties the display only; D5->Fault keeps its value.
void TDisplayFr::clearFault() {
    setSBar(2, QString());
    setSBar(3, QString());
}

// Collects the entry and the device's registers, lets computeFrequencySetting decide, and then
// carries out the parts of the outcome that are present: source, log line, write command and new
// display.
void TDisplayFr::But_HzClick() {
    if (!D5) return;
    double value = 0;
    if (!ParseDecimal(Ed_Hz->text(), &value)) {
        showMessage(QStringLiteral("input error"));
        return;
    }
    FreqRequest req;
    req.value = value;
    req.max = D5->RightToWord(devdata::kMaxHz);
    req.type = D5->sType;
    req.last = FLastSent;
    req.reg101 = D5->getvLVal(101);
    req.regF004 = D5->getvLVal(0xF004);
    req.regF003 = D5->getvLVal(0xF003);
    setStatus(7, QStringLiteral("MAX HZ ") + QString::number(req.max));
    const FreqOutcome out = computeFrequencySetting(req);
    if (out.hzSource) HzSource = *out.hzSource;
    if (!out.logText.isEmpty()) AddMess(out.logText, QStringLiteral("parameter"), 0, 15);
    if (out.write) AddCmd(D5->DevID(), 6, out.write->reg, out.write->value, 0);
    // Stored before the early return below, so the next request carries it in req.last even when
    // this one shows nothing.
    FLastSent = out.last;
    if (!out.showResult) return;
    Ed_Hz->setText(out.boxText);
    // The box and slider now show the computed result; the flag stops the slider from starting
    // another send.
    FTrackFromCode = true;
    TrackBar1->setValue(out.trackPos);
    FTrackFromCode = false;
    setStatus(6, QStringLiteral("Send CMD ") + QString::number(FLastSent));
}

// A move by the user changes only the box at first. Each further move restarts both the debounce
// and the timer period, so a drag does not send a command for each step.
void TDisplayFr::TrackBar1Change(int pos) {
    if (FTrackFromCode || !D5) return;
    Ed_Hz->setText(trackBarText(D5->RightToWord(devdata::kMaxHz), pos));
    FDebounce.restart();
    Timer1.start();
}

// When the debounce has run out, the box text is sent as if the button had been clicked. The timer
// stops itself once nothing is pending.
void TDisplayFr::Timer1Timer() {
    if (FDebounce.tick()) But_HzClick();
    if (!FDebounce.active()) Timer1.stop();
}

void TDisplayFr::Button1Click() {
    if (!D5) return;
    // An empty answer means that the run command was accepted; otherwise the text is the reason,
    // and it is logged.
    const QString why = D5->Run();
    if (!why.isEmpty()) AddMess(why, QStringLiteral("parameter"), 0, 15);
}

void TDisplayFr::Button2Click() {
    if (D5) D5->Stop();
}

void TDisplayFr::Button4Click() {
    if (!D5) return;
    // The caption selects the action, so this literal must match the one in applyCaptions. With
    // another caption the click runs the drive in reverse.
    if (Button4->text() == QStringLiteral("加载"))
        D5->addLoad();
    else
        D5->RunRev();
}

void TDisplayFr::Button5Click() {
    if (D5) D5->FWDJog();
}

void TDisplayFr::Button6Click() {
    if (D5) D5->REVJog();
}

void TDisplayFr::Button7Click() {
    if (!D5) return;
    D5->StopFree();
    clearFault();
}

void TDisplayFr::N1Click() {
    if (!D5) return;
    // The fault panels are emptied only after Reset reports success; a refusal leaves them and
    // shows a message.
    if (!D5->Reset())
        showMessage(FCtx->English ? "not faults and cannot be reset button！" : "没有故障不能按复位操作！");
    else
        clearFault();
}

// For a WQ20E type the click is ignored without a message.
void TDisplayFr::N2Click() {
    if (D5 && !typeOccursIn(D5->sType, QStringLiteral("WQ20E")) && FCtx->openFactoryDefaults)
        FCtx->openFactoryDefaults(D5);
}

void TDisplayFr::N5Click() {
    if (!D5) return;
    // These types get a message instead of the dialog; the names are separated by spaces.
    if (typeOccursIn(D5->sType, QStringLiteral("KR31E MV3E KR31PE AC60E MV5E"))) {
        showMessage(FCtx->English ? "This converter not support motor self-learning"
                                  : "本款变频器不支持电机自学习");
        return;
    }
    if (FCtx->openSelfLearning) FCtx->openSelfLearning(D5);
}

// Looks up the name of a fault code typed by the user and shows it in the last panel. Cancelled,
// empty or non-numeric input changes nothing.
void TDisplayFr::Label1Click() {
    if (!D5) return;
    QString answer;
    bool ok = false;
    if (FCtx->prompt)
        ok = FCtx->prompt(this, QStringLiteral("find fault"), QStringLiteral("input fault code"), &answer);
    else
        answer = QInputDialog::getText(this, QStringLiteral("find fault"), QStringLiteral("input fault code"),
                                       QLineEdit::Normal, QString(), &ok);
    if (!ok || answer.isEmpty()) return;
    // toUInt alone would also take a leading plus sign or spaces.
    for (QChar c : answer)
        if (!c.isDigit()) return;
    bool num = false;
    const uint v = answer.toUInt(&num);
    // Fault has 16 bits: without this limit 65536 would be stored as 0.
    if (!num || v > 65535) return;
    // faultName takes the device and not a code, so the code has to be in D5->Fault before the
    // lookup.
    D5->Fault = static_cast<uint16_t>(v);
    setSBar(3, FCtx->faultName ? FCtx->faultName(D5) : QString());
}

void TDisplayFr::gridDoubleClick() {
    if (!FCtx->monitorGridEdit || !FCtx->monitorGridEdit() || !FCtx->editMonitorRow) return;
    if (iRow < 1 || iRow > 6) return;
    const bool left = iCol <= 1;
    const QString title = cellText(iRow, left ? 0 : 2);
    // Here position counts pairs from 1, left before right in each row. Row 3 gives 5 on the left
    // and 6 on the right; position 6 is pair 5, with GDa[10] and GDa[11].
    const int position = left ? 2 * iRow - 1 : 2 * iRow;
    const int pair = position - 1;
    // A true result means the row was changed, so titles and registers are loaded again.
    if (FCtx->editMonitorRow(this, title, position, FPairs.GDa[2 * pair], FPairs.GDa[2 * pair + 1]))
        LoadGridRows();
}

void TDisplayFr::sbarDoubleClick() {
    if (!FCtx->monitorGridEdit || !FCtx->monitorGridEdit() || !FCtx->editFaultName || !D5) return;
    const bool k = typeOccursIn(D5->sType, QString::fromLatin1(kFamilyK));
    // Types outside family K share the TB20 fault names; the English set has an E at the end.
    const QString family = k ? (FCtx->English ? "KR31E" : "KR31") : (FCtx->English ? "TB20E" : "TB20");
    FCtx->editFaultName(this, family);
}

// Moves and header clicks are only observed and passed on, so the table still works as usual. A
// double-click on the state bar and a click on Label1 are consumed.
bool TDisplayFr::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RGrid->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Below the last row rowAt gives -1, so iRow becomes 0, which gridDoubleClick rejects.
        iRow = RGrid->rowAt(p.y()) + 1; // designed numbering: data rows start at 1
        iCol = RGrid->columnAt(p.x());
    } else if (watched == RGrid->horizontalHeader()->viewport() &&
               event->type() == QEvent::MouseButtonPress) {
        FWidthsAtPress = columnWidths();
    } else if (watched == RGrid->horizontalHeader()->viewport() &&
               event->type() == QEvent::MouseButtonRelease) {
        // A release on the header row after the widths changed ends a column resize.
        iRow = 0;
        // An empty list means that no press was seen. Comparing with the widths at the press tells
        // a resize from a plain click on the header.
        if (!FWidthsAtPress.empty() && FWidthsAtPress != columnWidths() && FCtx->setChangeBit)
            FCtx->setChangeBit(kChangeGrid);
        FWidthsAtPress.clear();
    } else if ((watched == SBar || watched == FSBarPanels[0] || watched == FSBarPanels[1] ||
                watched == FSBarPanels[2] || watched == FSBarPanels[3]) &&
               event->type() == QEvent::MouseButtonDblClick) {
        sbarDoubleClick();
        return true;
    } else if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        Label1Click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
