// The database record editors opened from their callers: the parameter record editor from the
// operation panel and the parameter list, the fault-name and monitoring-row editors from a
// monitoring frame while "Set monitor grid" is on. Each writes the database.

#include "DeviceList.h"
#include "GuiFixture.h"
#include "MonitorFrame.h"
#include "MonitorPanel.h"
#include "OperationPanel.h"
#include "ParamDb.h"
#include "ParameterListWindow.h"
#include "ShellWorld.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>

namespace {

// What differs between the two language runs. The texts are UTF-8 and go through fromUtf8() before
// they are compared; tag keeps the screenshots of the two runs apart.
struct Lang {
    bool english;
    const char* settings;
    const char* tag;
    const char* listNode;
    const char* panelNode;
    const char* recordTitle;
    const char* faultTitle;
    const char* rowTitle;
};

const Lang kLanguages[] = {
    {false, "", "zh", "参数列表", "操作键盘", "修改数据库记录", "故障信息", "修改参数"},
    {true, "English=1\n", "en", "Parameter List", "Operate Keyboard", "update database record", "fault input",
     "update monitor parameter"},
};

// One column of the row of table table where the conditions hold; invalid when there is none.
QVariant cell(const QString& sql, const QVariantList& values) {
    // The row is read straight from the database, so the tests check what was stored and not what
    // a window still holds in memory.
    QSqlQuery q(paramDb());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A statement that fails and a row that is not there both give an invalid value, which toInt()
    // turns into 0 and toString() into an empty text. A check for absence therefore means
    // something only if the same statement has found the row before.
    if (!q.exec() || !q.next()) return {};
    return q.value(0);
}

// Runs each test once per language against the real main window with a single device at station 1.
// The editors are modal, so their checks run inside whileShown() while the call that opened them
// is still waiting.
class RecordEditorsTest : public GuiTest, public ::testing::WithParamInterface<Lang> {
protected:
    // The settings and the device list must be on disk before start(), which brings up the window
    // with them.
    MainWindow& startIn(const Lang& lang) {
        writeSettings(QString::fromUtf8(lang.settings));
        writeDevices({{"A", 1}});
        return start();
    }
    // Finds a child node of the first device by its caption, which depends on the language. The
    // result is null when there is no device or no such caption.
    QTreeWidgetItem* node(const QString& text) {
        QTreeWidgetItem* dev = window->tree()->topLevelItem(0);
        for (int i = 0; dev && i < dev->childCount(); ++i)
            if (dev->child(i)->text(0) == text) return dev->child(i);
        return nullptr;
    }
    // Runs act on the modal dialog named name once it is shown by open(); a dialog still open
    // afterwards is cancelled so that a failing test cannot hang.
    template <class Open, class Act> void whileShown(const char* name, Open open, Act act) {
        // open() blocks in the dialog's own event loop, so the timer has to be set before it. The
        // zero timer fires once that loop runs, and act then works on the visible dialog. Control
        // returns here after the dialog has closed.
        bool shown = false;
        QTimer::singleShot(0, window.get(), [&] {
            auto* d = window->findChild<QDialog*>(name);
            // Leaving early keeps shown false, so a dialog that never appeared fails the check
            // after open() instead of passing without having run act.
            if (!d || !d->isVisible()) return;
            shown = true;
            act(d);
            if (d->isVisible()) d->reject();
        });
        open();
        EXPECT_TRUE(shown) << name;
    }
    // Called while the dialog is visible, when its layout has given it its final size; the size
    // hints are compared before the picture is saved.
    static void shoot(QDialog* d, const QString& name) {
        // Every control must fit: nothing is squeezed below the size it asks for.
        EXPECT_GE(d->width(), d->minimumSizeHint().width());
        EXPECT_GE(d->height(), d->minimumSizeHint().height());
        d->grab().save(QStringLiteral("/tmp/") + name + QStringLiteral(".png"));
    }
    // ASSERT_TRUE works only in functions returning void, so a missing control is recorded by name
    // and null is returned. Callers use the pointer at once.
    template <class T> static T* child(QDialog* d, const char* name) {
        auto* w = d->findChild<T*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
};

TEST_P(RecordEditorsTest, RecordEditorFromOperationPanelChangesTheRow) {
    const Lang& lang = GetParam();
    MainWindow& w = startIn(lang);
    w.onTreeDoubleClick(node(QString::fromUtf8(lang.panelNode)));
    auto* panel = w.findChild<OperationPanel*>("UpdateParamF");
    ASSERT_TRUE(panel);
    auto* fn = panel->findChild<QLineEdit*>("Ed_Input");
    fn->setText("P0.08");
    // Return makes the panel take the typed number as its target register. Button2 opens the
    // record editor for that register, so this must come before the click.
    QTest::keyClick(fn, Qt::Key_Return);
    ASSERT_EQ(panel->targetRegister(), 0xF008);

    whileShown(
        "TabelF", [&] { panel->findChild<QPushButton*>("Button2")->click(); },
        [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(lang.recordTitle));
            EXPECT_EQ(child<QLineEdit>(d, "functionEdit")->text(), "P0.08");
            // 61448 is 0xF008 in decimal; ticking the hex box rewrites the same address as F008.
            EXPECT_EQ(child<QLineEdit>(d, "addressEdit")->text(), "61448");
            child<QCheckBox>(d, "hexBox")->click();
            EXPECT_EQ(child<QLineEdit>(d, "addressEdit")->text(), "F008");
            EXPECT_FALSE(child<QLineEdit>(d, "nameEdit")->text().isEmpty());
            shoot(d, QStringLiteral("record_editor_") + lang.tag);
            child<QLineEdit>(d, "nameEdit")->setText("Preset");
            // The display-format code follows the typed default until the user types one.
            child<QLineEdit>(d, "maxEdit")->setText("300.00");
            child<QLineEdit>(d, "minEdit")->setText("0.00");
            child<QLineEdit>(d, "defaultEdit")->setText("12.5");
            // 12.5 has one decimal, which gives code 1; 12.50 has two and gives code 2. The
            // trailing zero counts, and it decides how the default is scaled when saved.
            EXPECT_EQ(child<QLineEdit>(d, "formatCodeEdit")->text(), "1");
            child<QLineEdit>(d, "defaultEdit")->setText("12.50");
            EXPECT_EQ(child<QLineEdit>(d, "formatCodeEdit")->text(), "2");
            // Stop-write together with the model box is stored as write property 9, checked below.
            child<QRadioButton>(d, "stopWriteRadio")->click();
            child<QCheckBox>(d, "modelDependentBox")->setChecked(true);
            child<QPlainTextEdit>(d, "descriptionEdit")->setPlainText("first line\nsecond line");
            child<QPushButton>(d, "changeOrAddButton")->click();
            // A successful save closes the dialog by itself. Without this check the reject() in
            // whileShown() would hide a dialog that stayed open.
            EXPECT_FALSE(d->isVisible());
        });

    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(fn->text(), "P0.08");
    const QString where = QStringLiteral(" FROM TB20 WHERE DevType = ? AND ID = ?");
    // The parameter rows are kept under TB20 in both languages, unlike the fault names, whose
    // family differs in English.
    const QVariantList key = {QStringLiteral("TB20"), 0xF008};
    EXPECT_EQ(cell("SELECT Name" + where, key).toString(), "Preset");
    // The default is stored as a raw number: 12.50 with two decimals becomes 1250.
    EXPECT_EQ(cell("SELECT Default1" + where, key).toInt(), 1250);
    EXPECT_EQ(cell("SELECT DotPosition" + where, key).toInt(), 2);
    EXPECT_EQ(cell("SELECT WriteProperty" + where, key).toInt(), 9);
    EXPECT_EQ(cell("SELECT DetailDesc" + where, key).toString(), "first line\nsecond line");
    EXPECT_TRUE(paramDbWorld().changed);
}

TEST_P(RecordEditorsTest, RecordEditorFromParameterListAddsAndDeletesARow) {
    const Lang& lang = GetParam();
    MainWindow& w = startIn(lang);
    w.onTreeDoubleClick(node(QString::fromUtf8(lang.listNode)));
    auto* list = w.findChild<ParameterListWindow*>("KeyboardF");
    ASSERT_TRUE(list);
    auto* groups = list->findChild<QComboBox*>("ComboBox1");
    ASSERT_TRUE(groups);
    // Changing the index in code is enough to show the group, since the list follows the
    // selector's text. The row count below is that of the P0 group.
    groups->setCurrentIndex(groups->findText("P0", Qt::MatchStartsWith));
    auto* grid = list->findChild<QTableWidget*>("PGrid");
    ASSERT_GT(grid->rowCount(), 8);
    // The edit action works on the row of the current cell, so the cell must be chosen before the
    // action is triggered.
    grid->setCurrentCell(8, 0);
    QAction* edit = list->findChild<QAction*>("N1");
    ASSERT_TRUE(edit && edit->isEnabled());

    whileShown(
        "TabelF", [&] { edit->trigger(); },
        [&](QDialog* d) {
            auto* fno = child<QLineEdit>(d, "functionEdit");
            fno->clear();
            // Real key presses are needed: the hint in the status line and the derived address
            // answer to typing, and setText() would not send key events.
            QTest::keyClicks(fno, "P0.77");
            EXPECT_TRUE(w.statusText(StatusSlot::Notice).startsWith("Enter 5 char  and press Enter "));
            QTest::keyClick(fno, Qt::Key_Return); // the fifth character is in: the address follows
            // The number after the point is decimal and is added to the base of the group: 0xF000
            // + 77 = 61440 + 77 = 61517.
            EXPECT_EQ(child<QLineEdit>(d, "addressEdit")->text(), "61517");
            child<QLineEdit>(d, "nameEdit")->setText("Added one");
            child<QLineEdit>(d, "formatCodeEdit")->clear();
            // Typing the code by key locks it. The 1.5 entered next would otherwise change it to
            // 1.
            QTest::keyClicks(child<QLineEdit>(d, "formatCodeEdit"), "0");
            EXPECT_TRUE(w.statusText(StatusSlot::Notice).startsWith("locking Ed_dot<2 ="));
            child<QLineEdit>(d, "defaultEdit")->setText("1.5");
            EXPECT_EQ(child<QLineEdit>(d, "formatCodeEdit")->text(), "0"); // locked by the key press
            child<QPushButton>(d, "changeOrAddButton")->click(); // a decimal for a whole-number code
            EXPECT_EQ(messages.value(0), "Default Value error");
            messages.clear();
            // With code 0 the raw value equals the typed number, so 15 is stored as 15.
            child<QLineEdit>(d, "defaultEdit")->setText("15");
            child<QPushButton>(d, "changeOrAddButton")->click();
            EXPECT_FALSE(d->isVisible());
        });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QString where = QStringLiteral(" FROM TB20 WHERE DevType = ? AND ID = ?");
    const QVariantList key = {QStringLiteral("TB20"), 61517};
    EXPECT_EQ(cell("SELECT FunctNo" + where, key).toString(), "P0.77");
    EXPECT_EQ(cell("SELECT Name" + where, key).toString(), "Added one");
    EXPECT_EQ(cell("SELECT Default1" + where, key).toInt(), 15);

    // The list shows the group again, with the new row; deleting it removes the database row.
    int row = -1;
    // The place of the new row depends on how the group is ordered, so it is searched by function
    // number; -1 remains when the list was not refilled.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->text() == "P0.77") row = r;
    ASSERT_GE(row, 0);
    grid->setCurrentCell(row, 0);
    // Triggering the same action on the added row must show the stored entry, which proves that
    // the editor finds it by its new address.
    whileShown(
        "TabelF", [&] { edit->trigger(); },
        [&](QDialog* d) {
            EXPECT_EQ(child<QLineEdit>(d, "nameEdit")->text(), "Added one");
            child<QPushButton>(d, "deleteButton")->click();
            EXPECT_FALSE(d->isVisible());
        });
    // The same statement returned the name after the addition, so an invalid value here means that
    // the row is gone.
    EXPECT_FALSE(cell("SELECT Name" + where, key).isValid());
    for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_NE(grid->item(r, 0)->text(), "P0.77");
    // The device keeps its own copy of the entries in memory, which must lose the address together
    // with the database.
    EXPECT_EQ(window->devices()->at(0)->indexOfAddress(61517), kNotFound);
}

TEST_P(RecordEditorsTest, MonitorGridEditorsWriteFaultNamesAndRows) {
    const Lang& lang = GetParam();
    MainWindow& w = startIn(lang);
    MonitorPanel* panel = w.showPanelOf(w.devices()->at(0));
    ASSERT_TRUE(panel);
    auto* frame = panel->findChild<MonitorFrame*>();
    ASSERT_TRUE(frame);
    auto* grid = frame->findChild<QTableWidget*>("RGrid");
    auto* stateBar = frame->findChild<QWidget*>("SBar");
    ASSERT_TRUE(grid && stateBar);

    // With the switch off a double-click edits nothing.
    emit grid->cellDoubleClicked(0, 0);
    QTest::mouseDClick(stateBar, Qt::LeftButton);
    // The dialogs are looked up by name and must not exist at all yet, not merely be hidden.
    EXPECT_FALSE(w.findChild<QDialog*>("DisplayParaF"));
    EXPECT_FALSE(w.findChild<QDialog*>("FaultDataF"));

    shellWorld().monitorGridEdit = true;
    // Fault names are stored per language under their own family, so the English run must look for
    // TB20E.
    const QString family = lang.english ? "TB20E" : "TB20";
    whileShown(
        "FaultDataF", [&] { QTest::mouseDClick(stateBar, Qt::LeftButton); },
        [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(lang.faultTitle));
            // A fault code must be a number. x1 is refused with a message and the dialog stays
            // open, so the same showing can go on with 250.
            child<QLineEdit>(d, "codeEdit")->setText("x1");
            child<QLineEdit>(d, "nameEdit")->setText("Test fault");
            child<QPushButton>(d, "saveButton")->click();
            EXPECT_EQ(messages.value(0), "input data illegal");
            EXPECT_TRUE(d->isVisible());
            child<QLineEdit>(d, "codeEdit")->setText("250");
            shoot(d, QStringLiteral("fault_name_editor_") + lang.tag);
            child<QPushButton>(d, "saveButton")->click();
            EXPECT_FALSE(d->isVisible());
        });
    // Code 250 had no row for this family, so saving inserts one. The second showing finds that
    // row and updates it instead.
    EXPECT_EQ(w.statusText(StatusSlot::Notice), "INSERT success");
    const QString faultSql = QStringLiteral("SELECT Name FROM Invfault WHERE InvType = ? AND Code = ?");
    EXPECT_EQ(cell(faultSql, {family, 250}).toString(), "Test fault");
    // Shown again: empty boxes; the same name again keeps the window open, a new one updates.
    whileShown(
        "FaultDataF", [&] { QTest::mouseDClick(stateBar, Qt::LeftButton); },
        [&](QDialog* d) {
            EXPECT_TRUE(child<QLineEdit>(d, "codeEdit")->text().isEmpty());
            child<QLineEdit>(d, "codeEdit")->setText("250");
            // The name equals the stored one, so there is nothing to save and the dialog stays
            // open for another try.
            child<QLineEdit>(d, "nameEdit")->setText("Test fault");
            child<QPushButton>(d, "saveButton")->click();
            EXPECT_TRUE(d->isVisible());
            child<QLineEdit>(d, "nameEdit")->setText("Renamed fault");
            child<QPushButton>(d, "saveButton")->click();
            EXPECT_FALSE(d->isVisible());
        });
    EXPECT_EQ(w.statusText(StatusSlot::Notice), "UPDATE success");
    EXPECT_EQ(cell(faultSql, {family, 250}).toString(), "Renamed fault");

    // The frame counts its text rows from 1 while the grid signal counts from 0: a double-click on
    // grid row 0 edits cellText(1, 0), stored with ID 1.
    const QString title = frame->cellText(1, 0);
    whileShown(
        "DisplayParaF", [&] { emit grid->cellDoubleClicked(0, 0); },
        [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(lang.rowTitle));
            EXPECT_EQ(child<QLineEdit>(d, "titleEdit")->text(), title);
            shoot(d, QStringLiteral("monitor_row_editor_") + lang.tag);
            child<QLineEdit>(d, "titleEdit")->setText("Row title");
            child<QLineEdit>(d, "addressEdit")->setText("61442");
            child<QLineEdit>(d, "formatCodeEdit")->setText("1x");
            child<QPushButton>(d, "saveButton")->click();
            EXPECT_TRUE(d->isVisible()); // not digits: nothing happens
            child<QLineEdit>(d, "formatCodeEdit")->setText("1");
            // Return in the address box saves and closes just as the save button does, so this
            // path is tested here in place of a click.
            QTest::keyClick(child<QLineEdit>(d, "addressEdit"), Qt::Key_Return);
            EXPECT_FALSE(d->isVisible());
        });
    const QString rowSql = QStringLiteral("SELECT Name FROM inf_Grid WHERE sType = ? AND ID = ?");
    // gridType() names the set of rows this frame shows, so the check follows the frame and does
    // not depend on the language.
    EXPECT_EQ(cell(rowSql, {frame->gridType(), 1}).toString(), "Row title");
    EXPECT_EQ(cell("SELECT Ind FROM inf_Grid WHERE sType = ? AND ID = ?", {frame->gridType(), 1}).toInt(),
              61442);
    EXPECT_EQ(frame->cellText(1, 0), "Row title"); // the rows were loaded again
}

// Names the runs English and Chinese in place of an index, so a failure shows its language.
INSTANTIATE_TEST_SUITE_P(Languages, RecordEditorsTest, ::testing::ValuesIn(kLanguages), [](const auto& info) {
    return std::string(info.param.english ? "English" : "Chinese");
});

} // namespace
