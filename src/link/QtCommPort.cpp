#include "QtCommPort.h"

#include "Bus.h"
#include "PortPermission.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

QSerialPort::Parity toQt(Parity p) {
    switch (p) {
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(StopBits s) {
    switch (s) {
    case StopBits::OnePointFive:
        return QSerialPort::OneAndHalfStop;
    case StopBits::Two:
        return QSerialPort::TwoStop;
    case StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

// The messages the serial component gives for a failed open, by cause.
QString openFailureText(QSerialPort::SerialPortError e) {
    switch (e) {
    case QSerialPort::OpenError:
        return QStringLiteral("This serial port already opened");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("File handle is not a comm handle ");
    case QSerialPort::ResourceError:
        return QStringLiteral("Cannot setup comm buffer");
    default:
        return QStringLiteral("Error opening serial port");
    }
}

} // namespace

QtCommPort::QtCommPort(QObject* parent) : QObject(parent) {
    connect(&m_port, &QSerialPort::readyRead, this, &QtCommPort::onReadyRead);
    connect(&m_port, &QSerialPort::bytesWritten, this, &QtCommPort::onBytesWritten);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtCommPort::onError);
}

QtCommPort::~QtCommPort() {
    onData = nullptr;
    m_port.disconnect(this);
    if (m_port.isOpen()) m_port.close();
}

bool QtCommPort::open(QString* error) {
    if (m_port.isOpen()) {
        if (error) *error = QStringLiteral("This serial port already opened");
        return false;
    }
    m_opening = true;
    m_port.setPortName(portName);
    bool ok = m_port.open(QIODevice::ReadWrite);
    if (ok) {
        ok = m_port.setBaudRate(baudRate) && m_port.setDataBits(QSerialPort::Data8) &&
             m_port.setParity(toQt(parity)) && m_port.setStopBits(toQt(stopBits)) &&
             m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!ok) m_port.close();
    }
    m_opening = false;
    m_lastError = ok ? QSerialPort::NoError : m_port.error();
    if (!ok) {
        if (error) {
            *error = openFailureText(m_port.error()) + QStringLiteral(" (") + m_port.errorString() + ')';
            if (m_port.error() == QSerialPort::PermissionError) {
                const QString advice = portPermissionAdvice(portName);
                if (!advice.isEmpty()) *error += QStringLiteral(": ") + advice;
            }
        }
        m_port.clearError();
        return false;
    }
    m_pendingBytes = 0;
    requestLowLatency();
    return true;
}

void QtCommPort::close() {
    if (!m_port.isOpen()) return;
    m_port.close();
    m_pendingBytes = 0;
}

bool QtCommPort::isOpen() const {
    return m_port.isOpen();
}

bool QtCommPort::write(const uint8_t* data, int len) {
    if (!m_port.isOpen() || !data || len <= 0) return false;
    int done = 0;
#ifdef Q_OS_LINUX
    // With nothing queued in QSerialPort the frame goes to the driver directly: QSerialPort's
    // own path arms a write notifier for every frame and disarms it on the next pass, two more
    // passes of the event loop and two wake-ups of its dispatcher per request. What the driver
    // does not take (or an error) goes the usual way, which also reports the error.
    if (m_port.bytesToWrite() == 0) {
        const ssize_t n = ::write(m_port.handle(), data, static_cast<size_t>(len));
        if (n > 0) done = static_cast<int>(n);
        if (done == len) return true;
    }
#endif
    const qint64 n = m_port.write(reinterpret_cast<const char*>(data + done), len - done);
    if (n != len - done) return false;
    m_pendingBytes += n;
    // QSerialPort writes from its buffer on the next pass of the event loop; hand the frame to
    // the driver now, so the request leaves the moment the silent interval has passed.
    m_port.flush();
    return true;
}

QStringList QtCommPort::availablePortNames() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

QStringList QtCommPort::stablePortNames(const QString& byIdDir) {
    QStringList names;
    const QDir dir(byIdDir);
    for (const QString& entry : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        names << dir.filePath(entry);
    return names;
}

QString QtCommPort::stableNameOf(const QString& name, const QString& byIdDir) {
    if (name.isEmpty() || name.startsWith(byIdDir + u'/')) return name;
    const QString path = name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty()) return name;
    for (const QString& link : stablePortNames(byIdDir))
        if (QFileInfo(link).canonicalFilePath() == target) return link;
    return name;
}

void QtCommPort::readArrived() {
    // Reads what the driver holds without waiting, and raises readyRead for it.
    if (m_port.isOpen() && !m_port.waitForReadyRead(0) && m_port.error() == QSerialPort::TimeoutError)
        m_port.clearError(); // nothing had arrived
}

void QtCommPort::onReadyRead() {
    uint8_t chunk[kMaxChunk];
    // The handler may close the port; stop reading then.
    while (m_port.isOpen() && m_port.bytesAvailable() > 0) {
        const qint64 n = m_port.read(reinterpret_cast<char*>(chunk), kMaxChunk);
        if (n <= 0) break;
        if (onData) onData(chunk, static_cast<int>(n));
    }
}

void QtCommPort::onBytesWritten(qint64 bytes) {
    m_pendingBytes -= bytes;
    if (m_pendingBytes < 0) m_pendingBytes = 0;
}

void QtCommPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || m_opening) return;
    m_lastError = error;
    logMessage(m_port.errorString(), QStringLiteral("spcomm"), 0, 19);
    // A vanished device (unplugged adapter) leaves a dead handle: close it so the scheduler
    // reports the closed port instead of writing into nothing.
    if (error == QSerialPort::ResourceError && m_port.isOpen()) {
        m_port.close();
        m_pendingBytes = 0;
    }
    m_port.clearError();
}

void QtCommPort::requestLowLatency() {
#ifdef Q_OS_LINUX
    // Without this a USB adapter may hold received bytes for up to 16 ms. Ptys and some
    // drivers refuse it; that only costs latency.
    const int fd = m_port.handle();
    if (fd < 0) return;
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &ss);
    }
#endif
}
