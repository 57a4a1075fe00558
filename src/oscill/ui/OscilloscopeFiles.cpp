// The oscilloscope window's files: wave files saved and opened, the CSV and picture exports,
// and the CSV log of "Log to file". The window's other parts are in OscilloscopeWindow.cpp.

#include "Device.h"

#include "Dialogs.h"
#include "OscilloscopeWindow.h"
#include "Preferences.h"
#include "SafeFile.h"
#include "ScopeExport.h"
#include "ShellWorld.h"
#include "WaveFile.h"
#include "WindowHost.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>

// ---------------------------------------------------------------------------------------------
// Files

QString OscilloscopeWindow::dataFolder() const {
    // The two parts are joined without a separator, so programDir has to end with one. The folder
    // is created on demand, before a dialog or a log uses it.
    QString dir = shellWorld().programDir + QStringLiteral("Data/");
    QDir().mkpath(dir);
    return dir;
}

// True means the caller may write: either nothing exists at path or the user agreed to replace it.
// The exports ask only when they added the extension themselves.
bool OscilloscopeWindow::mayReplace(const QString& path) {
    // The file dialog asked about the name as typed; the extension added to it may name another
    // file that exists.
    if (!QFileInfo::exists(path)) return true;
    return m_host->dialogs().confirmDefaultNo(
        this, tr("%1 already exists. Replace it?").arg(QFileInfo(path).fileName()));
}

void OscilloscopeWindow::onSaveWave() {
    if (!anyCurveWithPoints()) {
        m_host->dialogs().inform(this, tr("not have find wave！"));
        return;
    }
    QString name;
    const QString proposed = stampedName(QStringLiteral("wave"), QDateTime::currentDateTime());
    name = m_host->dialogs().saveFileName(this, dataFolder(), proposed, QStringLiteral("*.dll"));
    if (name.isEmpty()) return;
    name += QStringLiteral(".dll");
    if (!mayReplace(name)) return;
    // Only channels whose curve is shown go into the file; encode marks the others absent. For
    // those written it stores the whole recording, not just the visible part.
    std::array<bool, scope::kChannels> present{};
    for (int c = 0; c < scope::kChannels; ++c)
        present[size_t(c)] = m_chart->shown(c);
    QString error;
    if (!wavefile::save(name, wavefile::encode(m_rec, present, m_recordIndex), &error))
        m_host->dialogs().warn(this, QFileInfo(name).fileName() + QStringLiteral(": ") + error);
}

void OscilloscopeWindow::onOpenWave() {
    if (m_rec.recording()) {
        m_host->dialogs().inform(this, tr("frist stop the recording wave!"));
        return;
    }
    QString name;
    name = m_host->dialogs().openFileName(this, dataFolder(), QStringLiteral("*.dll"));
    if (name.isEmpty()) return;
    // The file is read and checked in full into a local Wave, so a refused file leaves the
    // recording, the grid and the title as they were.
    wavefile::Wave wave;
    QString ioError;
    const auto err = wavefile::read(name, int(m_channels.size()), &wave, &ioError);
    if (err != wavefile::ReadError::None) {
        m_host->dialogs().warn(this, wavefile::errorText(err, QFileInfo(name).fileName(), ioError));
        return;
    }
    // A channel missing from the file is switched off but keeps its record index, so its row still
    // names a record.
    for (int c = 0; c < scope::kChannels; ++c) {
        const int r = wave.record[size_t(c)];
        m_switchedOn[size_t(c)] = r >= 0;
        if (r >= 0) m_recordIndex[size_t(c)] = r;
    }
    m_host->status(StatusSlot::Notice,
                   QStringLiteral("Size=%1 Len= %2").arg(wave.fileSize).arg(wave.blockBytes));
    m_rec.loadSamples(wave.blocks, wave.samples, wave.periodMs);
    // This clears the curves, so it has to run before showWindowAfterChange, which rebuilds them
    // from the samples just loaded.
    fillChannelGrid();
    m_recordingTitle = recordingTitle(nullptr, QFileInfo(name));
    showWindowAfterChange();
    setElapsedLabel(m_rec.elapsedMs());
    // The channel switches and record indexes taken from the file are part of what collectLayout
    // stores.
    shellWorld().settings.oscilloscope.markChanged();
}

// Unlike saving a wave, this needs only stored samples, not a shown curve with points.
void OscilloscopeWindow::onExportCsv() {
    if (m_rec.storedCount() == 0) {
        m_host->dialogs().inform(this, tr("not have find wave！"));
        return;
    }
    QString name;
    const QString proposed = stampedName(QStringLiteral("wave"), QDateTime::currentDateTime());
    name = m_host->dialogs().saveFileName(this, dataFolder(), proposed, QStringLiteral("*.csv"));
    if (name.isEmpty()) return;
    if (!name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        name += QStringLiteral(".csv");
        if (!mayReplace(name)) return;
    }
    // A null entry stands for a channel that is hidden or has no record in the list.
    std::array<const ChannelRecord*, scope::kChannels> shown{};
    for (int c = 0; c < scope::kChannels; ++c)
        shown[size_t(c)] = m_chart->shown(c) ? channelAt(m_channels, m_recordIndex[size_t(c)]) : nullptr;
    QString error;
    // wavefile::save writes whatever bytes it is given, so the CSV text gets the same atomic write
    // as a wave file.
    if (!wavefile::save(name, scopeCsv(m_rec, shown), &error))
        m_host->dialogs().warn(this, QFileInfo(name).fileName() + QStringLiteral(": ") + error);
}

// A file with a path decides the title by itself, with its name and modification time, and dev is
// then ignored. An empty QFileInfo selects the current time, with the device's name and station
// when there is one.
QString OscilloscopeWindow::recordingTitle(const Device* dev, const QFileInfo& file) const {
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    if (!file.filePath().isEmpty())
        return tr("Wave file %1, saved %2").arg(file.fileName(), file.lastModified().toString(format));
    const QString when = QDateTime::currentDateTime().toString(format);
    if (!dev) return tr("Recorded %1").arg(when);
    return tr("%1  station %2  recorded %3").arg(dev->name).arg(dev->station()).arg(when);
}

void OscilloscopeWindow::onSavePicture() {
    QString name;
    const QString proposed = stampedName(QStringLiteral("wave"), QDateTime::currentDateTime());
    name = m_host->dialogs().saveFileName(this, dataFolder(), proposed, QStringLiteral("*.png"));
    if (name.isEmpty()) return;
    if (!name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        name += QStringLiteral(".png");
        if (!mayReplace(name)) return;
    }
    AtomicFile f(name);
    const QPixmap picture = m_chart->pictureWithTitle(m_recordingTitle);
    // Each step runs only if the one before it succeeded, so a picture that failed to encode is
    // not committed. Such a failure may leave f without an error text, hence the general message.
    if (!f.open() || !picture.save(f.device(), "PNG") || !f.commit())
        m_host->dialogs().warn(this,
                               QFileInfo(name).fileName() + QStringLiteral(": ") +
                                   (f.error().isEmpty() ? tr("the picture was not written") : f.error()));
}

// Gives a null pixmap while the window is hidden or holds no samples, so the caller has to test
// for it.
QPixmap OscilloscopeWindow::recordingPicture() {
    if (!isVisible() || m_rec.storedCount() == 0) return {};
    return m_chart->pictureWithTitle(m_recordingTitle);
}

// ---------------------------------------------------------------------------------------------
// Log to file

void OscilloscopeWindow::startLog() {
    // Channels whose curve is hidden are logged too; an entry is null only when the record index
    // lies outside the channel list.
    std::array<const ChannelRecord*, scope::kChannels> channels{};
    for (int c = 0; c < scope::kChannels; ++c)
        channels[size_t(c)] = channelAt(m_channels, m_recordIndex[size_t(c)]);
    // A second log in the same second gets "_2" (not "-2": that names a part of the first).
    const QString stem = dataFolder() + stampedName(QStringLiteral("log"), QDateTime::currentDateTime());
    QString path = stem + QStringLiteral(".csv");
    // The names are tried in turn: stem.csv, then stem_2.csv, then stem_3.csv.
    for (int n = 2; QFileInfo::exists(path) && n < 100; ++n)
        path = stem + u'_' + QString::number(n) + QStringLiteral(".csv");
    QString error;
    if (m_log.start(path, m_dev ? m_dev->name : QString(), m_dev ? m_dev->station() : 0, channels, nowMs(),
                    &error)) {
        m_host->status(StatusSlot::Notice, QFileInfo(path).fileName());
        return;
    }
    // The recording goes on without its log; the user hears why.
    m_host->dialogs().warn(this, error);
}

void OscilloscopeWindow::stopRecording() {
    // onReply tests the recording state before it samples or logs, so once the recording is
    // stopped no further row reaches the log. Calling this with nothing running does no harm.
    m_rec.stop();
    stopLog();
}

void OscilloscopeWindow::onLogToggled(bool on) {
    // Switched during a recording: the log starts (or ends) now; otherwise at the next start.
    if (!m_rec.recording()) return;
    // The test for an active log keeps a repeated "on" from starting a second log over the running
    // one.
    if (on && !m_log.active())
        startLog();
    else if (!on)
        stopLog();
}

void OscilloscopeWindow::stopLog() {
    // With no log running this returns without a message, so stopRecording can call it on every
    // stop and every show. A finished log may consist of several files, and the message names them
    // all.
    if (!m_log.active()) return;
    m_log.stop();
    QString text =
        tr("Logged %1 samples to %2").arg(m_log.rows()).arg(m_log.files().join(QStringLiteral(", ")));
    if (m_log.lost() > 0) text += tr(" (%1 lost)").arg(m_log.lost());
    m_host->status(StatusSlot::Notice, text);
}
