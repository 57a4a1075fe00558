/*
 * Shows and edits the serial link's settings, logs its traffic and sends frames typed by hand.
 * bind() supplies port, scheduler and hooks after construction; until then the pointers are null
 * and the slots test for that. The scheduler's events arrive through onSend, onReceive and
 * onOutTime and become memo lines while the panel is visible. Sending by hand switches the
 * scheduler's timing off and raw hex output on, and the X button reverses both. Changed settings
 * go straight into the port and scheduler objects, and a hook sets a change bit for them.
 */
#include "TSerialPanel.h"

#include "CommPort.h"
#include "Frames.h"
#include "LinkWorld.h"
#include "SerialPanelRules.h"
#include "SysSettings.h"
#include "TDevList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace {
// Lists its entries on the first drop-down only, like the port box always has.
class PortCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs ahead of the base class so that entries it adds are already in the list when it opens.
    // The limit to one filling lies in fillPortList, not here.
    std::function<void()> beforePopup;
    void showPopup() override {
        if (beforePopup) beforePopup();
        QComboBox::showPopup();
    }
};
} // namespace

TSerialPanel::TSerialPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Pa_Debug"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1)); // info-tip colour
    setPalette(pal);
    hide();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 4, 6, 6);
    lay->setSpacing(4);

    // Files each caption by index, 0 to 3 in the first row and 4 for the receive caption;
    // setEnglish writes the texts by the same numbers.
    auto label = [this](int i) {
        auto* l = new QLabel(this);
        FCaptions[i] = l;
        return l;
    };
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(4);
    auto* portBox = new PortCombo(this);
    portBox->beforePopup = [this] { fillPortList(); };
    CB_Port = portBox;
    CB_Port->setObjectName(QStringLiteral("CB_Port"));
    // A port missing from the list can still be typed in.
    CB_Port->setEditable(true);
    CB_Port->setMinimumWidth(140);
    CB_Baud = new QComboBox(this);
    CB_Baud->setObjectName(QStringLiteral("CB_Baud"));
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        CB_Baud->addItem(QString::number(b));
    CB_Parity = new QComboBox(this);
    CB_Parity->setObjectName(QStringLiteral("CB_Parity"));
    // These texts also serve as values: parityFromText reads them back and showLinkSettings
    // selects by parityText. A box that is not editable ignores unknown text, so the wordings have
    // to agree.
    CB_Parity->addItems({"NO check", "Even parity", "Odd parity"});
    CB_Parity->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CB_Stop = new QComboBox(this);
    CB_Stop->setObjectName(QStringLiteral("CB_Stop"));
    CB_Stop->addItems({"1", "1.5", "2"});
    La_Led = new QLabel(QStringLiteral("●"), this);
    La_Led->setObjectName(QStringLiteral("La_Led"));
    But_Open = new QPushButton(this);
    But_Open->setObjectName(QStringLiteral("But_Open"));
    But_X = new QPushButton(QStringLiteral("X"), this);
    But_X->setObjectName(QStringLiteral("But_X"));
    But_X->setFixedWidth(28);
    row1->addWidget(label(0));
    row1->addWidget(CB_Port);
    row1->addWidget(label(1));
    row1->addWidget(CB_Baud);
    row1->addWidget(label(2));
    row1->addWidget(CB_Parity);
    row1->addWidget(label(3));
    row1->addWidget(CB_Stop);
    row1->addWidget(La_Led);
    row1->addWidget(But_Open);
    row1->addStretch(1);
    row1->addWidget(But_X);
    lay->addLayout(row1);

    auto* row2 = new QGridLayout;
    row2->setHorizontalSpacing(4);
    row2->setVerticalSpacing(2);
    ChB_Send = new QCheckBox(this);
    ChB_Send->setObjectName(QStringLiteral("ChB_Send"));
    ChB_Send->setChecked(true);
    ChB_Rec = new QCheckBox(this);
    ChB_Rec->setObjectName(QStringLiteral("ChB_Rec"));
    ChB_Rec->setChecked(true);
    Ed_ReadMs = new QLineEdit(this);
    Ed_ReadMs->setObjectName(QStringLiteral("Ed_ReadMs"));
    Ed_ReadMs->setFixedWidth(60);
    ChB_Fast = new QCheckBox(this);
    ChB_Fast->setObjectName(QStringLiteral("ChB_Fast"));
    Ed_SendMs = new QLineEdit(this);
    Ed_SendMs->setObjectName(QStringLiteral("Ed_SendMs"));
    Ed_SendMs->setFixedWidth(60);
    But_Save = new QPushButton(this);
    But_Save->setObjectName(QStringLiteral("But_Save"));
    row2->addWidget(ChB_Send, 0, 0);
    row2->addWidget(ChB_Rec, 1, 0);
    row2->addWidget(Ed_ReadMs, 1, 1);
    row2->addWidget(ChB_Fast, 2, 0);
    row2->addWidget(Ed_SendMs, 2, 1);
    row2->addWidget(But_Save, 2, 2);
    row2->setColumnStretch(3, 1);
    lay->addLayout(row2);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    lay->addWidget(Memo1, 1);

    auto* row3 = new QHBoxLayout;
    row3->setSpacing(4);
    La_Rec = label(4);
    La_Rec->setObjectName(QStringLiteral("La_Rec"));
    // A plain label has no double-click signal, so eventFilter catches the event that asks for
    // diagnostics.
    La_Rec->installEventFilter(this);
    La_RecNum = new QLabel(QStringLiteral("0"), this);
    La_RecNum->setObjectName(QStringLiteral("La_RecNum"));
    La_RecNum->setMinimumWidth(40);
    Ed_Send = new QLineEdit(this);
    Ed_Send->setObjectName(QStringLiteral("Ed_Send"));
    CkB_Dec = new QCheckBox(this);
    CkB_Dec->setObjectName(QStringLiteral("CkB_Dec"));
    CkB_CRC = new QCheckBox(this);
    CkB_CRC->setObjectName(QStringLiteral("CkB_CRC"));
    CkB_CRC->setChecked(true);
    But_Send = new QPushButton(this);
    But_Send->setObjectName(QStringLiteral("But_Send"));
    But_Clear = new QPushButton(this);
    But_Clear->setObjectName(QStringLiteral("But_Clear"));
    But_Zero = new QPushButton(this);
    But_Zero->setObjectName(QStringLiteral("But_Zero"));
    row3->addWidget(La_Rec);
    row3->addWidget(La_RecNum);
    row3->addWidget(Ed_Send, 1);
    row3->addWidget(CkB_Dec);
    row3->addWidget(CkB_CRC);
    row3->addWidget(But_Send);
    row3->addWidget(But_Clear);
    row3->addWidget(But_Zero);
    lay->addLayout(row3);

    // Keeps Enter in a text box from pressing one of these buttons should the panel sit inside a
    // dialog.
    for (auto* b : {But_Open, But_X, But_Save, But_Send, But_Clear, But_Zero})
        b->setAutoDefault(false);
    connect(But_Open, &QPushButton::clicked, this, &TSerialPanel::But_OpenClick);
    connect(But_Save, &QPushButton::clicked, this, &TSerialPanel::But_SaveClick);
    connect(But_Send, &QPushButton::clicked, this, &TSerialPanel::But_SendClick);
    connect(But_X, &QPushButton::clicked, this, &TSerialPanel::But_XClick);
    connect(But_Clear, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    connect(But_Zero, &QPushButton::clicked, this, &TSerialPanel::But_ZeroClick);
    // textEdited reports typing only, so text set by code does not switch the scheduler's timing
    // off.
    connect(Ed_Send, &QLineEdit::textEdited, this, &TSerialPanel::Ed_SendChange);

    // Has to follow the creation of the widgets, since it writes to the captions, check boxes and
    // buttons without testing them.
    setEnglish(false);
    fitToContents();
}

// Port and scheduler are borrowed, not owned, and must stay valid while the panel uses them. Each
// hook may be left empty, as the callers test before calling.
void TSerialPanel::bind(ICommPort* port, TDevList* scheduler, Hooks hooks) {
    FPort = port;
    FScheduler = scheduler;
    FHooks = std::move(hooks);
}

void TSerialPanel::setEnglish(bool en) {
    FEnglish = en;
    FCaptions[0]->setText(en ? "Serial port" : "串口:");
    FCaptions[1]->setText(en ? "Baud rate" : "波特率:");
    FCaptions[2]->setText(en ? "check" : "校验:");
    FCaptions[3]->setText(en ? "stop bit" : "停止位:");
    FCaptions[4]->setText(en ? "Receive" : "接收:");
    ChB_Send->setText(en ? "Display sent data" : "显示串口发送数据");
    ChB_Rec->setText(en ? "Display receive data Overtime(ms)" : "显示串口接收数据。  串口读取间隔(ms)");
    ChB_Fast->setText(en ? "send not interval Set time(ms)" : "快速发送，没有间隔。设置超时间隔(ms)");
    But_Save->setText(en ? "Save" : "设置");
    CkB_Dec->setText(en ? "Send Dec" : "十进制");
    CkB_CRC->setText(en ? "CRC check" : "CRC校验");
    But_Clear->setText(en ? "Clear" : "清空");
    But_Zero->setText(en ? "Zero" : "清零");
    But_Send->setText(en ? "Send" : "发送");
    // The open button's caption depends on language and state together, so it is set again from
    // the port. With no port bound it reads as closed.
    setOpenState(FPort && FPort->connected());
    fitToContents();
}

void TSerialPanel::fitToContents() {
    // Captions differ in length between the languages; the panel grows so that nothing is cut.
    layout()->invalidate();
    // Forces a fresh calculation; otherwise the sizes read below could still belong to the old
    // captions or fonts.
    layout()->activate();
    const QSize hint = layout()->sizeHint().expandedTo(layout()->totalMinimumSize());
    setMinimumSize(layout()->totalMinimumSize());
    // The hint counts only above 700x330: a hint of 640x300 gives 700x330, one of 820x300 gives
    // 820x330.
    resize(std::max(hint.width(), 700), std::max(hint.height(), 330));
}

// Sets absolute point sizes, so these widgets no longer follow the window's font size, and then
// refits the panel to the changed text widths.
void TSerialPanel::applyFixedFonts() {
    auto sized = [](QWidget* w, int pt) {
        QFont f = w->font();
        f.setPointSize(pt);
        w->setFont(f);
    };
    for (QWidget* w :
         std::initializer_list<QWidget*>{Memo1, CkB_CRC, CkB_Dec, Ed_ReadMs, Ed_SendMs, CB_Port, CB_Baud})
        sized(w, 10);
    for (QWidget* w : std::initializer_list<QWidget*>{But_Open, But_Save, But_Clear, But_Zero, But_Send})
        sized(w, 11);
    fitToContents();
}

// The button names what a click will do, the opposite of the current state, and But_OpenClick
// reads that caption to choose its branch. New captions have to be added there as well.
void TSerialPanel::setOpenState(bool open) {
    La_Led->setStyleSheet(open ? "color: #00FF00;" : "color: #800000;");
    But_Open->setText(open ? (FEnglish ? "Off" : "关闭") : (FEnglish ? "On" : "打开"));
}

void TSerialPanel::showLinkSettings() {
    if (!FPort) return;
    CB_Port->setEditText(FPort->CommName);
    const QString baud = QString::number(FPort->BaudRate);
    // setCurrentText ignores text that this box does not contain, so an unlisted rate such as
    // 14400 is added before it is selected.
    if (CB_Baud->findText(baud) < 0) CB_Baud->addItem(baud);
    CB_Baud->setCurrentText(baud);
    CB_Parity->setCurrentText(parityText(FPort->Parity));
    CB_Stop->setCurrentText(stopBitsText(FPort->StopBits));
    if (FScheduler) ChB_Fast->setChecked(FScheduler->FaseSend);
}

// Opens with whatever the port object holds at the time, so callers fill in name, baud rate,
// parity and stop bits first. A missing port is treated like a failed open: a message, a dark lamp
// and false.
bool TSerialPanel::ConncetSerial() {
    QString error;
    if (FPort && FPort->StartComm(&error)) {
        setOpenState(true);
        return true;
    }
    AddMess(FEnglish ? QStringLiteral("Serial port failed to open! Please check wiring or reset")
                     : QStringLiteral("串口打开失败！请检查接线或重新设置"),
            QStringLiteral("Creat"), 0, 20);
    setOpenState(false);
    return false;
}

void TSerialPanel::But_OpenClick() {
    if (!FPort) return;
    const QString cap = But_Open->text();
    // Any caption other than the two "open" ones means the port is open, so the click closes it.
    if (cap != QStringLiteral("打开") && cap != QStringLiteral("On")) {
        FPort->StopComm();
        setOpenState(false);
    } else {
        // The boxes are copied to the port only on opening; edits made while it is open wait for
        // the next one.
        FPort->CommName = CB_Port->currentText().trimmed();
        FPort->BaudRate = CB_Baud->currentText().toInt();
        FPort->Parity = parityFromText(CB_Parity->currentText());
        FPort->StopBits = stopBitsFromText(CB_Stop->currentText());
        ConncetSerial();
    }
    // Reached after closing, after opening and after a failed attempt alike, so each of them marks
    // the link settings as changed.
    if (FHooks.setChangeBit) FHooks.setChangeBit(chg::Device);
}

void TSerialPanel::toggle() {
    if (isVisible()) {
        hide();
        return;
    }
    // Boxes are refilled from the live values on each showing, so interval edits that were not
    // saved are discarded.
    if (FScheduler) {
        Ed_SendMs->setText(QString::number(FScheduler->SendMs));
        ChB_Fast->setChecked(FScheduler->FaseSend);
    }
    if (FPort) Ed_ReadMs->setText(QString::number(FPort->ReadIntervalTimeout));
    show();
    raise();
}

// Both boxes must parse and the user must agree before anything is written; either failure leaves
// port and scheduler as they were.
void TSerialPanel::But_SaveClick() {
    int sendMs = 0, readMs = 0;
    if (!parseIntervalBoxes(Ed_SendMs->text(), Ed_ReadMs->text(), &sendMs, &readMs)) {
        const QString text = FEnglish ? QStringLiteral("The input must be a number！")
                                      : QStringLiteral("输入的内容必须是数字！");
        // A bound hook takes the place of the modal message box, and likewise for the question
        // below.
        if (FHooks.message)
            FHooks.message(this, text);
        else
            QMessageBox::warning(this, QString(), text);
        return;
    }
    const QString question =
        FEnglish ? QStringLiteral("sure to save the configuration？") : QStringLiteral("确定要保存配置吗？");
    const bool yes = FHooks.confirm ? FHooks.confirm(this, question)
                                    : QMessageBox::question(this, QString(), question) == QMessageBox::Yes;
    if (!yes) return;
    if (FScheduler) {
        // SendMs holds 16 bits, so a value above 65535 would lose its high part in the cast.
        FScheduler->SendMs = static_cast<uint16_t>(sendMs);
        FScheduler->FaseSend = ChB_Fast->isChecked();
    }
    if (FPort) FPort->ReadIntervalTimeout = readMs;
    if (FHooks.setChangeBit) FHooks.setChangeBit(chg::Device);
}

// Builds the frame in a zeroed local buffer and hands it to the scheduler. Text that gives no
// valid frame adds only its memo line and sends nothing.
void TSerialPanel::But_SendClick() {
    uint8_t buf[linkbuf::kSize]{};
    const bool withCrc = CkB_CRC->isChecked();
    const RawFrame f = buildRawFrame(Ed_Send->text(), CkB_Dec->isChecked(), withCrc, buf);
    if (!f.ok) {
        addLine(f.memoLine);
        return;
    }
    // The frame length includes the two CRC bytes, whereas sendRaw gets the count without them
    // plus the flag: six typed bytes with CRC give a length of 8 and pass 6.
    const int entered = withCrc ? f.len - 2 : f.len;
    if (FScheduler) FScheduler->sendRaw(buf, entered, withCrc);
    addLine(f.memoLine);
    // From now on onReceive also prints received frames as raw hex, so the reply to a typed frame
    // can be read byte by byte.
    ShowUART = true;
    // Stays off until the X button is clicked; hiding the panel through toggle() does not switch
    // it back on.
    if (FScheduler && FScheduler->TimeEnable()) FScheduler->setTimeEnable(false);
}

void TSerialPanel::Ed_SendChange(const QString& text) {
    // The tenth character already stops the timing, before Send is clicked. Short entries, such as
    // an address for the diagnostics, leave it running.
    if (FScheduler && FScheduler->TimeEnable() && text.size() > 9) FScheduler->setTimeEnable(false);
}

void TSerialPanel::But_XClick() {
    hide();
    // Restores normal running only if it had been switched off; otherwise the click just hides the
    // panel.
    if (FScheduler && !FScheduler->TimeEnable()) {
        FScheduler->setTimeEnable(true);
        ShowUART = false;
    }
}

// Resets the shared counters, not the labels. La_RecNum changes when setReceiveCount is next
// called.
void TSerialPanel::But_ZeroClick() {
    linkWorld().counters.zero();
    if (FHooks.clearStatusNotice) FHooks.clearStatusNotice();
}

void TSerialPanel::fillPortList() {
    // The ports are listed once per panel, so a port that appears later has to be typed in.
    if (FPortsListed) return;
    FPortsListed = true;
    // Adding items to an empty box selects the first of them, which would overwrite the name
    // shown, so the text is saved here and put back at the end.
    const QString current = CB_Port->currentText();
    QStringList names = FHooks.portNames ? FHooks.portNames() : QStringList();
    // The SIM backend is offered even when no serial port is found, and is not listed twice.
    if (!names.contains(QStringLiteral("SIM"))) names << QStringLiteral("SIM");
    CB_Port->addItems(names);
    CB_Port->setEditText(current);
}

// Lines that arrive while the panel is hidden are dropped, not queued. Past the limit the whole
// memo is emptied, which bounds its size, and the new line becomes the first.
void TSerialPanel::addLine(const QString& line) {
    if (!isVisible()) return;
    if (Memo1->document()->blockCount() > kMemoMaxLines) Memo1->clear();
    Memo1->appendPlainText(line);
}

void TSerialPanel::onSend(const uint8_t* sendBuf) {
    if (!isVisible() || !ChB_Send->isChecked()) return;
    // The buffer carries its own length at kSendLen, so it must reach at least that far.
    addLine(sentLine(FPort && FPort->sendEmpty(), QTime::currentTime(), sendBuf, sendBuf[linkbuf::kSendLen]));
}

// Reads the shared receive buffer, so it has to be called before the next frame replaces the
// contents. The two outputs are independent: after a manual send, one frame can give a raw hex
// line and a formatted line.
void TSerialPanel::onReceive() {
    if (!isVisible()) return;
    const uint8_t* rec = linkWorld().RecBuf;
    const int len = rec[linkbuf::kLastLen];
    if (ShowUART) addLine(BufToHexStr(rec, len));
    // Formatting stops at 100 bytes, the same bound that receiveMain uses; the raw line above has
    // no such limit.
    if (len <= 100 && ChB_Rec->isChecked())
        addLine(receivedLine(FPort && FPort->sendEmpty(), QTime::currentTime(), rec, len));
}

void TSerialPanel::onOutTime() {
    // Follows the check box for sent data, because the line shows the frame that got no answer.
    if (!isVisible() || !ChB_Send->isChecked()) return;
    const uint8_t* s = linkWorld().SendBuf;
    addLine(outTimeLine(s, s[linkbuf::kSendLen]));
}

void TSerialPanel::setReceiveCount(int n) {
    La_RecNum->setText(QString::number(n));
}

void TSerialPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        FDragging = true;
        // Remembers where the panel was gripped. At position (100, 80) and pressed at global (500,
        // 300) the offset is (400, 220), so moving the pointer to (510, 300) puts the panel at
        // (110, 80).
        FDragOffset = e->globalPosition().toPoint() - pos();
        raise();
    }
    QFrame::mousePressEvent(e);
}

void TSerialPanel::mouseMoveEvent(QMouseEvent* e) {
    if (FDragging) {
        QPoint p = e->globalPosition().toPoint() - FDragOffset;
        if (parentWidget()) {
            const QRect area = parentWidget()->rect();
            // Leaves about 60 pixels within reach at either side: a 700 wide panel on a 1000 wide
            // desktop may go from -640 to 939. The max raises the upper bound in a very narrow
            // parent, since std::clamp needs low not above high.
            p.setX(std::clamp(p.x(), area.left() - width() + 60, std::max(area.left(), area.right() - 60)));
            // The top edge cannot leave the desktop upwards, and about 30 pixels stay visible at
            // the bottom.
            p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - 30)));
        }
        move(p);
    }
    QFrame::mouseMoveEvent(e);
}

void TSerialPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (FDragging) {
        FDragging = false;
        // The drag flag is set by the press, so a click without movement marks the form as changed
        // too.
        if (FHooks.setChangeBit) FHooks.setChangeBit(chg::MainForm);
    }
    QFrame::mouseReleaseEvent(e);
}

bool TSerialPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == La_Rec && event->type() == QEvent::MouseButtonDblClick) {
        if (FHooks.diagnostics) {
            // Passes the send box text so the hook can look it up as an address. The answer is
            // split into memo lines, with blank ones left out.
            const QString text = FHooks.diagnostics(Ed_Send->text());
            for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
                addLine(line);
        }
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
