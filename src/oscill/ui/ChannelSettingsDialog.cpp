/*
 * Edits one record of a channel list held by reference, together with the drawing interval. A name
 * chosen or typed goes to onNameChanged, which looks up the record, remembers its index in m_found
 * and fills the edits; onSave later writes the edits back to that index. Text that matches no
 * record leaves m_found alone, which is what lets a rename reach the right record. The interval
 * takes a path of its own and is signalled when its edit is finished, without waiting for the save
 * button.
 */
#include "ChannelSettingsDialog.h"

#include "Dialogs.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "ui_ChannelSettingsDialog.h"

namespace {
// Accepts the characters 0 to 9 alone, so signs, spaces, an empty text and the digits of other
// scripts are refused.
bool digitsOnly(const QString& s) {
    if (s.isEmpty()) return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The edit's number when it is made of digits only and fits limit; -1 otherwise.
qint64 numberIn(const QLineEdit* e, qint64 limit) {
    // Nine digits at most cannot overflow the conversion. As a minus sign is refused too, -1 can
    // only mean bad input.
    const QString t = e->text();
    if (!digitsOnly(t) || t.size() > 9) return -1;
    const qint64 v = t.toLongLong();
    return v <= limit ? v : -1;
}
} // namespace

ChannelSettingsDialog::ChannelSettingsDialog(ChannelList& channels, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_channels(channels), m_dialogs(dialogs),
      m_ui(std::make_unique<Ui::ChannelSettingsDialog>()) {
    m_ui->setupUi(this);
    refillNames();
    connect(m_ui->channelCombo, &QComboBox::currentTextChanged, this, &ChannelSettingsDialog::onNameChanged);
    connect(m_ui->drawIntervalEdit, &QLineEdit::editingFinished, this,
            &ChannelSettingsDialog::onDrawIntervalEdited);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &ChannelSettingsDialog::onSave);
}

ChannelSettingsDialog::~ChannelSettingsDialog() = default;

void ChannelSettingsDialog::applyLanguage() {
    m_ui->retranslateUi(this);
}

void ChannelSettingsDialog::refillNames() {
    // Clearing and refilling change the current text, and without the block each change would run
    // onNameChanged and could move m_found to another record.
    const QSignalBlocker block(m_ui->channelCombo);
    const QString text = m_ui->channelCombo->currentText();
    m_ui->channelCombo->clear();
    for (const ChannelRecord& r : m_channels)
        m_ui->channelCombo->addItem(r.name1);
    m_ui->channelCombo->setEditText(text);
}

void ChannelSettingsDialog::prepare(const QString& name, int drawIntervalMs) {
    applyLanguage();
    m_drawIntervalMs = drawIntervalMs;
    m_ui->drawIntervalEdit->setText(QString::number(drawIntervalMs));
    {
        const QSignalBlocker block(m_ui->channelCombo);
        const int i = m_ui->channelCombo->findText(name);
        m_ui->channelCombo->setCurrentIndex(i);
        m_ui->channelCombo->setEditText(name);
    }
    // Called by hand because the combo box was blocked above. For an unknown name the edits and
    // m_found keep what they had.
    onNameChanged(name);
}

void ChannelSettingsDialog::onNameChanged(const QString& text) {
    const int i = text.isEmpty() ? -1 : findChannel(m_channels, text);
    if (i < 0) return;
    m_found = i;
    const ChannelRecord& r = m_channels[size_t(i)];
    m_ui->decimalsEdit->setText(QString::number(r.dot));
    m_ui->addressEdit->setText(QString::number(r.Addr));
    m_ui->scaleEdit->setText(QString::number(r.scale));
    m_ui->unitEdit->setText(r.unit1);
    m_ui->levelEdit->setText(QString::number(r.level));
}

void ChannelSettingsDialog::onDrawIntervalEdited() {
    const QString t = m_ui->drawIntervalEdit->text();
    if (!digitsOnly(t) || t.size() > 6) return;
    const int ms = t.toInt();
    // QLineEdit can report the end of editing twice, on Return and again when it loses the focus;
    // the second report finds the value already taken over and emits nothing.
    if (ms == m_drawIntervalMs || ms <= 0) return;
    m_drawIntervalMs = ms;
    emit drawIntervalChanged(ms);
}

void ChannelSettingsDialog::onSave() {
    // All edits are checked before the record is touched, so refused input changes nothing. The
    // limits are those of the record's fields, so the narrowing casts below lose no digits.
    const qint64 dot = numberIn(m_ui->decimalsEdit, 0xFF);
    const qint64 addr = numberIn(m_ui->addressEdit, 0xFFFF);
    const qint64 scale = numberIn(m_ui->scaleEdit, 0xFFFF);
    const qint64 level = numberIn(m_ui->levelEdit, 0xFF);
    const QString name = m_ui->channelCombo->currentText();
    // A scale of 0 would divide every sample by zero.
    if (dot < 0 || addr < 0 || scale <= 0 || level < 0 || name.isEmpty()) {
        m_dialogs.warn(this, QStringLiteral("Input Error"));
        return;
    }
    if (m_found < 0 || m_found >= int(m_channels.size())) {
        m_dialogs.warn(this, QStringLiteral("not find Name"));
        return;
    }
    ChannelRecord& r = m_channels[size_t(m_found)];
    r.name1 = name;
    r.dot = uint8_t(dot);
    r.Addr = uint16_t(addr);
    r.scale = uint16_t(scale);
    r.unit1 = m_ui->unitEdit->text();
    r.level = uint8_t(level);
    shellWorld().channelsChanged = true;
    // Emitted after the record is filled, because the oscilloscope window reads the new name, unit
    // and address from the list in its handler.
    emit channelStored(m_found);
    accept();
}
