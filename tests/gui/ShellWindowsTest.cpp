// The labels, layout, device management, debug data, help and about windows, opened from the
// menu and from the desktop, and what they leave behind after a restart.

#include "ShellWindows.h"
#include "Bus.h"
#include "BusScan.h"
#include "BusScanDialog.h"
#include "DesktopItems.h"
#include "DevTypes.h"
#include "DeviceList.h"
#include "DeviceManagementWindow.h"
#include "DiagnosticWindows.h"
#include "GuiFixture.h"
#include "LabelsWindow.h"
#include "Language.h"
#include "LayoutWindow.h"
#include "MonitorFrame.h"
#include "MonitorGrid.h"
#include "MonitorPanel.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "RegisterWindow.h"
#include "SelectedDevice.h"
#include "ShellWorld.h"
#include "ddversion.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

const QColor kRed(255, 0, 0);

class ShellWindowsTest : public GuiTest {
protected:
    // Devices with an animation number (image byte 3) besides the fixture's fields.
    void writeDevicesWithAnimation(const std::vector<std::pair<DevSpec, int>>& devs) {
        writeDevices({});
        QString json = QStringLiteral("{\"Devs\":[");
        for (size_t i = 0; i < devs.size(); ++i) {
            QString hex = deviceHex(devs[i].first);
            hex.replace(6, 2, QStringLiteral("%1").arg(devs[i].second, 2, 16, QLatin1Char('0')).toUpper());
            json += (i ? QStringLiteral(",") : QString()) +
                    QStringLiteral("{\"Name\":\"%1\",\"Data\":\"%2\"}").arg(devs[i].first.name, hex);
        }
        json += QStringLiteral("]}");
        QFile f(lst(QStringLiteral("dJSON.dll")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json.toUtf8());
    }
    void writeLabels(const QByteArray& json) {
        QFile f(lst(QStringLiteral("DisplayLab.dll")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    void copyShipped(const char* name) {
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(DD_TEST_LST "/") + QLatin1String(name), lst(QLatin1String(name))));
    }
    // Closes the main window (everything is saved) and starts the program again.
    MainWindow& restart() {
        closeWindow();
        const bool english = preferences().english;
        resetShellWorld();
        resetMessageLog();
        resetSelectedDevice();
        resetPreferences();
        applyLanguage(english);
        return start();
    }
    void trigger(const char* action) {
        // The main menu's item: a monitoring panel's menu has items of the same names.
        QAction* a = window->menuBar()->findChild<QAction*>(QLatin1String(action));
        ASSERT_TRUE(a) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    template <typename T> T* shown(const char* objectName) {
        auto* w = window->findChild<T*>(QLatin1String(objectName));
        EXPECT_TRUE(w && w->isVisible()) << objectName;
        return w;
    }
    template <typename T = QLineEdit> static T* field(QWidget* w, const char* name) {
        auto* f = w->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(f) << name;
        return f;
    }
    static void type(QWidget* w, const char* name, const QString& text) { field(w, name)->setText(text); }
    QStringList treeTexts() const {
        QStringList out;
        for (int i = 0; i < window->tree()->topLevelItemCount(); ++i)
            out << window->tree()->topLevelItem(i)->text(0);
        return out;
    }
    int cyclicOf(uint8_t station) const {
        int n = 0;
        for (const auto& r : bus().queues.cyclic)
            n += r.station() == station ? 1 : 0;
        return n;
    }
};

// ---- labels window ----

TEST_F(ShellWindowsTest, LabelsWindowAddsChangesAndDeletesLabels) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    trigger("N3");
    auto* lw = shown<LabelsWindow>("LabelsF");
    ASSERT_TRUE(lw);
    EXPECT_EQ(lw->windowTitle(), "桌面监视数据显示管理");
    EXPECT_TRUE(field<QRadioButton>(lw, "RB_d")->isChecked());
    EXPECT_EQ(field(lw, "Ed_Left")->text(), "200");
    EXPECT_EQ(field(lw, "Ed_Top")->text(), "120");
    EXPECT_EQ(field(lw, "Ed_Size")->text(), "12");
    DesktopItems* items = window->desktopItems();

    // A dynamic label: "-.-" and its unit until the station answers, then the value.
    type(lw, "Ed_Name", "Hz output frequency");
    type(lw, "Ed_CMDA", "4097");
    type(lw, "Ed_Dot", "2");
    type(lw, "Ed_Addr", "1");
    type(lw, "Ed_Left", "30");
    type(lw, "Ed_Top", "40");
    dialogs.nextColour = kRed;
    lw->onChooseColour();
    EXPECT_EQ(lw->chosenColour(), kRed);
    lw->onAdd();
    ASSERT_EQ(items->dynamicLabels().size(), 1u);
    QLabel* hz = items->dynamicLabels()[0];
    EXPECT_EQ(DesktopItems::recordOf(hz).tag, 0x01021001u);
    EXPECT_EQ(hz->text(), "-.- Hz");
    EXPECT_EQ(hz->pos(), QPoint(30, 40));
    EXPECT_EQ(DesktopItems::recordOf(hz).color, 0x0000FF);
    EXPECT_TRUE(hz->font().bold());
    EXPECT_TRUE(shellWorld().labelsChanged);
    EXPECT_EQ(field<QListWidget>(lw, "ListBox1")->item(0)->text(), "Hz output frequency");
    Device* a = window->devices()->at(0);
    a->storeValue(0x1001, 5000, 0);
    items->refreshLabels(a);
    EXPECT_EQ(hz->text(), "50.00 Hz");

    // Entries that are not integers, or a station no drive can have: one message, nothing changes.
    struct Bad {
        const char* field;
        const char* text;
        const char* message;
    };
    const Bad bad[] = {
        {"Ed_Left", "1x", "字位置Left 必须是整数"},   {"Ed_Size", "", "字体尺寸 必须是整数"},
        {"Ed_Dot", "two", "小数位(帮助) 必须是整数"}, {"Ed_CMDA", "0x1001", "寄存器地址 必须是整数"},
        {"Ed_Addr", "0", "设备地址（站号）: 1-247"},  {"Ed_Addr", "248", "设备地址（站号）: 1-247"}};
    for (const Bad& b : bad) {
        const QString before = field(lw, b.field)->text();
        shellWorld().forgetChanges();
        messages.clear();
        type(lw, b.field, QString::fromUtf8(b.text));
        lw->onAdd();
        EXPECT_EQ(messages, QStringList(QString::fromUtf8(b.message))) << b.field << ' ' << b.text;
        EXPECT_EQ(items->dynamicLabels().size(), 1u);
        EXPECT_FALSE(shellWorld().anyChanged());
        type(lw, b.field, before);
    }
    messages.clear();
    for (const char* name : {"Ed_Name", "Ed_Size", "Ed_Top", "Ed_Left"})
        type(lw, name, name == std::string("Ed_Name") ? "" : "x");
    lw->onAdd();
    EXPECT_EQ(messages, QStringList("输入不合法"));

    // A static label; the static kind turns the three register fields off.
    lw->onKindChosen(true);
    EXPECT_FALSE(field(lw, "Ed_Addr")->isEnabled());
    type(lw, "Ed_Name", "Pump room");
    type(lw, "Ed_Size", "14");
    type(lw, "Ed_Top", "20");
    type(lw, "Ed_Left", "10");
    lw->onAdd();
    ASSERT_EQ(items->staticLabels().size(), 1u);
    QLabel* room = items->staticLabels()[0];
    EXPECT_EQ(room->text(), "Pump room");
    EXPECT_EQ(field<QListWidget>(lw, "ListBox1")->count(), 1);

    // Choosing an entry fills the fields; "修改" applies them, the style list decides bold.
    lw->onEntryClicked(0);
    EXPECT_EQ(lw->selectedLabel(), room);
    EXPECT_EQ(field(lw, "Ed_Name")->text(), "Pump room");
    EXPECT_EQ(field(lw, "Ed_CMDA")->text(), "");
    EXPECT_EQ(field<QComboBox>(lw, "CB_Style")->currentText(), "bold");
    type(lw, "Ed_Left", "50");
    field<QComboBox>(lw, "CB_Style")->setCurrentIndex(0);
    messages.clear();
    lw->onUpdate();
    EXPECT_EQ(messages, QStringList("修改成功"));
    EXPECT_EQ(room->x(), 50);
    EXPECT_FALSE(room->font().bold());

    // Changing the kind moves the label to the other list.
    lw->onKindChosen(false);
    type(lw, "Ed_Name", "V bus voltage");
    type(lw, "Ed_CMDA", "4098");
    type(lw, "Ed_Addr", "1");
    lw->onUpdate();
    EXPECT_TRUE(items->staticLabels().empty());
    ASSERT_EQ(items->dynamicLabels().size(), 2u);
    EXPECT_EQ(room->text(), "-.- V");
    EXPECT_EQ(field<QListWidget>(lw, "ListBox1")->count(), 2);

    // Deleting the selected label; afterwards nothing is selected.
    lw->onEntryClicked(1);
    lw->onDelete();
    EXPECT_EQ(items->dynamicLabels().size(), 1u);
    EXPECT_EQ(lw->selectedLabel(), nullptr);
    EXPECT_EQ(field<QListWidget>(lw, "ListBox1")->count(), 1);
    messages.clear();
    type(lw, "Ed_Left", "50");
    lw->onUpdate();
    lw->onDelete();
    EXPECT_EQ(messages, QStringList({"没有找到数据框", "请选择显示数据框"}));

    // The labels survive a restart.
    restart();
    ASSERT_EQ(window->desktopItems()->dynamicLabels().size(), 1u);
    EXPECT_EQ(window->desktopItems()->dynamicLabels()[0]->toolTip(), "Hz output frequency");
}

TEST_F(ShellWindowsTest, LabelsFileIsRewrittenOnlyWhenSomethingChanged) {
    writeSettings();
    writeDevices({{"A", 1}});
    // Not the program's own formatting: any rewrite would show.
    const QByteArray original =
        "{ \"Devs\" : [ {\"name1\":\"Pump room\",\"Addr\":65535,\"Left\":10,\"Top\":20,"
        "\"Color\":255,\"Size\":12,\"Styl\":1} ] }\n";
    writeLabels(original);
    start();
    trigger("N3");
    auto* lw = shown<LabelsWindow>("LabelsF");
    lw->onKindChosen(true);
    lw->onEntryClicked(0);
    lw->onUpdate(); // nothing differs from the label
    lw->close();
    restart();
    EXPECT_EQ(readFile(QStringLiteral("DisplayLab.dll")), original);

    trigger("N3");
    lw = shown<LabelsWindow>("LabelsF");
    lw->onKindChosen(true);
    lw->onEntryClicked(0);
    type(lw, "Ed_Top", "25");
    lw->onUpdate();
    restart();
    EXPECT_NE(readFile(QStringLiteral("DisplayLab.dll")), original);
    ASSERT_EQ(window->desktopItems()->staticLabels().size(), 1u);
    EXPECT_EQ(window->desktopItems()->staticLabels()[0]->pos(), QPoint(10, 25));
}

TEST_F(ShellWindowsTest, DoubleClicksInDragModeOpenTheEditingWindows) {
    writeSettings();
    writeDevicesWithAnimation({{{"A", 1}, 0}, {{"B", 2}, 2}});
    copyShipped("animat2.gif");
    writeLabels("{\"Devs\":[{\"name1\":\"Pump room\",\"Addr\":\"65535\",\"Left\":\"10\",\"Top\":\"20\","
                "\"Color\":\"255\",\"Size\":\"12\",\"Styl\":\"1\"}]}");
    start();
    QLabel* room = window->desktopItems()->staticLabels().at(0);
    Device* b = window->devices()->at(1);
    auto* img = qobject_cast<QLabel*>(b->animation);
    ASSERT_TRUE(img);
    // Outside drag mode double-clicks do nothing.
    QTest::mouseDClick(room, Qt::LeftButton);
    EXPECT_FALSE(window->findChild<LabelsWindow*>("LabelsF"));

    // The labels window's drag box switches drag mode.
    trigger("N3");
    auto* lw = shown<LabelsWindow>("LabelsF");
    field<QCheckBox>(lw, "CheckBox1")->click();
    EXPECT_TRUE(window->desktopItems()->dragMode);
    lw->close();
    QTest::mouseDClick(room, Qt::LeftButton);
    EXPECT_TRUE(lw->isVisible());
    EXPECT_EQ(lw->selectedLabel(), room);
    EXPECT_TRUE(field<QRadioButton>(lw, "RB_s")->isChecked());
    EXPECT_EQ(field(lw, "Ed_Name")->text(), "Pump room");
    lw->close();

    setSelectedDevice(window->devices()->at(0));
    QTest::mouseDClick(img, Qt::LeftButton);
    auto* dm = shown<DeviceManagementWindow>("DevManageF");
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->shownDevice(), b);
    EXPECT_EQ(selectedDevice(), b);
    EXPECT_EQ(field(dm, "Edit1")->text(), "B");
    EXPECT_TRUE(field<QCheckBox>(dm, "CheckBox2")->isChecked());
}

// ---- register window ----

// A register window on the simulated bus: it polls at its own pace through the one scheduler,
// writes a typed register and coils and reads them back, says what an exception and a silent
// station mean, and comes back with its read after a restart.
TEST_F(ShellWindowsTest, RegisterWindowPollsWritesAndIsReopened) {
    writeSettings();
    writeDevices({{QStringLiteral("A"), 1}});
    start(true);
    trigger("N_Registers");
    auto* rw = shown<RegisterWindow>("RegisterWindow");
    ASSERT_TRUE(rw);
    auto* grid = rw->grid();
    auto valueAt = [&](int row) { return grid->item(row, 2) ? grid->item(row, 2)->text() : QString(); };
    auto waitFor = [&](const std::function<bool()>& what) { return QTest::qWaitFor(what, 10000); };

    field<QLineEdit>(rw, "Ed_Address")->setText(QStringLiteral("F011H"));
    field<QSpinBox>(rw, "Ed_Quantity")->setValue(2);
    field<QSpinBox>(rw, "Ed_Interval")->setValue(200);
    field<QPushButton>(rw, "But_Start")->click();
    ASSERT_TRUE(rw->running()) << rw->statusText().toStdString();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 1)->text(), "0xF011");
    ASSERT_TRUE(waitFor([&] { return rw->valuesLive(); })) << rw->statusText().toStdString();

    // Written from the grid: the cell shows what the drive holds once it was read back.
    grid->item(0, 2)->setText(QStringLiteral("123"));
    ASSERT_TRUE(waitFor([&] { return valueAt(0) == "123"; })) << rw->statusText().toStdString();
    EXPECT_TRUE(rw->writeStatusText().contains(preferences().english ? "Written" : "已写入"));
    // A value that does not fit is refused before anything is sent.
    EXPECT_FALSE(rw->writeValues(0xF011, {QStringLiteral("70000")}));
    EXPECT_TRUE(rw->writeStatusText().contains("does not fit")) << rw->writeStatusText().toStdString();
    saveScreenshot(rw, "registerwindow", preferences().english);

    // An address the drive does not have: the exception's meaning, nothing shown as live.
    field<QLineEdit>(rw, "Ed_Address")->setText(QStringLiteral("0x5000"));
    rw->start();
    ASSERT_TRUE(waitFor([&] { return rw->statusText().contains(QStringLiteral("02")); }))
        << rw->statusText().toStdString();
    EXPECT_FALSE(rw->valuesLive());
    EXPECT_EQ(valueAt(0), QStringLiteral("—"));

    // A station that does not answer: off-line, said.
    field<QLineEdit>(rw, "Ed_Address")->setText(QStringLiteral("0xF011"));
    field<QSpinBox>(rw, "Ed_Station")->setValue(9);
    rw->start();
    ASSERT_TRUE(waitFor([&] {
        return rw->statusText().contains(preferences().english ? "Off-line" : "离线");
    })) << rw->statusText().toStdString();
    EXPECT_FALSE(rw->valuesLive());

    // Coils in a second window: three written with 15, read back.
    trigger("N_Registers");
    ASSERT_EQ(window->shellWindows()->registerWindows().size(), 2);
    RegisterWindow* coils = window->shellWindows()->registerWindows().at(1);
    RegisterPoll bits;
    bits.function = kReadCoils;
    bits.address = 8;
    bits.quantity = 3;
    bits.intervalMs = 100;
    coils->setPoll(bits, true);
    ASSERT_TRUE(waitFor([&] { return coils->valuesLive(); })) << coils->statusText().toStdString();
    ASSERT_TRUE(coils->writeValues(8, {"1", "0", "1"})) << coils->writeStatusText().toStdString();
    ASSERT_TRUE(waitFor([&] {
        auto* g = coils->grid();
        return g->item(0, 2)->text() == "1" && g->item(1, 2)->text() == "0" && g->item(2, 2)->text() == "1";
    })) << coils->statusText().toStdString();
    coils->stop();

    // Both come back after a restart, the stopped one stopped.
    const QString first = rw->storedText();
    closeWindow();
    const bool english = preferences().english;
    resetShellWorld();
    resetMessageLog();
    resetSelectedDevice();
    resetPreferences();
    applyLanguage(english);
    start(true);
    ASSERT_TRUE(waitFor([&] { return window->shellWindows()->registerWindows().size() == 2; }));
    const auto reopened = window->shellWindows()->registerWindows();
    EXPECT_EQ(reopened[0]->storedText(), first);
    EXPECT_TRUE(reopened[0]->running());
    EXPECT_EQ(reopened[1]->poll(), bits);
    EXPECT_FALSE(reopened[1]->running());
    // Closed by the user: forgotten.
    reopened[1]->close();
    EXPECT_EQ(shellWorld().settings.registerWindows->windows, QStringList(first));
}

// ---- device management window ----

TEST_F(ShellWindowsTest, AddedDeviceIsShownAndPolledAtOnceAndKeptAfterRestart) {
    writeSettings();
    writeDevices({});
    start();
    trigger("N2");
    auto* dm = shown<DeviceManagementWindow>("DevManageF");
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->shownDevice(), nullptr);
    type(dm, "Edit1", "Pump");
    type(dm, "Edit2", "3");
    field<QComboBox>(dm, "ComboBox1")->setCurrentIndex(0);
    field<QCheckBox>(dm, "CheckBox1")->setChecked(true);
    dm->onAdd();
    ASSERT_EQ(window->devices()->count(), 1) << messages.join('|').toStdString();
    Device* pump = window->devices()->at(0);
    EXPECT_EQ(dm->shownDevice(), pump);
    EXPECT_EQ(pump->station(), 3);
    EXPECT_EQ(pump->typeCode, "TB20");
    EXPECT_EQ(pump->imageByte(devdata::kOptions), 0x01);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // No restart needed: the tree shows it and it is polled.
    EXPECT_EQ(treeTexts(), QStringList("Pump_3"));
    EXPECT_GT(cyclicOf(3), 0);

    restart();
    EXPECT_EQ(treeTexts(), QStringList("Pump_3"));
    EXPECT_EQ(window->devices()->at(0)->typeCode, "TB20");
    EXPECT_GT(cyclicOf(3), 0); // enabled: polled from the start

    trigger("N2");
    dm = shown<DeviceManagementWindow>("DevManageF");
    EXPECT_EQ(field(dm, "Edit1")->text(), "Pump"); // the selected device, the last one
    EXPECT_EQ(field(dm, "Edit2")->text(), "3");
    dm->onDelete();
    EXPECT_EQ(window->devices()->count(), 0);
    EXPECT_TRUE(treeTexts().isEmpty());
    EXPECT_EQ(field(dm, "Edit1")->text(), "");

    restart();
    EXPECT_EQ(window->devices()->count(), 0);
    EXPECT_TRUE(treeTexts().isEmpty());
}

// "Scan bus" on the simulated bus (stations 1, 2, 3): the stations that answer, the listed one
// named, the new ones offered and added as the user ticks them.
TEST_F(ShellWindowsTest, BusScanFindsStationsAndAddsTheTickedNewOnes) {
    writeSettings();
    writeDevices({{QStringLiteral("A"), 1}});
    start(true);
    trigger("N2");
    auto* dm = shown<DeviceManagementWindow>("DevManageF");
    ASSERT_TRUE(dm);
    field<QPushButton>(dm, "But_ScanBus")->click();
    auto* scan = window->findChild<BusScanDialog*>("ScanBusF");
    ASSERT_TRUE(scan && scan->isVisible());
    field<QSpinBox>(scan, "Ed_To")->setValue(5);
    field<QPushButton>(scan, "But_Scan")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scan->scan()->running(); }, 20000));
    EXPECT_TRUE(scan->scan()->problem().isEmpty()) << scan->scan()->problem().toStdString();
    auto* table = field<QTableWidget>(scan, "Grid");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), "1");
    EXPECT_EQ(table->item(0, 2)->text(), "A");
    EXPECT_EQ(table->item(1, 2)->checkState(), Qt::Checked);
    EXPECT_EQ(field<QProgressBar>(scan, "ProgressBar1")->value(), 5);
    // The summary counts the new ones only.
    bool said = false;
    for (QLabel* l : scan->findChildren<QLabel*>())
        said = said || l->text().contains(QStringLiteral("3 个站号，其中 2 个")) ||
               l->text().contains(QStringLiteral("3 stations answered, 2 not"));
    EXPECT_TRUE(said);
    saveScreenshot(scan, "busscan", preferences().english);

    table->item(2, 2)->setCheckState(Qt::Unchecked); // station 3 is someone else's
    EXPECT_EQ(table->item(0, 3)->text(), deviceTypeName(*window->devices()->at(0))); // a listed one's
    field<QComboBox>(scan, "TypeOf2")->setCurrentIndex(3); // the drive cannot tell: the user says
    field<QPushButton>(scan, "But_Add")->click();
    ASSERT_EQ(window->devices()->count(), 2) << messages.join('|').toStdString();
    Device* added = window->devices()->at(1);
    EXPECT_EQ(added->station(), 2);
    EXPECT_EQ(added->name, preferences().english ? "Drive 2" : "设备2");
    EXPECT_EQ(added->typeCode, "WQ20E");
    EXPECT_EQ(added->imageByte(devdata::kOptions) & 0x01, 0x01); // enabled: polled
    EXPECT_FALSE(window->devices()->byStation(3));
    EXPECT_TRUE(window->devices()->changed);
    EXPECT_FALSE(field<QPushButton>(scan, "But_Add")->isEnabled());
    // Shown and polled at once.
    EXPECT_EQ(treeTexts().size(), 2);
    EXPECT_GT(cyclicOf(2), 0);
}

TEST_F(ShellWindowsTest, AddAndDeleteRefuseBadEntries) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    trigger("N2");
    auto* dm = shown<DeviceManagementWindow>("DevManageF");
    struct Case {
        const char* name;
        const char* station;
        const char* left;
        const char* message;
    };
    const Case cases[] = {
        {"B", "1", "0", "The same modbus Station No."},
        {"A", "2", "0", "The same device name"},
        {"B", "3a", "0", "modbus Station No. Must be a integer"},
        {"", "3", "0", "device name cannot be empty"},
        {"B", "0", "0", "modbus Station No. must be 1-247"},
        {"B", "248", "0", "modbus Station No. must be 1-247"},
        {"B", "2", "1x", "Left 必须是整数"},
        {"B", "2", "70000", "Left: 0-65535"},
    };
    for (const Case& c : cases) {
        messages.clear();
        type(dm, "Edit1", QString::fromUtf8(c.name));
        type(dm, "Edit2", QString::fromLatin1(c.station));
        type(dm, "Ed_Left", QString::fromLatin1(c.left));
        dm->onAdd();
        EXPECT_EQ(messages, QStringList(QString::fromUtf8(c.message))) << c.name << ' ' << c.station;
        EXPECT_EQ(window->devices()->count(), 1);
    }
}

// "Delete" removes the device the form shows, whatever was typed in its station field, and
// names it; with no device shown, the typed station says which.
TEST_F(ShellWindowsTest, DeleteRemovesTheShownDeviceAndNamesIt) {
    writeSettings();
    writeDevices({{"A", 1}, {"B", 2}});
    start();
    setSelectedDevice(window->devices()->at(0));
    trigger("N2");
    auto* dm = shown<DeviceManagementWindow>("DevManageF");
    type(dm, "Edit2", "2"); // edited, not modified
    dm->onDelete();
    EXPECT_EQ(dialogs.questions, QStringList("确定要删除设备“A”(站号 1)吗？"));
    ASSERT_EQ(window->devices()->count(), 1);
    EXPECT_EQ(window->devices()->at(0)->name, "B");
    EXPECT_EQ(dm->shownDevice(), window->devices()->at(0)); // the next one is shown
    EXPECT_EQ(field(dm, "Edit1")->text(), "B");
    EXPECT_EQ(window->statusText(StatusSlot::Notice), "已删除设备“A”(站号 1)");

    dm->onDelete(); // the last one: the form empties
    ASSERT_EQ(window->devices()->count(), 0);
    EXPECT_EQ(dm->shownDevice(), nullptr);
    struct Case {
        const char* station;
        const char* message;
    };
    for (const Case& c : {Case{"3a", "输入的内容不合法"}, Case{"9", "没有站号为 9 的设备"}}) {
        messages.clear();
        type(dm, "Edit2", QString::fromLatin1(c.station));
        dm->onDelete();
        EXPECT_EQ(messages, QStringList(QString::fromUtf8(c.message))) << c.station;
    }
}

TEST_F(ShellWindowsTest, ModifyRebuildsTheRecordAndNextWraps) {
    writeSettings();
    writeDevicesWithAnimation({{{"A", 1, 0, 0x00}, 2}, {{"B", 2}, 0}});
    copyShipped("animat2.gif");
    start();
    setSelectedDevice(window->devices()->at(0));
    trigger("N2");
    auto* dm = shown<DeviceManagementWindow>("DevManageF");
    Device* a = window->devices()->at(0);
    auto* img = qobject_cast<QLabel*>(a->animation);
    ASSERT_TRUE(img);
    // A dragged animation shows where it is now; "修改" stores that place.
    img->move(400, 300);
    dm->close();
    trigger("N2");
    EXPECT_EQ(field(dm, "Ed_Left")->text(), "400");
    EXPECT_EQ(field(dm, "Ed_Top")->text(), "300");
    EXPECT_EQ(field<QComboBox>(dm, "ComboBox2")->currentIndex(), 2);
    for (const char* box : {"CheckBox1", "CkB_But1", "CkB_But2", "CkB_But3", "CkB_But4", "CkB_HZ"})
        field<QCheckBox>(dm, box)->setChecked(true);
    type(dm, "Edit1", "A2");
    type(dm, "Ed_Height", "80");
    type(dm, "Ed_Width", "90");
    field<QComboBox>(dm, "ComboBox1")->setCurrentIndex(3);
    ASSERT_EQ(cyclicOf(1), 0); // not enabled before
    QPointer<MonitorPanel> panel = window->showPanelOf(a);
    dm->onModify();
    EXPECT_EQ(a->imageByte(devdata::kOptions), 0x9F);
    // Without a restart: the node's name, the polling of the enabled device and its panel,
    // built anew with the new buttons.
    EXPECT_EQ(treeTexts().at(0), "A2_1");
    EXPECT_GT(cyclicOf(1), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    ASSERT_TRUE(window->findPanel("1"));
    EXPECT_TRUE(window->findPanel("1")->isVisible());
    EXPECT_EQ(a->name, "A2");
    EXPECT_EQ(a->typeCode, "WQ20E");
    EXPECT_EQ(a->imageByte(devdata::kTypeIndex), 3);
    EXPECT_EQ(a->imageWord(devdata::kPicLeft), 400);
    EXPECT_EQ(a->imageWord(devdata::kPicTop), 300);
    EXPECT_EQ(a->imageWord(devdata::kPicHeight), 80);
    EXPECT_EQ(a->imageWord(devdata::kPicWidth), 90);
    EXPECT_EQ(img->geometry(), QRect(400, 300, 90, 80)); // at once
    EXPECT_TRUE(window->devices()->changed);

    // A place that is not an integer: one message, the record stays as it was.
    messages.clear();
    type(dm, "Edit1", "A3");
    type(dm, "Ed_Top", "abc");
    dm->onModify();
    EXPECT_EQ(messages, QStringList("Top 必须是整数"));
    EXPECT_EQ(a->name, "A2");

    dm->onNext();
    EXPECT_EQ(dm->shownDevice(), window->devices()->at(1));
    EXPECT_EQ(field(dm, "Edit1")->text(), "B");
    dm->onNext(); // the last one: the first comes again
    EXPECT_EQ(dm->shownDevice(), a);

    restart();
    EXPECT_EQ(window->devices()->at(0)->imageByte(devdata::kOptions), 0x9F);
    EXPECT_EQ(window->devices()->at(0)->animation->property("geometry").toRect(), QRect(400, 300, 90, 80));
}

// A deleted device leaves no view acting on it: the tree node, the monitoring panel, the
// animation and the selection go at once, and its cyclic requests leave the poll list.
TEST_F(ShellWindowsTest, DeletedDeviceIsDetachedFromEveryView) {
    writeSettings();
    writeDevicesWithAnimation({{{"A", 1}, 2}, {{"B", 2}, 0}});
    copyShipped("animat2.gif");
    writeLabels("{\"Devs\":[{\"name1\":\"Hz output\",\"Addr\":\"4097\",\"dot\":\"2\",\"AddNo\":\"1\","
                "\"Left\":\"30\",\"Top\":\"40\",\"Color\":\"0\",\"Size\":\"12\",\"Styl\":\"0\"}]}");
    start();
    Device* a = window->devices()->at(0);
    a->storeValue(0x1001, 5000, 0);
    window->desktopItems()->refreshLabels(a);
    ASSERT_EQ(window->desktopItems()->dynamicLabels().at(0)->text(), "50.00 Hz");
    ASSERT_TRUE(window->showPanelOf(a));
    window->tree()->setCurrentItem(window->tree()->topLevelItem(0)->child(0));
    ASSERT_EQ(selectedDevice(), a);
    ASSERT_GT(cyclicOf(1), 0);
    ASSERT_GT(cyclicOf(2), 0);
    ASSERT_TRUE(window->desktop()->findChild<QLabel*>("Img_1"));
    trigger("N2");
    auto* dm = shown<DeviceManagementWindow>("DevManageF");
    EXPECT_EQ(dm->shownDevice(), a);
    dm->onDebugData();
    auto* debug = shown<DebugDataWindow>("DebugDataF");
    dm->onDelete();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(window->devices()->count(), 1);
    EXPECT_EQ(treeTexts(), QStringList("B_2"));
    EXPECT_EQ(window->findPanel("1"), nullptr);
    EXPECT_TRUE(window->panels().isEmpty());
    EXPECT_FALSE(window->desktop()->findChild<MonitorPanel*>());
    EXPECT_FALSE(window->desktop()->findChild<QLabel*>("Img_1"));
    EXPECT_EQ(selectedDevice(), nullptr);
    EXPECT_EQ(dm->shownDevice(), window->devices()->at(0)); // the next device is shown
    EXPECT_EQ(cyclicOf(1), 0);
    EXPECT_GT(cyclicOf(2), 0);

    // Every view is used again: none reaches the removed record.
    ReplyEvent late;
    late.device = window->devices()->byStation(1);
    window->onReply(late);
    application->onSecondTick();
    dm->onModify(); // the form shows B now
    dm->onNext();
    for (auto handler : {&DebugDataWindow::onValueList, &DebugDataWindow::onMainVariables,
                         &DebugDataWindow::onDeleteDuplicates})
        (debug->*handler)();
    EXPECT_TRUE(debug->text().isEmpty());
    // Nothing is selected until the user picks B's node; then B's views work as before.
    window->onTreeDoubleClick(window->tree()->topLevelItem(0)->child(0));
    EXPECT_TRUE(window->panels().isEmpty());
    window->tree()->setCurrentItem(window->tree()->topLevelItem(0)->child(0));
    window->onTreeDoubleClick(window->tree()->topLevelItem(0)->child(0));
    ASSERT_TRUE(window->findPanel("2"));
    EXPECT_EQ(window->panels().size(), 1);
    dm->close();
    trigger("N2");
    EXPECT_EQ(dm->shownDevice(), window->devices()->at(0));
    // The removed station's label stays, showing no value that nothing refreshes any more.
    ASSERT_EQ(window->desktopItems()->dynamicLabels().size(), 1u);
    QLabel* label = window->desktopItems()->dynamicLabels()[0];
    EXPECT_EQ(label->text(), "-.- Hz");
    EXPECT_TRUE(DesktopItems::isLabelOffline(label));
}

// ---- layout window ----

TEST_F(ShellWindowsTest, LayoutWindowChangesSettingsAtOnceOrAtTheNextStart) {
    writeSettings(QStringLiteral("Background=bk.jpg\nMaxLen=12"));
    writeDevices({{"A", 1}});
    ASSERT_TRUE(QFile::copy(QStringLiteral(DD_TEST_LST "/help.jpg"), lst(QStringLiteral("bk.jpg"))));
    // The background picture is opened relative to the working directory.
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    struct Back {
        QString dir;
        ~Back() { QDir::setCurrent(dir); }
    } back{oldDir};
    start();
    auto* background = window->findChild<QLabel*>("Img_BK");
    ASSERT_TRUE(background->isVisible());
    trigger("N17");
    auto* lay = shown<LayoutWindow>("LayoutF");
    ASSERT_TRUE(lay);
    EXPECT_EQ(lay->windowTitle(), "布局窗口");
    EXPECT_EQ(field(lay, "Edit1")->text(), "bk.jpg");
    EXPECT_EQ(field(lay, "Ed_length")->text(), "12");
    EXPECT_TRUE(field<QCheckBox>(lay, "CB_oscill")->isChecked());
    shellWorld().forgetChanges();

    // The longest read request, checked on every keystroke.
    QLineEdit* length = field(lay, "Ed_length");
    length->clear();
    QTest::keyClicks(length, "30");
    EXPECT_EQ(shellWorld().settings.layout->maxRegistersPerRead, 30);
    EXPECT_TRUE(shellWorld().settings.layout.isChanged());
    length->clear();
    QTest::keyClicks(length, "31");
    EXPECT_EQ(messages, QStringList("number must 1-30"));
    EXPECT_EQ(shellWorld().settings.layout->maxRegistersPerRead, 3); // accepted while typing
    length->clear();
    QTest::keyClicks(length, "0");
    EXPECT_EQ(messages.size(), 2);
    QTest::keyClicks(length, "x");
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(shellWorld().settings.layout->maxRegistersPerRead, 3);

    // Switches that are not stored leave the change mask alone.
    shellWorld().forgetChanges();
    field<QCheckBox>(lay, "CkB_monitor")->click();
    EXPECT_TRUE(shellWorld().monitorGridEdit);
    field<QCheckBox>(lay, "CheckBox2")->click();
    EXPECT_TRUE(window->desktopItems()->dragMode);
    EXPECT_FALSE(shellWorld().anyChanged());

    // Stretching acts at once; the function nodes at the next tree build.
    field<QCheckBox>(lay, "CheckBox1")->click();
    EXPECT_FALSE(background->hasScaledContents());
    field<QCheckBox>(lay, "CB_oscill")->click();
    EXPECT_FALSE(shellWorld().settings.layout->showOscilloscope);
    EXPECT_TRUE(shellWorld().settings.layout.isChanged());
    trigger("N14");
    trigger("N14");
    QTreeWidgetItem* node = window->tree()->topLevelItem(0);
    for (int i = 0; i < node->childCount(); ++i)
        EXPECT_NE(node->child(i)->text(0), "示波器");

    // The language changes for windows opened later; the main menu keeps its captions.
    field<QCheckBox>(lay, "ChB_English")->click();
    EXPECT_TRUE(preferences().english);
    EXPECT_EQ(window->findChild<QAction*>("N2")->text(), "设备管理");

    // No picture and a colour of its own: after a restart the desktop has that colour.
    QLineEdit* picture = field(lay, "Edit1");
    picture->selectAll();
    QTest::keyClick(picture, Qt::Key_Delete);
    EXPECT_EQ(shellWorld().settings.layout->backgroundPicture, "");
    dialogs.nextColour = QColor(0x20, 0x40, 0x60);
    lay->onChooseColour();
    EXPECT_EQ(shellWorld().settings.layout->desktopColour, 0x604020);
    field<QCheckBox>(lay, "CheckBox3")->click();
    EXPECT_TRUE(shellWorld().settings.layout->startMaximised);
    restart();
    EXPECT_FALSE(window->findChild<QLabel*>("Img_BK")->isVisible());
    EXPECT_EQ(window->desktop()->palette().color(QPalette::Window), QColor(0x20, 0x40, 0x60));
    EXPECT_EQ(shellWorld().settings.layout->maxRegistersPerRead, 3);
    EXPECT_FALSE(shellWorld().settings.layout->showOscilloscope);
    EXPECT_TRUE(preferences().english);
    EXPECT_EQ(window->findChild<QAction*>("N2")->text(), "Device Management");
    EXPECT_FALSE(shellWorld().monitorGridEdit); // not stored
}

// ---- diagnostic windows ----

TEST_F(ShellWindowsTest, DebugDataWindowDumpsTheDeviceAndThePollList) {
    writeSettings();
    writeDevices({{"Pump_2", 7}});
    start();
    Device* dev = window->devices()->at(0);
    dev->values.clear();
    RegisterValue v;
    v.functionNumber = QStringLiteral("P0.02");
    v.address = 0xF002;
    v.raw = 2;
    v.name = QStringLiteral("source");
    dev->values.push_back(v);
    dev->values.push_back(v);
    trigger("N2");
    auto* dm = shown<DeviceManagementWindow>("DevManageF");
    field<QPushButton>(dm, "Button5")->click();
    auto* debug = window->findChild<DebugDataWindow*>("DebugDataF");
    ASSERT_TRUE(debug && debug->isVisible());
    EXPECT_EQ(debug->windowTitle(), deviceCaption(*dev));
    field<QPushButton>(debug, "Button4")->click();
    const QString line = QStringLiteral("FNo:P0.02 Addr:f002 Value 2 dot 0 Propert 0 Time 0 Name:source");
    EXPECT_EQ(debug->text(), line + '\n' + line);
    field<QPushButton>(debug, "Button3")->click();
    field<QPushButton>(debug, "Button1")->click();
    EXPECT_TRUE(debug->text().startsWith("Inveter DevName=Pump_2,Type=TB20,DevID=7\nFault=0,RunHz=0,"));
    field<QPushButton>(debug, "Button3")->click();
    field<QPushButton>(debug, "Button5")->click();
    const int cyclic = int(bus().queues.cyclic.size());
    ASSERT_GT(cyclic, 0);
    EXPECT_EQ(debug->text().split('\n').size(), cyclic);
    EXPECT_TRUE(debug->text().startsWith("07 03 "));
    field<QPushButton>(debug, "Button2")->click();
    EXPECT_EQ(dev->values.size(), 1u);
    EXPECT_TRUE(window->statusText(StatusSlot::Activity).startsWith("1 deleteDuplicate "))
        << window->statusText(StatusSlot::Activity).toStdString();
    field<QPushButton>(debug, "Button3")->click();
    EXPECT_TRUE(debug->text().isEmpty());
}

TEST_F(ShellWindowsTest, HelpShowsTheTextOfTheCurrentLanguageOnce) {
    writeSettings();
    writeDevices({{"A", 1}});
    for (const char* f : {"help.txt", "helpE.txt", "help.jpg"})
        copyShipped(f);
    start();
    trigger("N11");
    auto* help = shown<HelpWindow>("HelpF");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->windowTitle(), "帮助");
    EXPECT_TRUE(help->hasPicture());
    EXPECT_TRUE(help->text().contains("设备管理")) << help->text().left(200).toStdString();
    EXPECT_FALSE(help->text().startsWith(QChar(0xFEFF)));
    EXPECT_EQ(help->loads(), 1);
    help->close();
    applyLanguage(true); // as the layout window sets it
    trigger("N11");
    EXPECT_TRUE(help->text().contains("Device Management"));
    EXPECT_EQ(help->windowTitle(), "Help");
    EXPECT_EQ(help->loads(), 2);
    trigger("N11");
    EXPECT_EQ(help->loads(), 2);
}

// The help names buttons by the captions they really have, in both languages.
TEST_F(ShellWindowsTest, HelpNamesTheButtonsByTheirCaptions) {
    writeSettings();
    writeDevices({{"A", 1}});
    for (const char* f : {"help.txt", "helpE.txt"})
        copyShipped(f);
    for (const bool english : {false, true}) {
        applyLanguage(english);
        if (window)
            restart();
        else
            start();
        trigger("N2");
        auto* dm = shown<DeviceManagementWindow>("DevManageF");
        ASSERT_TRUE(dm);
        trigger("N11");
        auto* help = shown<HelpWindow>("HelpF");
        ASSERT_TRUE(help);
        const QString text = help->text();
        for (const char* button : {"But_Save"})
            EXPECT_TRUE(text.contains('"' + field<QPushButton>(window.get(), button)->text() + '"'))
                << english << ' ' << button;
        for (const char* button : {"Button6", "Button1", "Button2", "But_ScanBus"})
            EXPECT_TRUE(text.contains('"' + field<QPushButton>(dm, button)->text() + '"'))
                << english << ' ' << button;
        // Adding takes effect at once: no restart is asked for.
        EXPECT_FALSE(text.contains(english ? "after the program is restarted" : "重新启动程序后出现"));
    }
}

TEST_F(ShellWindowsTest, MissingHelpFilesLeaveANoticeAndNoPicture) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    trigger("N11");
    auto* help = shown<HelpWindow>("HelpF");
    EXPECT_EQ(help->text(), "not find help file");
    EXPECT_FALSE(help->hasPicture());
}

TEST_F(ShellWindowsTest, AboutShowsTitleAndVersion) {
    writeSettings();
    writeDevices({{"A", 1}});
    start();
    trigger("N10");
    auto* about = shown<AboutWindow>("AbortF");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), "关于");
    // The program's name, the site title, one version (the window caption carries the same).
    EXPECT_EQ(field<QLabel>(about, "Label1")->text(), "DriveDesk");
    EXPECT_EQ(field<QLabel>(about, "Label3")->text(), shellWorld().title + "\n调试监控软件");
    EXPECT_TRUE(field<QLabel>(about, "Label2")->text().endsWith(QStringLiteral(DD_VERSION)));
    EXPECT_TRUE(window->windowTitle().contains("-V" DD_VERSION)) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith("DriveDesk"));
}

// ---- every window in both languages: nothing cut off ----

class ShellWindowsLookTest : public ShellWindowsTest, public ::testing::WithParamInterface<bool> {};

// Every caption fits its widget: a label's or push button's text its room, a check box or
// radio button its minimum size.
void expectNothingCut(QWidget* w, const char* name) {
    for (auto* child : w->findChildren<QWidget*>()) {
        if (!child->isVisible()) continue;
        auto* label = qobject_cast<QLabel*>(child);
        if (label && (label->wordWrap() || !label->pixmap().isNull() || label->hasScaledContents() ||
                      label->movie() || label->textFormat() == Qt::RichText))
            continue;
        auto* push = qobject_cast<QPushButton*>(child);
        if (label || push) {
            const QString text = label ? label->text() : push->text().remove(u'&');
            int needed = 0;
            for (const QString& line : text.split(u'\n'))
                needed = std::max(needed, child->fontMetrics().horizontalAdvance(line));
            const int room =
                label ? label->contentsRect().width() - 2 * label->margin()
                      : push->width() - 2 * push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            EXPECT_GE(room, needed) << name << ' ' << child->objectName().toStdString() << ": "
                                    << text.toStdString();
        } else if (qobject_cast<QAbstractButton*>(child)) {
            EXPECT_GE(child->width(), child->minimumSizeHint().width())
                << name << ' ' << child->objectName().toStdString();
        }
    }
}

void expectNoItemCut(QAbstractItemView* view, const char* name);

TEST_P(ShellWindowsLookTest, EveryWindowShowsItsCaptionsWhole) {
    const bool english = GetParam();
    writeSettings(english ? QStringLiteral("English=1") : QString());
    writeDevicesWithAnimation({{{"Pump", 3}, 1}});
    for (const char* f : {"help.txt", "helpE.txt", "help.jpg", "animat1.gif"})
        copyShipped(f);
    start();
    window->devices()->at(0)->values.resize(3);
    ShellWindows* sw = window->shellWindows();
    const std::pair<QWidget*, const char*> windows[] = {
        {sw->openLabels(), "labels"},
        {sw->openLayout(), "layout"},
        {sw->openDeviceManagement(), "devmanage"},
        {sw->openDebugData(window->devices()->at(0)), "debugdata"},
        {sw->openHelp(), "help"},
        {sw->openAbout(), "about"},
        {sw->openRegisterWindow(), "registers"}};
    for (const auto& [w, name] : windows) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << name;
        if (auto* debug = qobject_cast<DebugDataWindow*>(w)) {
            debug->onMainVariables();
            debug->onValueList();
            debug->onCyclicRequests();
        }
        expectNothingCut(w, name);
        if (auto* registers = qobject_cast<RegisterWindow*>(w)) expectNoItemCut(registers->grid(), name);
        saveScreenshot(w, name, english);
        w->close();
    }
}

// The texts of item views are never cut: every visible cell holds its whole text.
void expectNoItemCut(QAbstractItemView* view, const char* name) {
    const QFontMetrics fm(view->font());
    const QAbstractItemModel* model = view->model();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r)
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QModelIndex index = model->index(r, c, parent);
                const QRect rect = view->visualRect(index);
                if (rect.isEmpty()) continue; // not shown (a collapsed branch)
                const QString text = index.data().toString();
                const int shown = std::min(rect.right(), view->viewport()->width()) - rect.left();
                EXPECT_GE(shown, fm.horizontalAdvance(text) + 4)
                    << name << " row " << r << " column " << c << ": " << text.toStdString();
                walk(index);
            }
    };
    walk(QModelIndex());
}

// The main window with its tree open and a monitoring panel showing the longest values its
// formats give: the tree's nodes, the grid's values and the status bar are shown whole.
TEST_P(ShellWindowsLookTest, MainWindowAndPanelShowTheirTextsWhole) {
    const bool english = GetParam();
    writeSettings(english ? QStringLiteral("English=1") : QString());
    writeDevices({{"Pump", 3}, {"Fan", 4}});
    start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (int i = 0; i < window->tree()->topLevelItemCount(); ++i)
        window->tree()->topLevelItem(i)->setExpanded(true);
    MonitorPanel* panel = window->showPanelOf(window->devices()->at(0));
    ASSERT_TRUE(panel);
    MonitorFrame* frame = panel->frame();
    Device* dev = frame->device();
    for (int i = 0; i < MonitorPairs::kPairs; ++i)
        dev->storeValue(frame->pairs().address(i), 0xFFFF, 0); // all bits set, the widest number
    const std::array<uint8_t, 29> reply{};
    window->onReply(ReplyEvent{dev, frame->pairs().address(0), {}, reply});
    waitForFrame();
    expectNoItemCut(window->tree(), "tree");
    expectNoItemCut(frame->findChild<QTableWidget*>("RGrid"), "panel grid");
    expectNothingCut(window.get(), "main window");
    // The status bar's cells stand side by side, also in a narrow window.
    window->resize(800, 600);
    QCoreApplication::processEvents();
    std::vector<QWidget*> cells;
    for (QWidget* cell : window->statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (cell->isVisible() && cell->width() > 0) cells.push_back(cell);
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j)
            EXPECT_FALSE(cells[i]->geometry().intersects(cells[j]->geometry()))
                << cells[i]->objectName().toStdString() << " over " << cells[j]->objectName().toStdString();
    expectNothingCut(window->statusBar(), "status bar");
    saveScreenshot(window.get(), "main_whole", english);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellWindowsLookTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

} // namespace
