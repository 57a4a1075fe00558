/*
 * Sends the writes of a factory job to one drive and keeps the window open until each of them has
 * an outcome. send builds the command, asks for confirmation, queues the writes and registers a
 * callback for each one. onOutcome journals every result, counts down m_outstanding and closes the
 * window after the last one if none failed. prepare must have set the device first, as send does
 * nothing without one.
 */
#include "FactoryDefaultsDialog.h"

#include "Bus.h"
#include "CommandNotices.h"
#include "DataFolder.h"
#include "DevTypes.h"
#include "Device.h"
#include "Dialogs.h"
#include "Frames.h"
#include "ModalWindow.h"
#include "Preferences.h"
#include "ShellWorld.h"
#include "WindowHost.h"
#include "WriteJournal.h"
#include "ui_FactoryDefaultsDialog.h"

FactoryDefaultsDialog::FactoryDefaultsDialog(WindowHost* host, QWidget* parent)
    : QDialog(parent), m_host(host), m_ui(std::make_unique<Ui::FactoryDefaultsDialog>()) {
    m_ui->setupUi(this);
    connect(m_ui->restoreButton, &QPushButton::clicked, this, &FactoryDefaultsDialog::onRestoreDefaults);
    connect(m_ui->clearRecordsButton, &QPushButton::clicked, this, &FactoryDefaultsDialog::onClearRecords);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

FactoryDefaultsDialog::~FactoryDefaultsDialog() = default;

void FactoryDefaultsDialog::applyLanguage() {
    m_ui->retranslateUi(this);
}

void FactoryDefaultsDialog::prepare(Device* dev) {
    m_dev = dev;
    applyLanguage();
    m_ui->passwordEdit->setFocus();
    m_ui->passwordEdit->selectAll();
}

void FactoryDefaultsDialog::openFor(Device* dev) {
    prepare(dev);
    adjustSize(); // the captions of the other language may be longer
    showModalWithoutLoop(this);
}

void FactoryDefaultsDialog::send(FactoryJob job) {
    // A second job is refused while answers are pending, because both would share m_outstanding
    // and m_failed.
    if (!m_dev || m_outstanding > 0) return;
    const FactoryCommand cmd = factoryCommand(m_dev->typeCode, job, m_ui->passwordEdit->text());
    // The password is judged before the confirmation, so a rejected one neither asks the question
    // nor queues a write.
    if (cmd.passwordRejected) {
        m_host->dialogs().warn(this, QStringLiteral("类型或录入密码有误"));
        return;
    }
    const bool restore = job == FactoryJob::RestoreDefaults;
    const QString jobName = restore ? tr("restore factory settings") : tr("clear recorded information");
    // Asked once, naming the drive; No is the default.
    const QString question =
        tr("%1 of %2 (station %3)? This cannot be undone.").arg(jobName, m_dev->name).arg(m_dev->station());
    // The job name stays lower case because onOutcome puts it in the middle of a sentence; only
    // the question's first letter is raised.
    QString capitalised = question;
    if (!capitalised.isEmpty()) capitalised[0] = capitalised[0].toUpper();
    if (!m_host->dialogs().confirmDefaultNo(this, capitalised)) return;
    m_writes.setScheduler(m_host->scheduler());
    m_failed = false;
    for (const RegisterWrite& w : cmd.writes) {
        if (!m_host->bus().queueRequest(m_dev->station(), kWriteSingleRegister, w.address, w.value, 0)) {
            // Never report a job as done that did not reach the drive; the window stays open.
            m_writes.clear();
            // Writes queued earlier in this loop have just lost their callbacks, so nothing would
            // count them down. A count left above zero would make send return at once on every
            // later try.
            m_outstanding = 0;
            setBusy(false);
            m_host->dialogs().warn(this, commandNotSentText(m_host->bus().lastRefusal()));
            return;
        }
        ++m_outstanding;
        m_writes.expect(m_dev->station(), kWriteSingleRegister, w.address,
                        [this, w, jobName](const WriteOutcome& o) { onOutcome(o, w, jobName); });
    }
    setBusy(m_outstanding > 0);
    // A command without writes has no outcome to wait for, so the window closes here.
    if (m_outstanding == 0) accept();
}

void FactoryDefaultsDialog::onOutcome(const WriteOutcome& outcome, const RegisterWrite& write,
                                      const QString& jobName) {
    --m_outstanding;
    // The device is held by a QPointer and may be gone when the answer arrives. The journal line
    // is then skipped, but the counting below still has to run.
    if (m_dev)
        appendWriteJournal(dataFolder(shellWorld().programDir),
                           journalLineOf(*m_dev, deviceTypeName(*m_dev), kWriteSingleRegister, write.address,
                                         QString(),
                                         // The user password is never written down.
                                         write.address == kPasswordRegister ? QStringLiteral("(password)")
                                                                            : QString::number(write.value),
                                         QStringLiteral("factory settings"), outcome));
    if (outcome.kind != WriteOutcome::Kind::Written && !m_failed) {
        // The first refusal or time-out is said; the window stays open for another try.
        m_failed = true;
        m_host->dialogs().warn(this, tr("Could not %1: ").arg(jobName) + writeOutcomeText(outcome));
    }
    // The window is judged only after the last outcome: with two writes, a failure of the first
    // still waits for the second before the buttons come back.
    if (m_outstanding > 0) return;
    setBusy(false);
    if (!m_failed) accept();
}

// The cancel button is left enabled, so the window can be closed while answers are pending.
void FactoryDefaultsDialog::setBusy(bool busy) {
    m_ui->restoreButton->setEnabled(!busy);
    m_ui->clearRecordsButton->setEnabled(!busy);
}
