/*
 * Collects the report's data drive by drive over the bus, then asks for a file name and writes the
 * PDF. onWrite fills the queue of drives, nextDrive opens a reading pass for the next one, and
 * onTick sends its reads one at a time. The scheduler's signals bring each result back through
 * onAnswered or onDropped, which advance or fail the pass; onTick then acts on the new state.
 * m_pending marks the one read in flight. A pass ends in finish or fail, and both stop the timer
 * and cut the scheduler links.
 */
#include "ReportDialog.h"
#include <QCoreApplication>

#include "AppWindows.h"
#include "Bus.h"
#include "CommandNotices.h"
#include "DataFolder.h"
#include "Device.h"
#include "DeviceList.h"
#include "Dialogs.h"
#include "Frames.h"
#include "PollScheduler.h"
#include "Preferences.h"
#include "ReportPdf.h"
#include "ShellWorld.h"
#include "WindowHost.h"
#include "ddversion.h"
#include "ui_ReportDialog.h"

#include <QDir>
#include <algorithm>

namespace {

QString driveCaption(const Device& dev) {
    return QCoreApplication::translate("ReportDialog", "%1 (station %2, %3)")
        .arg(dev.name)
        .arg(dev.station())
        .arg(dev.typeCode);
}

} // namespace

ReportDialog::ReportDialog(WindowHost* host, QWidget* parent)
    : QDialog(parent), m_host(host), m_ui(std::make_unique<Ui::ReportDialog>()) {
    m_ui->setupUi(this);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ReportDialog::onTick);
    connect(m_ui->writeButton, &QPushButton::clicked, this, &ReportDialog::onWrite);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Cuts the links while the members used by the handlers still exist; QObject's own disconnect
// comes only after they are destroyed.
ReportDialog::~ReportDialog() {
    for (const QMetaObject::Connection& c : m_links)
        disconnect(c);
}

void ReportDialog::applyLanguage() {
    m_ui->retranslateUi(this);
    m_ui->driveLabel->setText(m_dev ? driveCaption(*m_dev) : tr("No drive selected"));
}

// During a running pass the window only comes to the front and dev is ignored, so the pass keeps
// its drive and inputs. Without a drive, the box for all drives starts ticked.
void ReportDialog::openFor(Device* dev) {
    if (running()) {
        raise();
        activateWindow();
        return;
    }
    m_dev = dev;
    applyLanguage();
    const ReportSettings& stored = *shellWorld().settings.report;
    m_ui->siteEdit->setText(stored.site);
    m_ui->operatorEdit->setText(stored.operatorName.isEmpty() ? loginUserName() : stored.operatorName);
    m_ui->allDrivesBox->setChecked(!dev);
    m_ui->readProgress->setValue(0);
    m_ui->stateLabel->clear();
    adjustSize();
    show();
    raise();
    activateWindow();
    QWidget* first =
        m_ui->siteEdit->text().isEmpty() ? static_cast<QWidget*>(m_ui->siteEdit) : m_ui->writeButton;
    first->setFocus();
}

QString ReportDialog::stateText() const {
    return m_ui->stateLabel->text();
}

void ReportDialog::setBusy(bool busy) {
    m_ui->writeButton->setEnabled(!busy);
    m_ui->siteEdit->setEnabled(!busy);
    m_ui->operatorEdit->setEnabled(!busy);
    m_ui->allDrivesBox->setEnabled(!busy);
}

void ReportDialog::onWrite() {
    if (running()) return;
    const QString site = m_ui->siteEdit->text().trimmed();
    if (site.isEmpty()) {
        m_host->dialogs().warn(this, tr("Please enter the site or project."));
        m_ui->siteEdit->setFocus();
        return;
    }
    const QString operatorName = m_ui->operatorEdit->text().trimmed();
    // Stored before any reading, so the entries are kept even when the pass fails or the save is
    // cancelled.
    shellWorld().settings.report.update([&](ReportSettings& r) {
        r.site = site;
        r.operatorName = operatorName;
    });

    m_toRead.clear();
    if (m_ui->allDrivesBox->isChecked()) {
        for (Device* d : m_host->devices() ? m_host->devices()->all() : std::vector<Device*>{})
            m_toRead << d;
    } else if (m_dev) {
        m_toRead << m_dev;
    }
    PollScheduler* scheduler = m_host->scheduler();
    if (m_toRead.isEmpty() || !scheduler) {
        m_ui->stateLabel->setText(!scheduler ? tr("The port is not open.")
                                             : tr("There is no drive to read."));
        return;
    }
    m_report = CommissioningReport{};
    m_report.site = site;
    m_report.operatorName = operatorName;
    m_report.version = QStringLiteral(DD_VERSION);
    m_report.english = preferences().english;
    // These links last for one run over the drives, not for the life of the window.
    m_links = {connect(scheduler, &PollScheduler::answered, this, &ReportDialog::onAnswered),
               connect(scheduler, &PollScheduler::oneShotDropped, this, &ReportDialog::onDropped)};
    setBusy(true);
    nextDrive();
}

void ReportDialog::nextDrive() {
    m_reading = nullptr;
    // Null entries are skipped, so a drive that is gone before its turn is left out of the report
    // without a message.
    while (!m_reading && !m_toRead.isEmpty())
        m_reading = m_toRead.takeFirst();
    if (!m_reading) {
        finish();
        return;
    }
    // The setting is forced into 1 to 30 registers per read: 0 becomes 1, and 100 becomes 30.
    m_pass.emplace(*m_reading, std::clamp(shellWorld().settings.layout->maxRegistersPerRead, 1, 30));
    m_pending = false;
    showProgress();
    m_timer.start();
}

void ReportDialog::showProgress() {
    if (!m_pass || !m_reading) return;
    // The maximum is set anew each time because the total can grow while the fault chain adds
    // reads. It is at least 1, since a Qt progress bar with a range of 0 to 0 shows a busy
    // animation.
    m_ui->readProgress->setMaximum(std::max(1, m_pass->total()));
    m_ui->readProgress->setValue(m_pass->done());
    m_ui->stateLabel->setText(
        tr("Reading %1: %2 of %3").arg(driveCaption(*m_reading)).arg(m_pass->done()).arg(m_pass->total()));
}

void ReportDialog::onTick() {
    if (!m_reading) {
        fail(tr("The drive was removed."));
        return;
    }
    if (m_pending) {
        // A backstop for a read that brings neither a usable answer nor a drop; without it the
        // pass would wait forever.
        if (m_waiting.elapsed() > kGiveUpMs) fail(tr("the drive does not answer"));
        return;
    }
    // Must come before next is asked: a failed pass also has no next read, and would be taken for
    // a complete one and put into the report.
    if (m_pass->failed()) {
        fail(m_pass->failure());
        return;
    }
    const auto read = m_pass->next();
    if (!read) {
        // Built before nextDrive, which clears m_reading and replaces the pass that holds the
        // fault records.
        m_report.drives.push_back(
            driveReport(*m_reading, m_pass->faultRecords(), m_pass->faultHistoryRead(), m_report.english));
        nextDrive();
        return;
    }
    // Two retries, as a time-out on a busy bus is no reason to give the whole report up.
    if (!m_host->bus().queueRequest(m_reading->station(), kReadHoldingRegisters, read->address,
                                    uint16_t(read->count), 2)) {
        const QueueRefusal why = m_host->bus().lastRefusal();
        // Someone else reads the same register now, or the queue is full: the next tick asks again.
        if (why == QueueRefusal::Duplicate || why == QueueRefusal::QueueFull) return;
        fail(commandNotSentText(why));
        return;
    }
    m_pending = true;
    // Cleared for each read, so an exception from an earlier one is not given as the reason for a
    // later time-out.
    m_exceptionCode = -1;
    m_waiting.start();
}

// Other requests on the bus raise the same signals, so a result counts only if station and start
// address match the read in flight.
bool ReportDialog::isPending(uint8_t station, uint16_t address) const {
    const auto read = m_pass ? m_pass->next() : std::nullopt;
    return m_pending && m_reading && read && station == m_reading->station() && address == read->address;
}

void ReportDialog::onAnswered(const ReplyEvent& event, bool exception) {
    if (event.request.size() < 6 || event.request[1] != kReadHoldingRegisters ||
        !isPending(event.request[0], event.address))
        return;
    if (exception) {
        // The exception code is the third byte of the reply, or 0 if the reply is too short.
        // m_pending stays set, so a later good answer or the drop still matches.
        m_exceptionCode = event.reply.size() > 2 ? event.reply[2] : 0;
        return; // the retries follow; the drop says it failed
    }
    const std::vector<uint16_t> registers = readReplyRegisters(event.reply);
    // Handing such a reply on would end the pass as a short reply, so the wait for our own goes
    // on.
    if (int(registers.size()) < m_pass->next()->count) return; // a cyclic read of fewer registers
    m_pending = false;
    m_pass->onReply(registers);
    showProgress();
}

void ReportDialog::onDropped(std::span<const uint8_t> request) {
    // Bytes 2 and 3 hold the start address, high byte first: 0x01 0x2C gives 300.
    if (request.size() < 6 || request[1] != kReadHoldingRegisters ||
        !isPending(request[0], uint16_t((request[2] << 8) | request[3])))
        return;
    m_pending = false;
    // Only records the failure; the next tick sees it and calls fail, which ends the run.
    m_pass->onFailed(m_exceptionCode >= 0
                         ? tr("the drive refused the read (exception %1: %2)")
                               .arg(m_exceptionCode, 2, 16, QLatin1Char('0'))
                               .arg(QString::fromLatin1(exceptionName(uint8_t(m_exceptionCode))))
                         : tr("the drive does not answer"));
}

// One failed drive gives up the whole report, including drives already read. Timer and links are
// stopped before the warning appears, so the pass doesn't go on behind it.
void ReportDialog::fail(const QString& why) {
    m_timer.stop();
    for (const QMetaObject::Connection& c : m_links)
        disconnect(c);
    m_links.clear();
    // Taken before m_reading is cleared, as the message needs the drive's caption.
    const QString who = m_reading ? driveCaption(*m_reading) : QString();
    m_reading = nullptr;
    m_pass.reset();
    setBusy(false);
    const QString text = tr("%1: %2. No report was written.").arg(who, why);
    m_ui->stateLabel->setText(text);
    m_host->dialogs().warn(this, text);
}

void ReportDialog::finish() {
    m_timer.stop();
    for (const QMetaObject::Connection& c : m_links)
        disconnect(c);
    m_links.clear();
    m_pass.reset();
    setBusy(false);
    m_report.when = QDateTime::currentDateTime();
    m_report.scopePicture = appWindows(m_host) ? appWindows(m_host)->scopePicture() : QImage();
    // A single drive gives its station to the file name, even when all drives were ticked; any
    // other number gives 0, which becomes "all".
    const int station = m_report.drives.size() == 1 ? m_report.drives.front().station : 0;
    const QString folder = dataFolder(shellWorld().programDir);
    QString path = m_host->dialogs().saveFileName(this, folder, reportFileName(station, m_report.when),
                                                  QStringLiteral("*.pdf"));
    // After a cancel the data can't be saved later: the next press of the write button starts with
    // an empty report and reads again.
    if (path.isEmpty()) {
        m_ui->stateLabel->setText(tr("Read; the report was not saved."));
        return;
    }
    // A name ending in ".PDF" is kept, while "plant" becomes "plant.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    QString error;
    if (!writeReportPdf(m_report, path, &error)) {
        m_ui->stateLabel->setText(error);
        m_host->dialogs().warn(this, error);
        return;
    }
    m_written = path;
    m_ui->readProgress->setValue(m_ui->readProgress->maximum());
    m_ui->stateLabel->setText(tr("Report written: %1").arg(QDir::toNativeSeparators(path)));
    m_host->status(StatusSlot::Notice, QFileInfo(path).fileName());
}
