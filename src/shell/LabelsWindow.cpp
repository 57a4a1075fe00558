/*
 * Edits the text labels on the desktop through one form and one list, which shows either the
 * static or the dynamic labels. Picking a list row or opening the window for a label makes it the
 * selected one and copies its record into the fields. Add and Update go the other way: the fields
 * are checked, built into a record and handed to the desktop items. Those changes and deletions
 * set the shared labelsChanged flag, which tells the shell that the labels differ from the file.
 */
#include "LabelsWindow.h"

#include "AppWindows.h"
#include "DesktopItems.h"
#include "DesktopLabelsFile.h"
#include "Device.h"
#include "Dialogs.h"
#include "ModalWindow.h"
#include "Preferences.h"
#include "ShellWindowRules.h"
#include "ShellWorld.h"
#include "WidgetHelpers.h"
#include "WindowHost.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using shellui::fromWindowsColour;
using shellui::named;
using shellui::toWindowsColour;
// The style entry that stands for bold; the file keeps only bold or normal, so every other
// entry gives a normal label.
constexpr int kBoldStyle = 2;

// A field's caption as used in messages: without its colon.
QString fieldName(const QLabel* caption) {
    // Strips both the ASCII and the full-width colon, since a translated caption may end in
    // either. "font Left:" becomes "font Left", so a message can add its own ": 1-200" without
    // doubling the colon.
    QString t = caption->text().trimmed();
    while (t.endsWith(u':') || t.endsWith(u'：'))
        t.chop(1);
    return t;
}
} // namespace

// The user's actions are wired to the clicked signals, which Qt does not emit for setChecked. Code
// here can therefore set the boxes and radio buttons without running the handlers.
LabelsWindow::LabelsWindow(WindowHost& host, QWidget* parent) : QDialog(parent), m_host(host) {
    setObjectName(QStringLiteral("LabelsF"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_addButton = named(new QPushButton(this), "Button1");
    m_deleteButton = named(new QPushButton(this), "Button2");
    m_updateButton = named(new QPushButton(this), "Button3");
    m_dragBox = named(new QCheckBox(this), "CheckBox1");
    m_dynamicKind = named(new QRadioButton(this), "RB_d");
    m_staticKind = named(new QRadioButton(this), "RB_s");
    m_list = named(new QListWidget(this), "ListBox1");
    m_textLabel = named(new QLabel(this), "Label2");
    m_textEdit = named(new QLineEdit(this), "Ed_Name");
    m_leftLabel = named(new QLabel(this), "Label4");
    m_leftEdit = named(new QLineEdit(QStringLiteral("200"), this), "Ed_Left");
    m_topLabel = named(new QLabel(this), "Label5");
    m_topEdit = named(new QLineEdit(QStringLiteral("120"), this), "Ed_Top");
    m_sizeLabel = named(new QLabel(this), "Label1");
    m_sizeEdit = named(new QLineEdit(QStringLiteral("12"), this), "Ed_Size");
    m_styleLabel = named(new QLabel(this), "Label3");
    m_styleList = named(new QComboBox(this), "CB_Style");
    // The order matters: bold must stay at index kBoldStyle, because the style is read and set by
    // index and not by its text.
    m_styleList->addItems({QStringLiteral("normal"), QStringLiteral("Italics"), QStringLiteral("bold"),
                           QStringLiteral("Rough italics")});
    m_styleList->setCurrentIndex(kBoldStyle);
    m_colourButton = named(new QPushButton(this), "But_Color");
    m_addressLabel = named(new QLabel(this), "Label6");
    m_addressEdit = named(new QLineEdit(QStringLiteral("0"), this), "Ed_CMDA");
    m_codeLabel = named(new QLabel(this), "Label7");
    m_codeEdit = named(new QLineEdit(QStringLiteral("0"), this), "Ed_Dot");
    m_stationLabel = named(new QLabel(this), "Label8");
    m_stationEdit = named(new QLineEdit(QStringLiteral("1"), this), "Ed_Addr");
    m_textEdit->setToolTip(QStringLiteral("unit+space+remark"));
    m_codeEdit->setToolTip(QStringLiteral("小数点的详情看帮助"));
    m_dynamicKind->setChecked(true);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_dynamicKind);
    kinds->addButton(m_staticKind);

    auto* left = new QVBoxLayout;
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(m_dynamicKind);
    kindRow->addWidget(m_staticKind);
    left->addLayout(kindRow);
    left->addWidget(m_list, 1);
    left->addWidget(m_dragBox);

    auto* form = new QGridLayout;
    const std::pair<QLabel*, QWidget*> rows[] = {
        {m_textLabel, m_textEdit},       {m_leftLabel, m_leftEdit},   {m_topLabel, m_topEdit},
        {m_sizeLabel, m_sizeEdit},       {m_styleLabel, m_styleList}, {nullptr, m_colourButton},
        {m_addressLabel, m_addressEdit}, {m_codeLabel, m_codeEdit},   {m_stationLabel, m_stationEdit}};
    int r = 0;
    // The colour button has no caption, so its first column stays empty, but the row still counts.
    // After the nine pairs r is 9, which is the row the three action buttons take.
    for (const auto& [caption, field] : rows) {
        if (caption) form->addWidget(caption, r, 0, Qt::AlignRight);
        form->addWidget(field, r, 1);
        ++r;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_deleteButton);
    buttons->addWidget(m_updateButton);
    form->addLayout(buttons, r, 0, 1, 2);
    // The empty row below the buttons takes the spare height, so the fields stay together at the
    // top.
    form->setRowStretch(r + 1, 1);

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(form, 1);

    connect(m_addButton, &QPushButton::clicked, this, &LabelsWindow::onAdd);
    connect(m_deleteButton, &QPushButton::clicked, this, &LabelsWindow::onDelete);
    connect(m_updateButton, &QPushButton::clicked, this, &LabelsWindow::onUpdate);
    connect(m_dragBox, &QCheckBox::clicked, this, &LabelsWindow::onDragModeToggled);
    connect(m_staticKind, &QRadioButton::clicked, this, [this] { onKindChosen(true); });
    connect(m_dynamicKind, &QRadioButton::clicked, this, [this] { onKindChosen(false); });
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { onEntryClicked(m_list->row(it)); });
    connect(m_colourButton, &QPushButton::clicked, this, &LabelsWindow::onChooseColour);
    applyLanguage();
    showColour();
    resize(411, 359);
}

// Runs in the constructor and again on each openFor, because the window is kept between uses and
// the language may have changed since.
void LabelsWindow::applyLanguage() {
    setWindowTitle(tr("Desktop Label of inverter display management"));
    m_addButton->setText(tr("Add"));
    m_deleteButton->setText(tr("Delete"));
    m_updateButton->setText(tr("Update"));
    m_dragBox->setText(tr("move location"));
    m_dynamicKind->setText(tr("var label"));
    m_staticKind->setText(tr("label"));
    m_textLabel->setText(tr("text"));
    m_leftLabel->setText(tr("font Left:"));
    m_topLabel->setText(tr("font Top:"));
    m_sizeLabel->setText(tr("font size"));
    m_styleLabel->setText(tr("font style"));
    m_colourButton->setText(tr("font color"));
    m_addressLabel->setText(tr("memory index"));
    m_codeLabel->setText(tr("dot places(Help)"));
    m_stationLabel->setText(tr("Modbus Address"));
}

// Without a label, or with one the desktop does not hold, the previous selection, entries and kind
// stay as they were. The drag box is read from the desktop items again, as the layout window
// changes the same flag.
void LabelsWindow::openFor(QLabel* label) {
    applyLanguage();
    if (DesktopItems* items = desktopItemsOf(m_host)) m_dragBox->setChecked(items->dragMode);
    if (label && desktopItemsOf(m_host) && desktopItemsOf(m_host)->hasLabel(label)) {
        m_selected = label;
        fillFrom(label);
        const bool isStatic = DesktopItems::recordOf(label).isStatic();
        (isStatic ? m_staticKind : m_dynamicKind)->setChecked(true);
        m_listIsStatic = isStatic;
    }
    // This sets which fields are enabled, but it may leave a filled list alone. The list is
    // therefore rebuilt next in any case, since labels may have changed while the window was
    // closed.
    onKindChosen(staticChosen());
    fillList();
    showModalWithoutLoop(this);
}

bool LabelsWindow::staticChosen() const {
    return m_staticKind->isChecked();
}

// Station, display code and address mean something only for a dynamic label, so they are disabled
// for a static one. The list is rebuilt only if its kind changes or it is empty; clicking the kind
// already shown keeps the list and its current row. The selected label is not touched by a change
// of kind.
void LabelsWindow::onKindChosen(bool showStatic) {
    (showStatic ? m_staticKind : m_dynamicKind)->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(m_addressEdit), static_cast<QWidget*>(m_codeEdit),
                       static_cast<QWidget*>(m_stationEdit)})
        w->setEnabled(!showStatic);
    if (m_listIsStatic == showStatic && m_list->count() > 0) return;
    m_listIsStatic = showStatic;
    fillList();
}

// Rows are added in the order of the desktop's own list, because onEntryClicked uses the row
// number as an index into that list. A dynamic label is listed by its tooltip, since its text on
// the desktop is the live value. Without desktop items the list is left empty.
void LabelsWindow::fillList() {
    m_list->clear();
    DesktopItems* items = desktopItemsOf(m_host);
    if (!items) return;
    for (const QLabel* l : m_listIsStatic ? items->staticLabels() : items->dynamicLabels())
        m_list->addItem(m_listIsStatic ? l->text() : l->toolTip());
}

void LabelsWindow::onEntryClicked(int row) {
    DesktopItems* items = desktopItemsOf(m_host);
    if (!items) return;
    const auto& list = m_listIsStatic ? items->staticLabels() : items->dynamicLabels();
    // The row comes from the widget and the index goes into the desktop's list, so it is checked
    // against that list's present size. A row of -1, which Qt gives for an unknown item, is
    // dropped here too.
    if (row < 0 || row >= int(list.size())) return;
    m_selected = list[size_t(row)];
    fillFrom(m_selected);
}

// Reads the stored record and not the label's visible text, which for a dynamic label would be a
// value. Only bold or normal is stored, so a label saved as "Italics" comes back as "normal".
void LabelsWindow::fillFrom(QLabel* label) {
    const DesktopLabel rec = DesktopItems::recordOf(label);
    m_textEdit->setText(rec.text);
    m_addressEdit->setText(rec.isStatic() ? QString() : QString::number(rec.address()));
    m_leftEdit->setText(QString::number(rec.left));
    m_topEdit->setText(QString::number(rec.top));
    m_codeEdit->setText(QString::number(rec.code()));
    m_stationEdit->setText(QString::number(rec.station()));
    m_sizeEdit->setText(QString::number(rec.size));
    m_colour = fromWindowsColour(rec.color);
    showColour();
    m_styleList->setCurrentIndex(rec.bold ? kBoldStyle : 0);
}

void LabelsWindow::showColour() {
    m_colourButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(m_colour.name()));
    m_colourButton->setToolTip(m_colour.name());
}

// Works on a copy, so a cancelled dialog leaves the chosen colour alone. The new colour reaches a
// label only with the next Add or Update.
void LabelsWindow::onChooseColour() {
    QColor c = m_colour;
    if (!m_host.dialogs().chooseColour(this, &c) || !c.isValid()) return;
    m_colour = c;
    showColour();
}

// Sets the box itself as well, so that a direct call leaves box and flag in step just as a click
// does.
void LabelsWindow::onDragModeToggled(bool on) {
    m_dragBox->setChecked(on);
    if (DesktopItems* items = desktopItemsOf(m_host)) items->dragMode = on;
}

void LabelsWindow::tell(const QString& message) {
    m_host.dialogs().inform(this, message);
}

// Builds a record from the fields without touching the desktop or the selection; each refusal has
// already been reported when nullopt comes back, so callers simply return. Position and size are
// checked first, then the dynamic fields if that kind is chosen.
std::optional<DesktopLabel> LabelsWindow::labelFromEntries() {
    // Catches only a form with nothing usable in it: no text and none of the three numbers. A
    // single bad number is left to the loop below, which names the field.
    if (m_textEdit->text().isEmpty() && !isDigitText(m_sizeEdit->text()) && !isDigitText(m_topEdit->text()) &&
        !isDigitText(m_leftEdit->text())) {
        tell(tr("Illegal input"));
        return std::nullopt;
    }
    DesktopLabel rec;
    // Every entry is checked before anything changes.
    const std::pair<QLineEdit*, QLabel*> integers[] = {
        {m_leftEdit, m_leftLabel}, {m_topEdit, m_topLabel}, {m_sizeEdit, m_sizeLabel}};
    int values[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        const auto v = parseInteger(integers[i].first->text());
        if (!v) {
            m_host.dialogs().warn(this, notIntegerText(fieldName(integers[i].second)));
            // The loop stops at the first bad field in the order left, top, size, so the user gets
            // one message and the cursor is where the correction belongs.
            integers[i].first->setFocus();
            return std::nullopt;
        }
        values[i] = *v;
    }
    rec.left = values[0];
    rec.top = values[1];
    rec.size = values[2];
    if (rec.size < 1 || rec.size > 200) {
        m_host.dialogs().warn(this, fieldName(m_sizeLabel) + QStringLiteral(": 1-200"));
        return std::nullopt;
    }
    rec.text = m_textEdit->text();
    rec.color = toWindowsColour(m_colour);
    rec.bold = m_styleList->currentIndex() == kBoldStyle;
    // A static label needs no station, code or address, so whatever stands in those disabled
    // fields cannot hold it up.
    if (staticChosen()) {
        rec.tag = kStaticLabelTag;
        return rec;
    }
    const auto tag = dynamicTagFromEntries();
    if (!tag) return std::nullopt;
    rec.tag = *tag;
    return rec;
}

// Turns the three fields into one 32-bit tag. The limits make them fit: a station up to 247 and a
// code up to 255 need 8 bits each, an address up to 65535 needs 16. An empty address is allowed
// and counts as 0.
std::optional<uint32_t> LabelsWindow::dynamicTagFromEntries() {
    const auto station = parseInteger(m_stationEdit->text());
    const auto code = parseInteger(m_codeEdit->text());
    const QString addressText = m_addressEdit->text().trimmed();
    if (!station || !code || (!addressText.isEmpty() && !isDigitText(addressText))) {
        // When several fields are bad, the message names the first in the order station, code,
        // address.
        const QLabel* which = !station ? m_stationLabel : !code ? m_codeLabel : m_addressLabel;
        m_host.dialogs().warn(this, notIntegerText(fieldName(which)));
        return std::nullopt;
    }
    if (*station < kFirstStation || *station > kLastStation) {
        // The range is spelled out in the text, so it has to follow any change of the two station
        // constants.
        m_host.dialogs().warn(this, fieldName(m_stationLabel) + QStringLiteral(": 1-247"));
        return std::nullopt;
    }
    // More than five characters give -1 without a conversion, so "123456" fails the range check
    // below. Five digits always fit an int: "70000" converts and is then refused as above 65535.
    const int address = addressText.isEmpty() || addressText.size() > 5 ? -1 : addressText.toInt();
    if (*code < 0 || *code > 255 || (!addressText.isEmpty() && (address < 0 || address > 0xFFFF))) {
        const bool codeBad = *code < 0 || *code > 255;
        m_host.dialogs().warn(this, fieldName(codeBad ? m_codeLabel : m_addressLabel) +
                                        (codeBad ? QStringLiteral(": 0-255") : QStringLiteral(": 0-65535")));
        return std::nullopt;
    }
    // Only an empty address can still be -1 here, and max turns it into 0.
    return dynamicLabelTag(*station, *code, std::max(address, 0));
}

// The entries are checked before the question is asked, so the user never confirms something that
// is then refused. The new label does not become the selected one.
void LabelsWindow::onAdd() {
    const auto rec = labelFromEntries();
    if (!rec) return;
    if (!m_host.dialogs().confirm(this, tr("Add a new desktop label with these entries?"))) return;
    DesktopItems* items = desktopItemsOf(m_host);
    if (!items) return;
    items->addLabel(*rec);
    shellWorld().labelsChanged = true;
    fillList();
}

void LabelsWindow::onDelete() {
    DesktopItems* items = desktopItemsOf(m_host);
    // The selection may be out of date: the QPointer turns null when the label is destroyed, and
    // hasLabel covers a label the desktop no longer lists.
    if (!m_selected || !items || !items->hasLabel(m_selected)) {
        tell(tr("Select a label first"));
        return;
    }
    if (!m_host.dialogs().confirm(this, tr("Delete this label?"))) return;
    QLabel* doomed = m_selected;
    // The selection is cleared before the removal, so selectedLabel does not hand out a label that
    // is on its way out.
    m_selected = nullptr;
    items->removeLabel(doomed);
    m_listIsStatic = staticChosen();
    fillList();
    shellWorld().labelsChanged = true;
}

// The entries are checked before the selection, so a bad number is reported even when no label is
// selected.
void LabelsWindow::onUpdate() {
    const auto rec = labelFromEntries();
    if (!rec) return;
    DesktopItems* items = desktopItemsOf(m_host);
    if (!m_selected || !items || !items->hasLabel(m_selected)) {
        tell(tr("No label selected"));
        return;
    }
    // A copy taken before the update, to be compared with the record read back from the label
    // afterwards. Updating with unchanged entries still says "Updated" but leaves labelsChanged as
    // it was.
    const DesktopLabel before = DesktopItems::recordOf(m_selected);
    items->updateLabel(m_selected, *rec);
    // Only a real change makes the labels file be written again.
    const DesktopLabel after = DesktopItems::recordOf(m_selected);
    if (after.text != before.text || after.tag != before.tag || after.left != before.left ||
        after.top != before.top || after.color != before.color || after.size != before.size ||
        after.bold != before.bold)
        shellWorld().labelsChanged = true;
    fillList();
    tell(tr("Updated"));
}
