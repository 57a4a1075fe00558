#include "SelfLearningDialog.h"

#include "AppWindows.h"
#include "CommandNotices.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "FaultRecordChain.h"
#include "Frames.h"
#include "LinkWorld.h"
#include "ModalWindow.h"
#include "OperationPanel.h"
#include "ParamDb.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "WindowHost.h"
#include "WriteJournal.h"
#include "ui_SelfLearningDialog.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>

namespace {
constexpr int kWarningPointSize = 13;
// Register of each nameplate box, relative to the base.
constexpr int kBoxOffset = 1;
} // namespace

SelfLearningDialog::SelfLearningDialog(WindowHost* host, QWidget* parent)
    : QDialog(parent), m_host(host), m_ui(std::make_unique<Ui::SelfLearningDialog>()) {
    m_ui->setupUi(this);
    m_boxes = {m_ui->Ed_power, m_ui->Ed_volt, m_ui->Ed_cur, m_ui->Ed_hz, m_ui->Ed_rpm};
    for (QLineEdit* box : m_boxes)
        box->installEventFilter(this);
    // The selector only shows what the drive holds; the motor type is changed on the drive.
    m_ui->ComboBox1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ui->ComboBox1->setFocusPolicy(Qt::NoFocus);
    m_ui->Button3->setCheckable(true);
    m_ui->Button4->setCheckable(true);
    connect(m_ui->Button3, &QPushButton::clicked, this, &SelfLearningDialog::onStatic);
    connect(m_ui->Button4, &QPushButton::clicked, this, &SelfLearningDialog::onRotating);
    connect(m_ui->But_run, &QPushButton::clicked, this, &SelfLearningDialog::onRun);
}

SelfLearningDialog::~SelfLearningDialog() {
    m_events.giveBack();
}

void SelfLearningDialog::applyLanguage() {
    const bool en = preferences().english;
    setWindowTitle(en ? QStringLiteral("Please confirm parameters of motor")
                      : QStringLiteral("请确认自学习参数是否和电机一致"));
    m_ui->Label8->setText(en ? QStringLiteral("Motor type") : QStringLiteral("电机类型"));
    const int current = m_ui->ComboBox1->currentIndex();
    m_ui->ComboBox1->clear();
    if (en)
        m_ui->ComboBox1->addItems({QStringLiteral("Motor(ACIM)"), QStringLiteral("InverterMotor(ACIM)"),
                                   QStringLiteral("PM Synchronous Motor")});
    else
        m_ui->ComboBox1->addItems({QStringLiteral("普通异步电机"), QStringLiteral("变频器异步电机"),
                                   QStringLiteral("永磁同步电机")});
    m_ui->ComboBox1->setCurrentIndex(current);
    const std::array<QLabel*, motordata::kNameplateCount> labels{m_ui->Label2, m_ui->Label3, m_ui->Label4,
                                                                 m_ui->Label5, m_ui->Label6};
    const char* zh[] = {"额定功率(KW)", "额定电压(V)", "额定电流(A)", "额定频率(Hz)", "额定转速(rpm)"};
    const char* enText[] = {"Rated power(KW)", "Rated voltage(V)", "Rated current(A)", "Rated frequency(Hz)",
                            "Rated speed(rpm)"};
    const QString hint =
        en ? QStringLiteral("Double click to modify parameters") : QStringLiteral("双击修改参数");
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->setText(en ? QString::fromLatin1(enText[i]) : QString::fromUtf8(zh[i]));
        m_boxes[i]->setToolTip(hint);
        m_boxes[i]->setPlaceholderText(hint);
    }
    m_ui->Label9->setText(en ? QStringLiteral("load must disconnected")
                             : QStringLiteral("注意：动态自学习时"));
    m_ui->Label10->setText(en ? QStringLiteral("during dynamic learning")
                              : QStringLiteral("电机与负载必须脱开"));
    m_ui->Button3->setText(en ? QStringLiteral("Static self-learn") : QStringLiteral("静态自学习"));
    m_ui->Button4->setText(en ? QStringLiteral("Rotate self-learn") : QStringLiteral("动态自学习"));
    m_ui->But_run->setText(en ? QStringLiteral("Run") : QStringLiteral("运行"));
}

void SelfLearningDialog::prepare(Device* dev) {
    if (m_firstShow) {
        m_firstShow = false;
        QFont warn = m_ui->Label9->font();
        warn.setBold(true);
        warn.setPointSize(kWarningPointSize);
        for (QLabel* l : {m_ui->Label9, m_ui->Label10}) {
            l->setFont(warn);
            l->setStyleSheet(QStringLiteral("color: red;"));
        }
    }
    applyLanguage();
    m_dev = dev;
    m_mode = SelfLearningMode::None;
    showMode();
    if (!m_dev) return;
    loadParamList(*m_dev);
    m_base = motorDataBase(*m_dev);
    const int count = m_dev->readRunLength(shellWorld().settings.layout->maxRegistersPerRead, m_base);
    if (count > 0) queueRequest(m_dev->station(), kReadHoldingRegisters, m_base, uint16_t(count), 0);
    QPointer<SelfLearningDialog> self(this);
    m_events.take(m_host->scheduler(), [self](const ReplyEvent& e) {
        if (self) self->onReply(e);
    });
}

void SelfLearningDialog::openFor(Device* dev) {
    prepare(dev);
    adjustSize(); // the captions of the other language may be longer
    showModalWithoutLoop(this);
}

void SelfLearningDialog::onReply(const ReplyEvent& event) {
    if (!m_dev || event.address != m_base || event.reply.size() < 2 || event.reply[0] != m_dev->station() ||
        event.reply[1] != kReadHoldingRegisters)
        return;
    Device& dev = *m_dev;
    const uint16_t basePos = dev.indexOfAddress(m_base);
    if (basePos == kNotFound) return;
    // An unknown motor type shows no item rather than a wrong one.
    m_ui->ComboBox1->setCurrentIndex(motorTypeIndex(dev.values[basePos].raw));
    for (int i = 0; i < motordata::kNameplateCount; ++i) {
        const uint16_t pos = dev.indexOfAddress(uint16_t(m_base + kBoxOffset + i));
        if (pos == kNotFound) continue;
        const RegisterValue& v = dev.values[pos];
        m_boxes[size_t(i)]->setText(Device::formatValue(v.raw, v.formatCode));
    }
}

void SelfLearningDialog::onEditNameplate(int box) {
    if (!m_dev || box < 0 || box >= motordata::kNameplateCount) return;
    OperationPanel* panel = appWindows(m_host) ? appWindows(m_host)->operationPanel() : nullptr;
    if (!panel) return;
    QLineEdit* edit = m_boxes[size_t(box)];
    const uint16_t reg = uint16_t(m_base + kBoxOffset + box);
    QPointer<QLineEdit> target(edit);
    panel->openForReturn(m_dev, nameplateFunctionNumber(reg), edit->text(), [target](const QString& text) {
        if (target) target->setText(text);
    });
}

void SelfLearningDialog::choose(SelfLearningMode mode) {
    showMode(); // a click toggles the button; it shows the chosen mode only once confirmed
    if (!m_dev) return;
    const bool en = preferences().english;
    const bool isStatic = mode == SelfLearningMode::Static;
    const QString question =
        isStatic ? (en ? QStringLiteral("inverter must connected to motor! sure want static self-learning？")
                       : QStringLiteral("变频器必须与电机相连！确定要静态自学习吗？"))
                 : (en ? QStringLiteral("The motor must be unloaded! Determine dynamic self-learning？")
                       : QStringLiteral("电机必须空载！确定要动态自学习吗？"));
    if (!m_host->dialogs().confirm(this, question)) return;
    const uint16_t reg = selfLearningRegister(m_base);
    if (!queueRequest(m_dev->station(), kWriteSingleRegister, reg, uint16_t(mode), 0)) {
        // The drive did not get the selection: running now would not self-learn.
        m_host->dialogs().warn(this, commandNotSentText(linkWorld().queues.lastRefusal, en));
        return;
    }
    // The mode shows as chosen once the drive has taken it; a refusal or a time-out is said.
    m_writes.setScheduler(m_host->scheduler());
    m_writes.clear();
    m_writes.expect(m_dev->station(), kWriteSingleRegister, reg, [this, mode](const WriteOutcome& o) {
        const bool english = preferences().english;
        if (m_dev)
            appendWriteJournal(dataFolder(shellWorld().programDir),
                               journalLineOf(*m_dev, deviceTypeName(*m_dev), kWriteSingleRegister, o.address,
                                             QString(), QString::number(int(mode)),
                                             QStringLiteral("self-learning"), o));
        if (o.kind != WriteOutcome::Kind::Written) {
            m_host->dialogs().warn(this, writeOutcomeText(o, english));
            return;
        }
        m_mode = mode;
        showMode();
    });
}

void SelfLearningDialog::showMode() {
    m_ui->Button3->setChecked(m_mode == SelfLearningMode::Static);
    m_ui->Button4->setChecked(m_mode == SelfLearningMode::Rotating);
}

void SelfLearningDialog::onRun() {
    if (!m_dev) return;
    const bool en = preferences().english;
    if (m_mode == SelfLearningMode::None) {
        m_host->dialogs().inform(this,
                                 en ? QStringLiteral("Please select static or dynamic self-learning first")
                                    : QStringLiteral("请先选择静态或动态自学习，再按运行键"));
        return;
    }
    const QString why = m_dev->runForward();
    if (!why.isEmpty())
        m_host->dialogs().warn(this, why);
    else if (m_dev->commandRefused())
        m_host->dialogs().warn(this, commandNotSentText(linkWorld().queues.lastRefusal, en));
}

bool SelfLearningDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (size_t i = 0; i < m_boxes.size(); ++i)
            if (watched == m_boxes[i]) {
                onEditNameplate(int(i));
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void SelfLearningDialog::done(int result) {
    m_events.giveBack();
    m_writes.clear();
    QDialog::done(result);
}

void SelfLearningDialog::closeEvent(QCloseEvent* event) {
    m_events.giveBack();
    QDialog::closeEvent(event);
}
