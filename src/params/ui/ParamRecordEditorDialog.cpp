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
        m_ui->CB_Unit->addItem(QString::fromUtf8(unit));
    auto* access = new QButtonGroup(this);
    access->addButton(m_ui->Rad_RW0, int(RecordAccess::ReadWrite));
    access->addButton(m_ui->Rad_RW1, int(RecordAccess::StopWrite));
    access->addButton(m_ui->Rad_RW2, int(RecordAccess::ReadOnly));
    access->addButton(m_ui->Rad_RW3, int(RecordAccess::WriteOnly));
    m_ui->Rad_RW0->setChecked(true);
    connect(access, &QButtonGroup::idClicked, this, &ParamRecordEditorDialog::onAccessChosen);
    connect(m_ui->Ck_hex, &QCheckBox::clicked, this, &ParamRecordEditorDialog::onHexToggled);
    connect(m_ui->Ed_Default, &QLineEdit::textChanged, this, &ParamRecordEditorDialog::onDefaultEdited);
    connect(m_ui->Button2, &QPushButton::clicked, this, &ParamRecordEditorDialog::onDelete);
    connect(m_ui->Button3, &QPushButton::clicked, this, &ParamRecordEditorDialog::onChangeOrAdd);
    m_ui->Ed_Input->installEventFilter(this);
    m_ui->Ed_dot->installEventFilter(this);
}

ParamRecordEditorDialog::~ParamRecordEditorDialog() = default;

void ParamRecordEditorDialog::applyLanguage() {
    // Read at every showing, so that a language change reaches a kept window.
    const bool en = preferences().english;
    setWindowTitle(en ? QStringLiteral("update database record") : QStringLiteral("修改数据库记录"));
    const struct {
        QWidget* widget;
        const char* chinese;
        const char* english;
    } texts[] = {
        {m_ui->Label1, "功能码:", "F.Code"},
        {m_ui->Label2, "设备地址:", "Address"},
        {m_ui->Ck_hex, "十六进制", "HEX"},
        {m_ui->Label8, "参数简称:", "short name"},
        {m_ui->Label5, "默认值:", "default"},
        {m_ui->Label6, "单位:", "unit"},
        {m_ui->Label3, "最大值:", "Max: "},
        {m_ui->Label4, "最小值:", "Min: "},
        {m_ui->Label10, "小数点:", "dot places"},
        {m_ui->Rad_RW0, "读写", "modified"},
        {m_ui->Rad_RW1, "停止写", "Shutdown change"},
        {m_ui->Rad_RW2, "只读", "only read"},
        {m_ui->Rad_RW3, "只写", "only write"},
        {m_ui->Ck_power, "功率确定参数", "model dependent"},
        {m_ui->Ck_study, "学习参数", "study param"},
        {m_ui->Ck_factory, "出厂校正参数", "factory corrected"},
        {m_ui->Label9, "详细描述:", "detailDesc:"},
        {m_ui->Button2, "删除", "delete"},
        {m_ui->Button3, "修改.添加", "update add"},
    };
    for (const auto& t : texts) {
        const QString text = QString::fromUtf8(en ? t.english : t.chinese);
        if (auto* label = qobject_cast<QLabel*>(t.widget))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(t.widget))
            button->setText(text);
    }
    m_ui->Rad_RW->setTitle(en ? QStringLiteral("property") : QStringLiteral("读写属性:"));
}

ParamRecordEditor::Result ParamRecordEditorDialog::edit(QWidget*, Device* dev, uint16_t address,
                                                        uint16_t* newAddress, QString* functionNumber) {
    showRecord(dev, address);
    const int r = exec();
    if (newAddress) *newAddress = m_address;
    if (functionNumber) *functionNumber = m_ui->Ed_Input->text();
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
    m_formatLocks = 0;
    const uint16_t pos = dev ? dev->indexOfAddress(address) : kNotFound;
    if (pos == kNotFound) {
        for (QLineEdit* box : {m_ui->Ed_Default, m_ui->Ed_Name, m_ui->Ed_Min, m_ui->Ed_Max, m_ui->Ed_dot})
            box->clear();
        m_ui->Memo1->clear();
        m_ui->CB_Unit->setEditText(QString());
        m_ui->Rad_RW0->setChecked(true);
        return;
    }
    const RegisterValue& v = dev->values[pos];
    m_ui->Ed_Default->setText(dev->valueText(pos, QString(), true));
    m_ui->Ed_Input->setText(v.functionNumber);
    m_ui->Memo1->setPlainText(v.description);
    m_ui->Ed_ID->setText(addressText(address, m_ui->Ck_hex->isChecked()));
    m_ui->Ed_Name->setText(v.name);
    m_ui->Ed_Max->setText(v.maxText);
    m_ui->Ed_Min->setText(v.minText);
    m_ui->CB_Unit->setEditText(v.unit);
    const ProChoice pro = decodePro(v.writeProperty);
    m_ui->Rad_RW0->group()->button(int(pro.access))->setChecked(true);
    m_ui->Ck_factory->setChecked(pro.factory);
    m_ui->Ck_study->setChecked(pro.study);
    m_ui->Ck_power->setChecked(pro.power);
    // Last, so that the stored code wins over the one proposed while the default was filled in.
    m_ui->Ed_dot->setText(QString::number(v.formatCode));
}

void ParamRecordEditorDialog::onHexToggled() {
    if (!m_ui->Ed_ID->text().isEmpty())
        m_ui->Ed_ID->setText(addressText(m_address, m_ui->Ck_hex->isChecked()));
}

void ParamRecordEditorDialog::onAccessChosen(int id) {
    if (id != int(RecordAccess::ReadOnly) && id != int(RecordAccess::WriteOnly)) return;
    m_ui->Ck_power->setChecked(false);
    m_ui->Ck_study->setChecked(false);
    m_ui->Ck_factory->setChecked(false);
}

void ParamRecordEditorDialog::onDefaultEdited(const QString& text) {
    if (m_formatLocks > 0 || !isNumberText(text)) return;
    m_ui->Ed_dot->setText(
        QString::number(proposeFormatCode(text, m_ui->Ed_Max->text(), m_ui->Ed_Min->text())));
}

void ParamRecordEditorDialog::fillAddressFromFunction(const QString& textBeforeKey) {
    if (textBeforeKey.size() != 5) {
        m_host.status(StatusSlot::Notice, QStringLiteral("Enter 5 char  and press Enter ") + clockText());
        return;
    }
    if (!m_dev) return;
    if (const auto address = addressOfFunctionText(*m_dev, textBeforeKey))
        m_ui->Ed_ID->setText(addressText(*address, m_ui->Ck_hex->isChecked()));
}

bool ParamRecordEditorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (watched == m_ui->Ed_Input) {
            // The text as it stood before this key: five characters typed, the next key fills in the address.
            fillAddressFromFunction(m_ui->Ed_Input->text());
        } else if (watched == m_ui->Ed_dot) {
            ++m_formatLocks;
            m_host.status(StatusSlot::Notice,
                          QStringLiteral("locking Ed_dot<2 =") + QString::number(m_formatLocks));
        }
    }
    return QDialog::eventFilter(watched, event);
}

RecordForm ParamRecordEditorDialog::form() const {
    RecordForm f;
    f.functionNumber = m_ui->Ed_Input->text();
    f.address = m_ui->Ed_ID->text();
    f.hex = m_ui->Ck_hex->isChecked();
    f.name = m_ui->Ed_Name->text();
    f.defaultText = m_ui->Ed_Default->text();
    f.unit = m_ui->CB_Unit->currentText();
    f.maxText = m_ui->Ed_Max->text();
    f.minText = m_ui->Ed_Min->text();
    f.formatCode = m_ui->Ed_dot->text();
    f.pro.access = RecordAccess(m_ui->Rad_RW0->group()->checkedId());
    f.pro.factory = m_ui->Ck_factory->isChecked();
    f.pro.study = m_ui->Ck_study->isChecked();
    f.pro.power = m_ui->Ck_power->isChecked();
    f.description = m_ui->Memo1->toPlainText();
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
    if (checked.address == m_address)
        change(f, checked);
    else
        add(f, checked);
}

void ParamRecordEditorDialog::change(const RecordForm& f, const CheckedRecord& checked) {
    const uint16_t pos = m_dev->indexOfAddress(m_address);
    if (pos == kNotFound) return;
    const bool en = preferences().english;
    if (!m_host.dialogs().confirm(this, en ? QStringLiteral("sure want to Update？")
                                           : QStringLiteral("确定要修改吗？")))
        return;
    applyRecord(m_dev->values[pos], f, checked);
    done(kChanged);
}

void ParamRecordEditorDialog::add(const RecordForm& f, const CheckedRecord& checked) {
    const uint16_t address = checked.address;
    const QString refusal = addRefusal(*m_dev, address, f.functionNumber, f.name);
    if (!refusal.isEmpty()) {
        tell(refusal);
        return;
    }
    const bool en = preferences().english;
    if (!m_host.dialogs().confirm(this, en ? QStringLiteral("sure want to add the following information？")
                                           : QStringLiteral("确定要添加录入的信息吗？")))
        return;
    m_address = address;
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
    const bool en = preferences().english;
    if (!m_host.dialogs().confirm(this, en ? QStringLiteral("Are you sure you want to delete this record？")
                                           : QStringLiteral("谨慎操作！确定要删除本条吗？")))
        return;
    if (m_dev->removeValue(m_address))
        done(kDeleted);
    else
        tell(QStringLiteral("delete error"));
}
