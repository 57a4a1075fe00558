/*
 * Changes, adds or deletes one parameter record in the device model, leaving the database to the
 * caller, which acts on the returned result. edit fills the boxes through showRecord and runs the
 * dialog; onChangeOrAdd gathers the boxes with form, checks them and goes on to change or add,
 * depending on whether the address is still the shown one. m_address is the key of the record
 * being worked on and the address edit hands back. Each successful path ends in done with its own
 * code, which edit turns into a result.
 */
#include "ParamRecordEditorDialog.h"

#include "Device.h"
#include "Dialogs.h"
#include "Frames.h"
#include "Preferences.h"
#include "RecordEditRules.h"
#include "WindowHost.h"
#include "ui_ParamRecordEditorDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QTime>

namespace {

// The units offered besides typing one.
const char* const kUnits[] = {"%", "A", "Hz", "Hz/s", "KHz", "KW", "Min", "V",
                              "h", "m", "mH", "rpm",  "s",   "Ω",  "℃"};

QString clockText() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

ParamRecordEditorDialog::ParamRecordEditorDialog(WindowHost& host, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ParamRecordEditorDialog>()), m_host(host) {
    m_ui->setupUi(this);
    for (const char* unit : kUnits)
        m_ui->unitCombo->addItem(QString::fromUtf8(unit));
    // The button ids are the RecordAccess values themselves, so showRecord can pick a button from
    // a decoded property and form can cast the checked id back.
    auto* access = new QButtonGroup(this);
    access->addButton(m_ui->readWriteRadio, int(RecordAccess::ReadWrite));
    access->addButton(m_ui->stopWriteRadio, int(RecordAccess::StopWrite));
    access->addButton(m_ui->readOnlyRadio, int(RecordAccess::ReadOnly));
    access->addButton(m_ui->writeOnlyRadio, int(RecordAccess::WriteOnly));
    m_ui->readWriteRadio->setChecked(true);
    // Fires for clicks but not for setChecked, so showRecord can set the buttons and flags of a
    // stored record without onAccessChosen clearing them.
    connect(access, &QButtonGroup::idClicked, this, &ParamRecordEditorDialog::onAccessChosen);
    connect(m_ui->hexBox, &QCheckBox::clicked, this, &ParamRecordEditorDialog::onHexToggled);
    connect(m_ui->defaultEdit, &QLineEdit::textChanged, this, &ParamRecordEditorDialog::onDefaultEdited);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &ParamRecordEditorDialog::onDelete);
    connect(m_ui->changeOrAddButton, &QPushButton::clicked, this, &ParamRecordEditorDialog::onChangeOrAdd);
    // The filter sees a key before the box does, which is what fillAddressFromFunction counts on.
    m_ui->functionEdit->installEventFilter(this);
    m_ui->formatCodeEdit->installEventFilter(this);
}

ParamRecordEditorDialog::~ParamRecordEditorDialog() = default;

void ParamRecordEditorDialog::applyLanguage() {
    // Read at every showing, so that a language change reaches a kept window.
    m_ui->retranslateUi(this);
}

ParamRecordEditor::Result ParamRecordEditorDialog::edit(QWidget*, Device* dev, uint16_t address,
                                                        uint16_t* newAddress, QString* functionNumber) {
    showRecord(dev, address);
    const int r = exec();
    // The address passed in, unless add has moved it to that of the new record.
    if (newAddress) *newAddress = m_address;
    if (functionNumber) *functionNumber = m_ui->functionEdit->text();
    switch (r) {
    case kChanged:
        return Result::Changed;
    case kAdded:
        return Result::Added;
    case kDeleted:
        return Result::Deleted;
    default:
        return Result::Cancelled;
    }
}

void ParamRecordEditorDialog::showRecord(Device* dev, uint16_t address) {
    applyLanguage();
    m_dev = dev;
    m_address = address;
    // Each showing starts unlocked, so a format code is proposed again until a key is pressed in
    // its box.
    m_formatLocks = 0;
    const uint16_t pos = dev ? dev->indexOfAddress(address) : kNotFound;
    if (pos == kNotFound) {
        for (QLineEdit* box :
             {m_ui->defaultEdit, m_ui->nameEdit, m_ui->minEdit, m_ui->maxEdit, m_ui->formatCodeEdit})
            box->clear();
        m_ui->descriptionEdit->clear();
        m_ui->unitCombo->setEditText(QString());
        m_ui->readWriteRadio->setChecked(true);
        return;
    }
    const RegisterValue& v = dev->values[pos];
    // Fires onDefaultEdited while the limit boxes still hold their earlier texts, so the format
    // code proposed here is only provisional.
    m_ui->defaultEdit->setText(dev->valueText(pos, QString(), true));
    m_ui->functionEdit->setText(v.functionNumber);
    m_ui->descriptionEdit->setPlainText(v.description);
    m_ui->addressEdit->setText(addressText(address, m_ui->hexBox->isChecked()));
    m_ui->nameEdit->setText(v.name);
    m_ui->maxEdit->setText(v.maxText);
    m_ui->minEdit->setText(v.minText);
    m_ui->unitCombo->setEditText(v.unit);
    const ProChoice pro = decodePro(v.writeProperty);
    m_ui->readWriteRadio->group()->button(int(pro.access))->setChecked(true);
    m_ui->factoryCorrectedBox->setChecked(pro.factory);
    m_ui->learntBox->setChecked(pro.study);
    m_ui->modelDependentBox->setChecked(pro.power);
    // Last, so that the stored code wins over the one proposed while the default was filled in.
    m_ui->formatCodeEdit->setText(QString::number(v.formatCode));
}

void ParamRecordEditorDialog::onHexToggled() {
    if (!m_ui->addressEdit->text().isEmpty())
        m_ui->addressEdit->setText(addressText(m_address, m_ui->hexBox->isChecked()));
}

// Read-only and write-only do not go together with the three extra flags, so choosing either
// clears them. Going back to another access does not restore them.
void ParamRecordEditorDialog::onAccessChosen(int id) {
    if (id != int(RecordAccess::ReadOnly) && id != int(RecordAccess::WriteOnly)) return;
    m_ui->modelDependentBox->setChecked(false);
    m_ui->learntBox->setChecked(false);
    m_ui->factoryCorrectedBox->setChecked(false);
}

// Proposes a format code from the default and the two limits as the default is typed. It keeps
// quiet once a key was pressed in the format box, so as not to overwrite the user's own code, and
// for text that is not a number.
void ParamRecordEditorDialog::onDefaultEdited(const QString& text) {
    if (m_formatLocks > 0 || !isNumberText(text)) return;
    m_ui->formatCodeEdit->setText(
        QString::number(proposeFormatCode(text, m_ui->maxEdit->text(), m_ui->minEdit->text())));
}

// Works on the text before the pressed key. Typing "F0.05" gives five calls with zero to four
// characters, each showing the notice; a sixth key, such as Enter, finds five and fills in the
// address. Text that names no address leaves the address box alone.
void ParamRecordEditorDialog::fillAddressFromFunction(const QString& textBeforeKey) {
    if (textBeforeKey.size() != 5) {
        m_host.status(StatusSlot::Notice, QStringLiteral("Enter 5 char  and press Enter ") + clockText());
        return;
    }
    if (!m_dev) return;
    if (const auto address = addressOfFunctionText(*m_dev, textBeforeKey))
        m_ui->addressEdit->setText(addressText(*address, m_ui->hexBox->isChecked()));
}

bool ParamRecordEditorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (watched == m_ui->functionEdit) {
            // The text as it stood before this key: five characters typed, the next key fills in the address.
            fillAddressFromFunction(m_ui->functionEdit->text());
        } else if (watched == m_ui->formatCodeEdit) {
            // Any key counts, cursor keys included, and one is enough to stop the proposals for
            // this showing.
            ++m_formatLocks;
            m_host.status(StatusSlot::Notice,
                          QStringLiteral("locking Ed_dot<2 =") + QString::number(m_formatLocks));
        }
    }
    // Passes the event on, so the key still reaches the box.
    return QDialog::eventFilter(watched, event);
}

RecordForm ParamRecordEditorDialog::form() const {
    RecordForm f;
    f.functionNumber = m_ui->functionEdit->text();
    f.address = m_ui->addressEdit->text();
    f.hex = m_ui->hexBox->isChecked();
    f.name = m_ui->nameEdit->text();
    f.defaultText = m_ui->defaultEdit->text();
    f.unit = m_ui->unitCombo->currentText();
    f.maxText = m_ui->maxEdit->text();
    f.minText = m_ui->minEdit->text();
    f.formatCode = m_ui->formatCodeEdit->text();
    // One button is checked from the constructor on and the group is exclusive, so the id is a
    // real access value and not the group's -1 for none.
    f.pro.access = RecordAccess(m_ui->readWriteRadio->group()->checkedId());
    f.pro.factory = m_ui->factoryCorrectedBox->isChecked();
    f.pro.study = m_ui->learntBox->isChecked();
    f.pro.power = m_ui->modelDependentBox->isChecked();
    f.description = m_ui->descriptionEdit->toPlainText();
    return f;
}

void ParamRecordEditorDialog::tell(const QString& text) {
    m_host.dialogs().inform(this, text);
}

void ParamRecordEditorDialog::onChangeOrAdd() {
    if (!m_dev) return;
    const RecordForm f = form();
    CheckedRecord checked;
    const QString problem = checkRecord(f, &checked);
    if (!problem.isEmpty()) {
        tell(problem);
        return;
    }
    // The address decides. With record 100 shown, saving under 100 changes it, while entering 101
    // leaves 100 as it is and adds a second record.
    if (checked.address == m_address)
        change(f, checked);
    else
        add(f, checked);
}

void ParamRecordEditorDialog::change(const RecordForm& f, const CheckedRecord& checked) {
    const uint16_t pos = m_dev->indexOfAddress(m_address);
    if (pos == kNotFound) return;
    if (!m_host.dialogs().confirm(this, tr("sure want to Update？"))) return;
    applyRecord(m_dev->values[pos], f, checked);
    done(kChanged);
}

void ParamRecordEditorDialog::add(const RecordForm& f, const CheckedRecord& checked) {
    const uint16_t address = checked.address;
    // Asked before the confirmation and before anything is stored, so a refused record leaves the
    // model untouched and the dialog open.
    const QString refusal = addRefusal(*m_dev, address, f.functionNumber, f.name);
    if (!refusal.isEmpty()) {
        tell(refusal);
        return;
    }
    if (!m_host.dialogs().confirm(this, tr("sure want to add the following information？"))) return;
    // Moved to the new record so that edit reports its address to the caller.
    m_address = address;
    // Stores a placeholder value to get an entry for the address. The lookup after it supplies the
    // position that applyRecord needs and shows whether the entry really exists.
    m_dev->storeValue(address, kNoValue, 0);
    const uint16_t pos = m_dev->indexOfAddress(address);
    if (pos == kNotFound) {
        tell(QStringLiteral("add VL except CMDA = ") + QString::number(address));
        return;
    }
    applyRecord(m_dev->values[pos], f, checked);
    done(kAdded);
}

void ParamRecordEditorDialog::onDelete() {
    if (!m_dev) return;
    if (!m_host.dialogs().confirm(this, tr("Are you sure you want to delete this record？"))) return;
    // Takes the record out of the model only; the caller deletes the database row on the Deleted
    // result. If nothing was removed, the dialog stays open.
    if (m_dev->removeValue(m_address))
        done(kDeleted);
    else
        tell(QStringLiteral("delete error"));
}
