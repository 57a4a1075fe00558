/*
 * Drives the monitoring panel of a drive through its real widgets and checks what comes out: write
 * requests in the bus's one-shot queue, messages, log entries and widget texts. Each test writes
 * the settings and the device list first and only then calls start(), so the window comes up with
 * them. Most tests go on through the main window's panels, while two put a frame or panel on a
 * context of their own. Nothing has to answer on the bus, because values a drive would report are
 * stored straight into the device. The queue is cleared just before an action so that the writes
 * counted afterwards belong to it.
 */
#include "GuiFixture.h"

#include "Bus.h"
#include "DeviceList.h"
#include "MonitorContext.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "PollScheduler.h"

#include "ShellWorld.h"
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

namespace {

struct Written {
    uint8_t station;
    uint16_t reg;
    uint16_t value;
};

// The write requests (function 06) queued since the queue was last cleared.
std::vector<Written> queuedWrites(const Bus& bus) {
    std::vector<Written> out;
    // Requests with another function code are skipped, so a size check on the result counts writes
    // alone. The value is put together high byte first: 0x0D and 0xDE give 0x0DDE, which is 3550.
    for (const auto& rec : bus.queues.oneShot)
        if (rec.function() == 6)
            out.push_back(
                {rec.station(), rec.address(), static_cast<uint16_t>((rec.bytes[4] << 8) | rec.bytes[5])});
    return out;
}

// A monitoring frame's surroundings without the main window: the grid rows are the test's, the
// boxes go to the fixture's dialogs, and it may offer the windows that come later.
class FrameContext : public TestHost<MonitorContext> {
public:
    // Only the address is kept, so the dialogs must outlive the context; the fixture's member
    // does.
    explicit FrameContext(RecordingDialogs& dialogs) { boxes = &dialogs; }
    QString gridWidths() const override { return m_widths; }
    void setGridWidths(const QString& text) override { m_widths = text; }
    void setChangeBit(uint16_t) override {}
    bool changeBitSet(uint16_t) const override { return false; }
    bool openParamDb() override { return true; }
    // Always succeeds and hands out a copy of rows, whatever table is asked for, so a test must
    // fill rows before it builds the panel that loads them.
    bool loadRows(const QString&, std::vector<MonitorRow>* out, QString*) override {
        *out = rows;
        return true;
    }
    QString faultName(Device*) override { return QString(); }
    AppWindows* windows() override { return offersLaterWindows ? &laterWindows : nullptr; }

    std::vector<MonitorRow> rows;
    bool offersLaterWindows = false;
    OpenedWindows laterWindows;

private:
    QString m_widths;
};

class PanelTest : public GuiTest {
protected:
    // The index is the position in the device list, not the station: with stations 1 and 4
    // written, index 1 is station 4. The result is null when no panel could be shown.
    MonitorFrame* openPanel(int deviceIndex) {
        Device* dev = window->devices()->at(deviceIndex);
        MonitorPanel* p = window->showPanelOf(dev);
        return p ? p->frame() : nullptr;
    }
    // Clears the queue before the click, so queuedWrites() afterwards sees this press alone. A
    // missing button ends only this helper: the test is marked failed, but the caller carries on.
    void pressButton(MonitorFrame* fr, const char* name) {
        bus().queues.oneShot.clear();
        auto* b = fr->findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        b->click();
    }
};

TEST_F(PanelTest, EachButtonQueuesItsFamilysCommand) {
    writeSettings();
    writeDevices(
        {{"TB", 1, 0, 0x9F, 0}, {"KR", 2, 0, 0x9F, 1}, {"AC", 3, 0, 0x9F, 2}, {"WQ", 4, 0, 0x9F, 3}});
    start();
    // Without the value 2 the run command is refused with a message instead of being queued.
    // Devices 2 and 3 get no such value, and their buttons still have to queue.
    window->devices()->at(0)->storeValue(0xF002, 2, 0); // run precondition of the default family
    window->devices()->at(1)->storeValue(102, 2, 0);    // run precondition of the water supply family
    const struct {
        int device;
        const char* button;
        int value; // -1: nothing queued
    } cases[] = {
        {0, "Button1", 1},  {0, "Button2", 6},  {0, "Button4", 2},  {0, "Button5", 3},
        {0, "Button6", 4},  {0, "Button7", 5},  {1, "Button1", 10}, {1, "Button2", 1},
        {1, "Button4", 6},  {1, "Button5", -1}, {1, "Button6", -1}, {1, "Button7", 1},
        {2, "Button1", 10}, {2, "Button2", 1},  {2, "Button4", 6},  {3, "Button2", 6},
    };
    for (const auto& c : cases) {
        MonitorFrame* fr = openPanel(c.device);
        ASSERT_TRUE(fr);
        SCOPED_TRACE(std::to_string(c.device) + c.button);
        // A jog button jogs while it is held: pressed here, released below.
        const bool jog =
            QString::fromLatin1(c.button) == "Button5" || QString::fromLatin1(c.button) == "Button6";
        auto* button = fr->findChild<QPushButton*>(c.button);
        ASSERT_TRUE(button);
        // Cleared after the panel is open, so nothing queued by opening it can be counted as the
        // button's command.
        bus().queues.oneShot.clear();
        // click() would emit pressed and released in one go, and the jog would be cancelled before
        // it could be seen in the queue.
        if (jog)
            emit button->pressed();
        else
            button->click();
        // This copy is taken while the button is still held. For Button5 of device 0 it keeps the
        // jog command 3 for the checks at the end, although the release then leaves only the stop
        // in the queue.
        const auto w = queuedWrites(bus());
        if (jog && c.value >= 0) {
            EXPECT_TRUE(fr->jogging());
            emit button->released();
            // Released before the jog left: it is cancelled, only the stop (6) goes.
            const auto after = queuedWrites(bus());
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0].value, 6);
            EXPECT_FALSE(fr->jogging());
        }
        if (c.value < 0) {
            EXPECT_TRUE(w.empty());
        } else {
            ASSERT_EQ(w.size(), 1u);
            // The stations were written as 1 to 4 in list order, so the station is the index plus
            // one.
            EXPECT_EQ(w[0].station, c.device + 1);
            EXPECT_EQ(w[0].reg, 0x2000);
            EXPECT_EQ(w[0].value, c.value);
        }
    }
}

TEST_F(PanelTest, RunRefusalIsLoggedAndResetNeedsAFault) {
    writeSettings();
    writeDevices({{"TB", 1}, {"WQ", 4, 0, 0x9F, 3}});
    start();
    MonitorFrame* fr = openPanel(0);
    fr->device()->storeValue(0xF002, 0, 0); // commands from the keypad
    messageLog().clear();
    pressButton(fr, "Button1");
    EXPECT_TRUE(queuedWrites(bus()).empty());
    ASSERT_GE(messageLog().count(), 1);
    EXPECT_EQ(messageLog().at(0)->text, "Please set P0.02 = 2");
    EXPECT_EQ(messageLog().at(0)->source, "parameter");
    EXPECT_EQ(messages.value(0), "Please set P0.02 = 2"); // said, not only logged
    // Emptied so that the next message is at index 0 again.
    messages.clear();

    // Reset without a fault: the message, nothing queued; with a fault: queued and cleared.
    fr->popupMenu()->findChild<QAction*>("N1")->trigger();
    EXPECT_EQ(messages.value(0), "没有故障不能按复位操作！");
    MonitorFrame* wq = openPanel(1);
    wq->device()->fault = 5;
    bus().queues.oneShot.clear();
    wq->popupMenu()->findChild<QAction*>("N1")->trigger();
    const auto w = queuedWrites(bus());
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].reg, 0x0D01);
    EXPECT_EQ(w[0].value, 1);
    // The fault is cleared as soon as the reset is queued; the test delivers no reply in between.
    EXPECT_EQ(wq->device()->fault, 0);
    EXPECT_TRUE(wq->stateBarText(3).isEmpty());

    // Factory defaults and self-learning open their windows.
    EXPECT_TRUE(fr->popupMenu()->findChild<QAction*>("N2")->isEnabled());
    EXPECT_TRUE(fr->popupMenu()->findChild<QAction*>("N5")->isEnabled());
    EXPECT_TRUE(fr->popupMenu()->findChild<QAction*>("N1")->isEnabled());
}

TEST_F(PanelTest, LaterWindowsOpenFromTheMenuOnceTheContextOffersThem) {
    writeSettings();
    writeDevices({{"TB", 1}, {"WQ", 4, 0, 0x9F, 3}});
    start();
    // Declared before the frames that point to it, so it is destroyed after them.
    FrameContext context(dialogs);
    context.offersLaterWindows = true;
    MonitorFrame tb(&context, window->devices()->at(0));
    MonitorFrame wq(&context, window->devices()->at(1));
    for (MonitorFrame* fr : {&tb, &wq}) {
        EXPECT_TRUE(fr->popupMenu()->findChild<QAction*>("N2")->isEnabled());
        EXPECT_TRUE(fr->popupMenu()->findChild<QAction*>("N5")->isEnabled());
        fr->popupMenu()->findChild<QAction*>("N2")->trigger();
        fr->popupMenu()->findChild<QAction*>("N5")->trigger();
    }
    // The small drive has no factory-defaults window.
    EXPECT_EQ(context.laterWindows.opened, (QStringList{"defaults 1", "self-learning 1", "self-learning 4"}));
}

TEST_F(PanelTest, LoadButtonWithoutOscilloscopeInChinese) {
    writeSettings(QStringLiteral("oscill=0\n"));
    writeDevices({{"AC", 3, 0, 0x9F, 2}});
    start();
    MonitorFrame* fr = openPanel(0);
    EXPECT_EQ(fr->findChild<QPushButton*>("Button1")->text(), "启动");
    EXPECT_EQ(fr->findChild<QPushButton*>("Button4")->text(), "加载");
    pressButton(fr, "Button4");
    const auto w = queuedWrites(bus());
    ASSERT_EQ(w.size(), 1u);
    // The same button on the same family queues 6 when the settings do not carry oscill=0, as in
    // the button table above.
    EXPECT_EQ(w[0].value, 32);
}

TEST_F(PanelTest, FrequencyFromTheBoxButtonAndEnter) {
    writeSettings();
    writeDevices({{"TB", 1}, {"GX", 5, 0, 0x9F, 4}});
    start();
    // The rows build on each other: what was sent last decides whether the next entry is sent, so
    // their order matters. Entries are in Hz and the values sent in hundredths, so 35.5 becomes
    // 3550.
    const struct {
        int device;
        const char* entry;
        int reg; // -1: nothing sent
        int value;
        const char* box;
        // One step of the bar is 0.5 Hz here: 35.50 Hz stands at 71 and 20.00 Hz at 40.
        int track;
        const char* sendNextRequest;
    } cases[] = {
        {0, "35.5", 10, 3550, "35.50", 71, "Send CMD 3550"},
        {0, "35,5", -1, 0, "35.50", 71, "Send CMD 3550"}, // same value again: not sent
        {0, "20", 10, 2000, "20.00", 40, "Send CMD 2000"},
        {0, "35.5", 10, 3550, "35.50", 71, "Send CMD 3550"}, // sent again after another value
        {1, "35.5", 8, 3550, "35.50", 71, "Send CMD 3550"},
        {1, "80", -1, 0, "35.50", 71, "Send CMD 3550"}, // above max: said, the box put back
    };
    for (Device* d : {window->devices()->at(0), window->devices()->at(1)})
        d->storeValue(0xF004, 0, 0);
    // Alternates from row to row: the first, third and fifth entries go by the button, the others
    // by Enter. Both ways must give the same result.
    bool useEnter = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        MonitorFrame* fr = openPanel(c.device);
        auto* ed = fr->findChild<QLineEdit*>("Ed_Hz");
        ed->setText(QString::fromLatin1(c.entry));
        bus().queues.oneShot.clear();
        if (useEnter)
            QTest::keyClick(ed, Qt::Key_Return);
        else
            fr->findChild<QPushButton*>("But_Hz")->click();
        useEnter = !useEnter;
        const auto w = queuedWrites(bus());
        if (c.reg < 0) {
            EXPECT_TRUE(w.empty());
        } else {
            ASSERT_EQ(w.size(), 1u);
            EXPECT_EQ(w[0].reg, c.reg);
            EXPECT_EQ(w[0].value, c.value);
        }
        EXPECT_EQ(ed->text(), c.box);
        EXPECT_EQ(fr->findChild<QSlider*>("TrackBar1")->value(), c.track);
        // When nothing is sent the notice keeps the last command, which is why the unsent rows
        // repeat 3550.
        EXPECT_EQ(window->statusText(StatusSlot::Notice), c.sendNextRequest);
        // The maximum is in hundredths too, so 80 Hz is 8000 against 5000 and is refused.
        EXPECT_EQ(window->statusText(StatusSlot::Activity), "MAX HZ 5000");
    }
}

TEST_F(PanelTest, FrequencySourcesUnitsAndBadInput) {
    writeSettings();
    writeDevices({{"TB", 1}, {"KR", 2, 0, 0x9F, 1, 500}});
    start();
    MonitorFrame* fr = openPanel(0);
    auto* ed = fr->findChild<QLineEdit*>("Ed_Hz");
    auto* set = fr->findChild<QPushButton*>("But_Hz");

    ed->setText("abc");
    set->click();
    EXPECT_EQ(messages.value(0), "input error");

    // Source 9: percentage of the maximum into 0x1000.
    fr->device()->storeValue(0xF004, 9, 0);
    ed->setText("25");
    bus().queues.oneShot.clear();
    set->click();
    auto w = queuedWrites(bus());
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].reg, 0x1000);
    // 25 Hz is 2500 of the maximum 5000, one half; with 10000 as the full scale that gives 5000.
    EXPECT_EQ(w[0].value, 5000);
    EXPECT_EQ(fr->frequencySource(), 9);

    // A reply at 0xF002 whose 0xF00C holds 6000 refreshes the maximum.
    fr->device()->storeValue(0xF00C, 6000, 0);
    fr->refreshGrid(0xF002);
    EXPECT_EQ(fr->device()->imageWord(28), 6000);
    fr->device()->storeValue(0xF00C, 0, 0); // an implausible maximum is not taken
    fr->refreshGrid(0xF002);
    // The zero is ignored and the last good maximum stays in the device's image.
    EXPECT_EQ(fr->device()->imageWord(28), 6000);

    // Family K with source 2: logged, the box and bar stay as they were.
    MonitorFrame* kr = openPanel(1);
    kr->device()->storeValue(101, 2, 0);
    auto* ked = kr->findChild<QLineEdit*>("Ed_Hz");
    // Read before the click, as the refusal must leave the bar where it was.
    const int track = kr->findChild<QSlider*>("TrackBar1")->value();
    ked->setText("20");
    messageLog().clear();
    bus().queues.oneShot.clear();
    kr->findChild<QPushButton*>("But_Hz")->click();
    EXPECT_TRUE(queuedWrites(bus()).empty());
    ASSERT_GE(messageLog().count(), 1);
    EXPECT_EQ(messageLog().at(0)->text, "3000 change the frequency parameter to communication given");
    // Unlike an entry above the maximum, which is replaced by the last value, a refused source
    // leaves the typed text alone.
    EXPECT_EQ(ked->text(), "20");
    EXPECT_EQ(kr->findChild<QSlider*>("TrackBar1")->value(), track);

    // Moving the track bar writes the matching text.
    kr->findChild<QSlider*>("TrackBar1")->setValue(71);
    // The bar writes the text without padding, whereas sending rewrites the box with two decimals,
    // 35.50.
    EXPECT_EQ(ked->text(), "35.5");
}

TEST_F(PanelTest, WithoutFrequencyPermissionThePanelIsShorter) {
    writeSettings();
    // The two option bytes differ in what they leave out of 0x9F: 0x1F lacks the bit 0x80 and
    // loses the frequency controls, 0x81 lacks the bits 0x1E and loses four buttons.
    writeDevices({{"A", 1, 0, 0x1F}, {"B", 2, 0, 0x81}});
    start();
    MonitorPanel* a = window->showPanelOf(window->devices()->at(0));
    EXPECT_EQ(a->height(), 280);
    EXPECT_FALSE(a->frame()->findChild<QLineEdit*>("Ed_Hz")->isVisible());
    MonitorPanel* b = window->showPanelOf(window->devices()->at(1));
    EXPECT_EQ(b->height(), MonitorFrame::kDesignHeight + 32);
    // Options 0x81: only forward and stop remain.
    for (const char* hidden : {"Button4", "Button5", "Button6", "Button7"})
        EXPECT_FALSE(b->frame()->findChild<QPushButton*>(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(b->frame()->findChild<QPushButton*>("Button1")->isVisible());
}

TEST_F(PanelTest, GridRowsFromDatabaseAndTheRowLimit) {
    writeSettings();
    writeDevices({{"A", 1}, {"B", 2}});
    start();
    MonitorFrame* fr = openPanel(0);
    EXPECT_FALSE(fr->cellText(1, 0).isEmpty());
    EXPECT_EQ(fr->cellText(0, 0), "实时参数名称");
    EXPECT_EQ(fr->cellText(1, 1), "-.-"); // nothing read yet
    uint16_t code = 0;
    EXPECT_TRUE(fr->findFormat(fr->pairs().addressAndCode[0], true, &code));

    // A reply updates the values through the main window's receive handler.
    Device* dev = fr->device();
    // The list is flat, an address followed by its format code, and grid row 0 is the heading.
    // Entries 0 and 1 therefore belong to grid row 1.
    const uint16_t addr = fr->pairs().addressAndCode[0];
    dev->storeValue(addr, 1234, 0);
    // The bytes are all zero on purpose of the check: the cell has to show the 1234 stored in the
    // device, not something taken from the frame.
    const std::array<uint8_t, 29> frame{};
    window->onReply(ReplyEvent{dev, addr, {}, frame});
    waitForFrame();
    // The expected text is formatted with the row's own code, so the check does not depend on
    // which parameter the database lists first.
    EXPECT_EQ(fr->cellText(1, 1),
              Device::formatValue(1234, static_cast<uint8_t>(fr->pairs().addressAndCode[1])));

    FrameContext tooMany(dialogs);
    for (int i = 0; i < 13; ++i)
        tooMany.rows.push_back({QStringLiteral("r%1").arg(i), static_cast<uint16_t>(i), 0});
    // Built directly on its own context and declared after it, so the panel is gone before the
    // context is. Too many rows are refused as a whole: the message gives the count and the first
    // data row stays empty.
    MonitorPanel other(window->desktop(), 2, window->devices()->at(1), &tooMany);
    other.showPanel();
    EXPECT_EQ(messages.value(0), "inf_Grid table record length =13");
    EXPECT_TRUE(other.frame()->cellText(1, 0).isEmpty());
}

} // namespace

namespace {

TEST_F(PanelTest, ColumnResizeIsSharedByLaterFrames) {
    writeSettings();
    writeDevices({{"A", 1}, {"B", 2}});
    start();
    MonitorFrame* fr = openPanel(0);
    auto* grid = fr->findChild<QTableWidget*>("RGrid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columnWidth(0), 134);
    QHeaderView* header = grid->horizontalHeader();
    // The last pixel of the first column, where a press grabs the column's edge rather than the
    // heading.
    const int border = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    // A move has no button of its own but must report the left one as held, otherwise the header
    // takes the drag as ended. Twenty pixels to the right turn 134 into 154.
    QMouseEvent move(QEvent::MouseMove, QPointF(border + 20, y),
                     header->viewport()->mapToGlobal(QPointF(border + 20, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 20, y));
    ASSERT_EQ(grid->columnWidth(0), 154);
    EXPECT_TRUE(shellWorld().settings.monitor.isChanged());

    // Closing the panel stores the widths; a frame created later starts with them.
    window->panels().first()->closePanel();
    // Each width is stored as four hexadecimal digits: 154 is 009A. The second panel is opened
    // only after this, since closing the first is what stores the widths.
    EXPECT_EQ(shellWorld().settings.monitor->columnWidths.left(4), "009A");
    MonitorFrame* other = openPanel(1);
    EXPECT_EQ(other->findChild<QTableWidget*>("RGrid")->columnWidth(0), 154);
}

} // namespace
