#include "FactoryDefaultsDialog.h"

#include "CommandNotices.h"
#include "Device.h"
#include "Dialogs.h"
#include "Frames.h"
#include "LinkWorld.h"
#include "MaintenanceHost.h"
#include "ModalWindow.h"
#include "Preferences.h"
#include "ui_FactoryDefaultsDialog.h"

namespace {} // namespace

FactoryDefaultsDialog::FactoryDefaultsDialog(MaintenanceHost* host, QWidget* parent)
    : QDialog(parent), m_host(host), m_ui(std::make_unique<Ui::FactoryDefaultsDialog>()) {
    m_ui->setupUi(this);
    connect(m_ui->Button2, &QPushButton::clicked, this, &FactoryDefaultsDialog::onRestoreDefaults);
    connect(m_ui->Button4, &QPushButton::clicked, this, &FactoryDefaultsDialog::onClearRecords);
    connect(m_ui->But_return, &QPushButton::clicked, this, &QDialog::reject);
}

FactoryDefaultsDialog::~FactoryDefaultsDialog() = default;

void FactoryDefaultsDialog::applyLanguage() {
    const bool en = preferences().english;
    setWindowTitle(en ? QStringLiteral("Restore factory settings") : QStringLiteral("恢复出厂设置选项"));
    m_ui->Label1->setText(en ? QStringLiteral("input password(PP.00):")
                             : QStringLiteral("请输入密码(PP.00):"));
    m_ui->Button2->setText(en ? QStringLiteral("Restore parameters, excluding motor parameters")
                              : QStringLiteral("恢复出厂值,不包括电机参数"));
    m_ui->Button4->setText(en ? QStringLiteral("Clear recorded information")
                              : QStringLiteral("清除记录信息"));
    m_ui->But_return->setText(en ? QStringLiteral("Cancel") : QStringLiteral("返  回"));
}

void FactoryDefaultsDialog::prepare(Device* dev) {
    m_dev = dev;
    applyLanguage();
    m_ui->Ed_pass->setFocus();
    m_ui->Ed_pass->selectAll();
}

void FactoryDefaultsDialog::openFor(Device* dev) {
    prepare(dev);
    adjustSize(); // the captions of the other language may be longer
    showModalWithoutLoop(this);
}

void FactoryDefaultsDialog::send(FactoryJob job) {
    if (!m_dev) return;
    const bool en = preferences().english;
    const FactoryCommand cmd = factoryCommand(m_dev->typeCode, job, m_ui->Ed_pass->text());
    if (cmd.passwordRejected) {
        m_host->dialogs().warn(this, QStringLiteral("类型或录入密码有误"));
        return;
    }
    for (size_t i = 0; i < cmd.writes.size(); ++i) {
        const RegisterWrite& w = cmd.writes[i];
        if (!queueRequest(m_dev->station(), kWriteSingleRegister, w.address, w.value, 0)) {
            // Never report a job as done that did not reach the drive; the window stays open.
            m_host->dialogs().warn(this, commandNotSentText(linkWorld().queues.lastRefusal, en));
            return;
        }
    }
    accept();
}
