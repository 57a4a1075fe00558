// The parameter record editor on its own, over a test double of its host: what it shows for an
// entry, what it refuses, and the value list after change, addition and deletion.

#include "Device.h"
#include "GuiFixture.h"
#include "Language.h"
#include "ParamRecordEditorDialog.h"
#include "Preferences.h"
#include "WindowHost.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using FakeEditorHost = TestHost<WindowHost>;

// Fixture with one device in memory and an editor whose message boxes are collected by the host.
// Members are built in declaration order, and editor takes host by reference, so host must stay
// declared before it.
class RecordEditorDialogTest : public ::testing::Test {
protected:
    // The preferences are reset before the entries are made, because a language left by another
    // test would change the captions and messages compared here. The write properties 9, 16 and 32
    // give one entry for each access kind that the first test checks.
    void SetUp() override {
        resetPreferences();
        add(0xF005, "P0.05", "Accel", 9, 1000);
        add(0xF006, "P0.06", "Secret", 16, 1234);
        add(0x7000, "D0.00", "Speed", 32, 0);
    }
    void TearDown() override { resetPreferences(); }
    // The list is sorted again after each push, so a position must be looked up by address and not
    // taken from the order of the calls. Format code 2 means two decimals: raw 1000 is shown as
    // 10.00.
    void add(uint16_t a, const char* fno, const char* name, uint16_t pro, uint16_t def) {
        RegisterValue r;
        r.address = a;
        r.functionNumber = fno;
        r.name = name;
        r.writeProperty = pro;
        r.defaultRaw = def;
        r.formatCode = 2;
        dev.values.push_back(r);
        dev.sortValues();
    }
    // The name must be that of an existing child of type T, since text() and press() use the
    // pointer without a check.
    template <class T> T* child(const char* name) { return editor.findChild<T*>(name); }
    QString text(const char* box) { return child<QLineEdit>(box)->text(); }
    void press(const char* button) { child<QPushButton>(button)->click(); }
    const QStringList& messages() const { return host.ownBoxes.messages; }

    Device dev;
    FakeEditorHost host;
    ParamRecordEditorDialog editor{host};
};

TEST_F(RecordEditorDialogTest, ShowsAccessKindAndDefaultOfTheEntry) {
    struct Case {
        uint16_t address;
        const char* access;
        bool power;
        const char* def;
    };
    const Case cases[] = {
        {0xF005, "stopWriteRadio", true, "10.00"}, // stop-write, model dependent
        {0xF006, "writeOnlyRadio", false, ""},     // write-only: no default shown
        {0x7000, "readOnlyRadio", false, ""},      // read-only
    };
    // One editor serves all the cases, so showRecord() must overwrite what the previous entry left
    // in the controls, such as the ticked model box of the first case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        editor.showRecord(&dev, c.address);
        EXPECT_TRUE(child<QRadioButton>(c.access)->isChecked());
        EXPECT_EQ(child<QCheckBox>("modelDependentBox")->isChecked(), c.power);
        EXPECT_EQ(text("defaultEdit"), c.def);
        EXPECT_EQ(text("formatCodeEdit"), "2"); // the stored code, not one proposed from the default
    }

    // A register without an entry clears the record but keeps function number and address.
    editor.showRecord(&dev, 0xF099);
    // D0.00 is left over from the last case of the loop, so this line depends on the order of the
    // cases.
    EXPECT_EQ(text("functionEdit"), "D0.00");
    EXPECT_TRUE(text("nameEdit").isEmpty());
    EXPECT_TRUE(text("formatCodeEdit").isEmpty());
    EXPECT_TRUE(child<QRadioButton>("readWriteRadio")->isChecked());
}

TEST_F(RecordEditorDialogTest, UnchangedStopWriteRecordSavesTheSameProperty) {
    editor.showRecord(&dev, 0xF005);
    press("changeOrAddButton");
    EXPECT_EQ(editor.result(), ParamRecordEditorDialog::kChanged);
    const RegisterValue& v = dev.values[dev.indexOfAddress(0xF005)];
    // Showing splits the property into a radio button and the model box; saving joins them again.
    // 9 must survive that round trip.
    EXPECT_EQ(v.writeProperty, 9);
    EXPECT_EQ(v.defaultRaw, 1000);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
}

TEST_F(RecordEditorDialogTest, WriteOnlyEntryNeedsADefaultBeforeItChanges) {
    editor.showRecord(&dev, 0xF006);
    press("changeOrAddButton");
    // The blank default is refused rather than saved as zero, and the stored 1234 stays.
    EXPECT_EQ(messages(), QStringList{"Default Value error"});
    EXPECT_EQ(dev.values[dev.indexOfAddress(0xF006)].defaultRaw, 1234);
    child<QLineEdit>("defaultEdit")->setText("7");
    press("changeOrAddButton");
    EXPECT_EQ(editor.result(), ParamRecordEditorDialog::kChanged);
    // The result is 7 and not 700: the format code follows the typed default, which has no
    // decimals here, so the entry's old code 2 no longer scales it.
    EXPECT_EQ(dev.values[dev.indexOfAddress(0xF006)].defaultRaw, 7);
}

TEST_F(RecordEditorDialogTest, AdditionsAreRefusedOrAdded) {
    editor.showRecord(&dev, 0xF005);
    // The address decides between change and addition: 0xF010 has no entry, so the same button now
    // adds. The box takes decimal text unless hex is chosen.
    child<QLineEdit>("addressEdit")->setText(QString::number(0xF010));
    press("changeOrAddButton"); // same function number as the entry shown
    EXPECT_EQ(messages().value(0), "add paramt Function.NO same Not add P0.05");
    child<QLineEdit>("functionEdit")->setText("P0.16");
    child<QLineEdit>("nameEdit")->setText("Decel");
    press("changeOrAddButton");
    EXPECT_EQ(editor.result(), ParamRecordEditorDialog::kAdded);
    EXPECT_EQ(editor.recordAddress(), 0xF010);
    const uint16_t pos = dev.indexOfAddress(0xF010);
    ASSERT_NE(pos, kNotFound);
    EXPECT_EQ(dev.values[pos].name, "Decel");
    // The access controls were not touched after P0.05 was shown, so the new entry takes over its
    // property 9.
    EXPECT_EQ(dev.values[pos].writeProperty, 9);
    // Nothing has been read from the drive for the new register, so it must start without a value.
    EXPECT_EQ(dev.values[pos].raw, kNoValue);
}

TEST_F(RecordEditorDialogTest, DeletesTheEntryOrSaysItIsNotThere) {
    editor.showRecord(&dev, 0xF005);
    press("deleteButton");
    EXPECT_EQ(editor.result(), ParamRecordEditorDialog::kDeleted);
    EXPECT_EQ(dev.indexOfAddress(0xF005), kNotFound);
    // The result of the first deletion would otherwise remain, and the last check could not tell a
    // refused deletion from a successful one.
    editor.setResult(0);
    editor.showRecord(&dev, 0xF005);
    press("deleteButton");
    EXPECT_EQ(messages(), QStringList{"delete error"});
    EXPECT_EQ(editor.result(), 0);
}

// The captions are set in showRecord(), so one editor object can change language between two
// showings.
TEST_F(RecordEditorDialogTest, LanguageIsReadAtEveryShowing) {
    editor.showRecord(&dev, 0xF005);
    EXPECT_EQ(editor.windowTitle(), "修改数据库记录");
    applyLanguage(true);
    editor.showRecord(&dev, 0xF005);
    EXPECT_EQ(editor.windowTitle(), "update database record");
    EXPECT_EQ(child<QPushButton>("changeOrAddButton")->text(), "update add");
}

} // namespace
