/*
 * Edits the settings for the desktop's look and for which functions the shell offers. There is no
 * OK or Cancel: each control acts as soon as the user changes it, mostly by updating the shared
 * layout settings group. Drag mode and the monitor grid are plain flags kept outside that group.
 * The window reads all values afresh each time it is shown, so it also picks up what was changed
 * elsewhere.
 */
#include "LayoutWindow.h"

#include "AppWindows.h"
#include "DesktopItems.h"
#include "Dialogs.h"
#include "Language.h"
#include "ModalWindow.h"
#include "Preferences.h"
#include "ShellWindowRules.h"
#include "ShellWorld.h"
#include "WidgetHelpers.h"
#include "WindowHost.h"

#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using shellui::fromWindowsColour;
using shellui::named;
// Stands in for a desktop colour that is not set. Its three bytes are equal, so it reads the same
// in red-first and blue-first order.
constexpr int kSilverRgb = 0xC0C0C0;

} // namespace

// The handlers hang on clicked and textEdited, which Qt emits for the user's input but not for
// setChecked or setText. That lets fill load the controls without writing the values straight back
// to the settings.
LayoutWindow::LayoutWindow(WindowHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("LayoutF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_backgroundLabel = named(new QLabel(this), "Label1");
    m_backgroundEdit = named(new QLineEdit(this), "Edit1");
    m_stretchBox = named(new QCheckBox(this), "CheckBox1");
    m_colourLabel = named(new QLabel(this), "Label2");
    m_colourButton = named(new QPushButton(this), "panle_Color");
    m_maximisedBox = named(new QCheckBox(this), "CheckBox3");
    // This caption and those of the English and monitor grid boxes are set here only;
    // applyLanguage leaves them alone, so they read the same in either language.
    m_maxLengthLabel = named(new QLabel(QStringLiteral("Modbus 03 CMD Max Length"), this), "Label4");
    m_maxLengthEdit = named(new QLineEdit(this), "Ed_length");
    m_englishBox = named(new QCheckBox(QStringLiteral("Show English"), this), "ChB_English");
    m_monitorGridBox = named(new QCheckBox(QStringLiteral("Set monitor grid"), this), "CkB_monitor");
    auto* panel = named(new QFrame(this), "Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    m_restartHeading = named(new QLabel(panel), "Label3");
    m_importBox = named(new QCheckBox(panel), "CB_inParam");
    m_keyboardBox = named(new QCheckBox(panel), "CB_keyBoard");
    m_oscilloscopeBox = named(new QCheckBox(panel), "CB_oscill");
    m_faultBox = named(new QCheckBox(panel), "CB_fault");
    m_dragBox = named(new QCheckBox(this), "CheckBox2");
    m_maxLengthEdit->setMaximumWidth(80);
    m_colourButton->setMinimumWidth(140);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(m_restartHeading);
    for (QCheckBox* b : {m_importBox, m_keyboardBox, m_oscilloscopeBox, m_faultBox})
        panelLayout->addWidget(b);

    auto* grid = new QGridLayout(this);
    auto* backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(m_backgroundLabel);
    backgroundRow->addWidget(m_backgroundEdit, 1);
    backgroundRow->addWidget(m_stretchBox);
    grid->addLayout(backgroundRow, 0, 0, 1, 2);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(m_colourLabel);
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch(1);
    grid->addLayout(colourRow, 1, 0, 1, 2);
    auto* left = new QVBoxLayout;
    left->addWidget(m_maximisedBox);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(m_maxLengthLabel);
    lengthRow->addWidget(m_maxLengthEdit);
    lengthRow->addStretch(1);
    left->addLayout(lengthRow);
    left->addWidget(m_englishBox);
    left->addWidget(m_monitorGridBox);
    left->addStretch(1);
    grid->addLayout(left, 2, 0);
    grid->addWidget(panel, 2, 1);
    grid->addWidget(m_dragBox, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);

    connect(m_backgroundEdit, &QLineEdit::textEdited, this, &LayoutWindow::onBackgroundEdited);
    connect(m_stretchBox, &QCheckBox::clicked, this, &LayoutWindow::onStretchToggled);
    connect(m_colourButton, &QPushButton::clicked, this, &LayoutWindow::onChooseColour);
    connect(m_maximisedBox, &QCheckBox::clicked, this, &LayoutWindow::onMaximisedToggled);
    connect(m_maxLengthEdit, &QLineEdit::textEdited, this, &LayoutWindow::onMaxLengthEdited);
    connect(m_englishBox, &QCheckBox::clicked, this, &LayoutWindow::onEnglishToggled);
    connect(m_monitorGridBox, &QCheckBox::clicked, this, &LayoutWindow::onMonitorGridToggled);
    connect(m_dragBox, &QCheckBox::clicked, this, &LayoutWindow::onDragModeToggled);
    // Pairs each box with the settings field it switches, so that one handler serves all four. A
    // further switch needs a row here and a line in fill, or its box would not show the stored
    // value.
    const std::pair<QCheckBox*, bool LayoutSettings::*> switches[] = {
        {m_importBox, &LayoutSettings::showImport},
        {m_keyboardBox, &LayoutSettings::showKeyboard},
        {m_oscilloscopeBox, &LayoutSettings::showOscilloscope},
        {m_faultBox, &LayoutSettings::showFaultLog}};
    for (const auto& sw : switches)
        connect(sw.first, &QCheckBox::clicked, this, [field = sw.second](bool on) {
            // The member pointer is captured by value, because the table is local to the
            // constructor and gone by the time a box is clicked.
            shellWorld().settings.layout.update([field, on](LayoutSettings& l) { l.*field = on; });
        });
    applyLanguage();
    resize(549, 361);
}

void LayoutWindow::applyLanguage() {
    // The language is that of the start: a change in this window acts on windows created later.
    setWindowTitle(tr("Desktop Layout Settings"));
    m_backgroundLabel->setText(tr("Desktop background image"));
    m_stretchBox->setText(tr("Image stretching"));
    m_colourLabel->setText(tr("When image not displayed"));
    m_colourButton->setText(tr("Desktop background Color"));
    m_maximisedBox->setText(tr("Maximize when main window starts"));
    m_restartHeading->setText(tr("Restart to take effect after setting"));
    m_importBox->setText(tr("Display upload parameter function"));
    m_keyboardBox->setText(tr("Display keyboard operation function"));
    m_oscilloscopeBox->setText(tr("Display oscilloscope function"));
    m_faultBox->setText(tr("Display fault form query"));
    m_dragBox->setText(tr("Move the location of pictures and display label"));
}

// The window can be shown repeatedly, so the controls are loaded before each showing.
void LayoutWindow::showWindow() {
    fill();
    showModalWithoutLoop(this);
}

// The values come from several places: most from the layout settings, the language from the
// preferences, the monitor grid from the shell world and drag mode from the desktop items. Without
// desktop items the drag box is simply unchecked.
void LayoutWindow::fill() {
    const ShellWorld& w = shellWorld();
    const LayoutSettings& set = *w.settings.layout;
    DesktopItems* items = desktopItemsOf(m_host);
    m_dragBox->setChecked(items && items->dragMode);
    m_monitorGridBox->setChecked(w.monitorGridEdit);
    m_backgroundEdit->setText(set.backgroundPicture);
    m_stretchBox->setChecked(set.stretchBackground);
    m_maximisedBox->setChecked(set.startMaximised);
    m_englishBox->setChecked(preferences().english);
    m_importBox->setChecked(set.showImport);
    m_keyboardBox->setChecked(set.showKeyboard);
    m_oscilloscopeBox->setChecked(set.showOscilloscope);
    m_faultBox->setChecked(set.showFaultLog);
    m_maxLengthEdit->setText(QString::number(set.maxRegistersPerRead));
    showColour();
}

// Paints the button in the desktop colour as a preview. A stored value of 0 or less shows silver.
// The caption turns white on a background darker than lightness 128 and is black otherwise: silver
// has lightness 192, so it gets black text.
void LayoutWindow::showColour() {
    const int stored = shellWorld().settings.layout->desktopColour;
    const int c = stored > 0 ? stored : kSilverRgb;
    const QColor colour = fromWindowsColour(c);
    const QColor text = colour.lightness() < 128 ? Qt::white : Qt::black;
    m_colourButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; padding: 3px 8px; }")
            .arg(colour.name(), text.name()));
}

// Runs at each edit of the field, so the setting holds a path as far as it has been typed.
void LayoutWindow::onBackgroundEdited(const QString& text) {
    shellWorld().settings.layout.update([&text](LayoutSettings& l) { l.backgroundPicture = text; });
}

// The setting is stored first and then passed to the open desktop, so the change is visible at
// once. Without application windows it is only stored.
void LayoutWindow::onStretchToggled(bool on) {
    shellWorld().settings.layout.update([on](LayoutSettings& l) { l.stretchBackground = on; });
    if (AppWindows* windows = m_host.windows()) windows->setBackgroundStretch(on);
}

// The dialog starts from the colour now in use, silver if none is set; cancelling changes nothing.
// The choice is stored with red in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 *
// 256 = 33023. Pure black would give 0 and is stored as 1.
void LayoutWindow::onChooseColour() {
    const int stored = shellWorld().settings.layout->desktopColour;
    QColor c = fromWindowsColour(stored > 0 ? stored : kSilverRgb);
    if (!m_host.dialogs().chooseColour(this, &c) || !c.isValid()) return;
    // 0 means "no colour of its own" in the settings file: pure black is kept as the nearest
    // colour that is stored.
    const int chosen = std::max(1, c.red() | (c.green() << 8) | (c.blue() << 16));
    shellWorld().settings.layout.update([chosen](LayoutSettings& l) { l.desktopColour = chosen; });
    showColour();
}

void LayoutWindow::onMaximisedToggled(bool on) {
    shellWorld().settings.layout.update([on](LayoutSettings& l) { l.startMaximised = on; });
}

// Runs at each edit. Text that is not a number is passed over silently, while a number outside 1
// to 30 brings a warning and leaves the setting alone. Typing "25" stores 2 and then 25; typing
// "31" stores 3, warns at 31 and keeps 3.
void LayoutWindow::onMaxLengthEdited(const QString& text) {
    if (!isDigitText(text)) return;
    // More than three characters count as 999, which is out of range anyway, so a long row of
    // digits never reaches toInt and cannot overflow.
    const int n = text.size() > 3 ? 999 : text.toInt();
    if (n < 1 || n > 30) {
        m_host.dialogs().warn(this, QStringLiteral("number must 1-30"));
        return;
    }
    // An unchanged number stops here, so the layout group is not updated for nothing.
    if (n == shellWorld().settings.layout->maxRegistersPerRead) return;
    shellWorld().settings.layout.update([n](LayoutSettings& l) { l.maxRegistersPerRead = n; });
}

// The leading colons are needed: inside the class the plain name finds the window's own
// applyLanguage, which takes no argument. The language is not a field of the layout group, so the
// group has to be marked by hand to be written.
void LayoutWindow::onEnglishToggled(bool on) {
    ::applyLanguage(on); // windows take it up when they are next shown; the main window at the next start
    shellWorld().settings.layout.markChanged(); // written with the layout group
}

// Sets the flag in the shell world and does not go through the layout settings, so this switch
// alone gives that group nothing to write.
void LayoutWindow::onMonitorGridToggled(bool on) {
    shellWorld().monitorGridEdit = on;
}

// The labels window switches the same flag. Without desktop items the click has no effect beyond
// the box, and the next fill unchecks it.
void LayoutWindow::onDragModeToggled(bool on) {
    if (DesktopItems* items = desktopItemsOf(m_host)) items->dragMode = on;
}
