#include "QtCommPort.h"

#include "LinkWorld.h"

#include <QSerialPortInfo>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

QSerialPort::Parity toQt(TParity p) {
    switch (p) {
    case TParity::Odd:
        return QSerialPort::OddParity;
    case TParity::Even:
        return QSerialPort::EvenParity;
    case TParity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(TStopBits s) {
    switch (s) {
    case TStopBits::OnePointFive:
        return QSerialPort::OneAndHalfStop;
    case TStopBits::Two:
        return QSerialPort::TwoStop;
    case TStopBits::One:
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
    connect(&FPort, &QSerialPort::readyRead, this, &QtCommPort::onReadyRead);
    connect(&FPort, &QSerialPort::bytesWritten, this, &QtCommPort::onBytesWritten);
    connect(&FPort, &QSerialPort::errorOccurred, this, &QtCommPort::onError);
}

QtCommPort::~QtCommPort() {
    OnReceiveData = nullptr;
    FPort.disconnect(this);
    if (FPort.isOpen()) FPort.close();
}

bool QtCommPort::StartComm(QString* error) {
    if (FPort.isOpen()) {
        if (error) *error = QStringLiteral("This serial port already opened");
        return false;
    }
    FOpening = true;
    FPort.setPortName(CommName);
    bool ok = FPort.open(QIODevice::ReadWrite);
    if (ok) {
        ok = FPort.setBaudRate(BaudRate) && FPort.setDataBits(QSerialPort::Data8) &&
             FPort.setParity(toQt(Parity)) && FPort.setStopBits(toQt(StopBits)) &&
             FPort.setFlowControl(QSerialPort::NoFlowControl);
        if (!ok) FPort.close();
    }
    FOpening = false;
    if (!ok) {
        if (error) *error = openFailureText(FPort.error()) + QStringLiteral(" (") + FPort.errorString() + ')';
        FPort.clearError();
        return false;
    }
    FPendingBytes = 0;
    requestLowLatency();
    return true;
}

void QtCommPort::StopComm() {
    if (!FPort.isOpen()) return;
    FPort.close();
    FPendingBytes = 0;
}

bool QtCommPort::connected() const {
    return FPort.isOpen();
}

bool QtCommPort::WriteCommData(const uint8_t* data, int len) {
    if (!FPort.isOpen() || !data || len <= 0) return false;
    const qint64 n = FPort.write(reinterpret_cast<const char*>(data), len);
    if (n != len) return false;
    FPendingBytes += n;
    return true;
}

QStringList QtCommPort::availablePortNames() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

void QtCommPort::onReadyRead() {
    uint8_t chunk[kMaxChunk];
    // The handler may close the port; stop reading then.
    while (FPort.isOpen() && FPort.bytesAvailable() > 0) {
        const qint64 n = FPort.read(reinterpret_cast<char*>(chunk), kMaxChunk);
        if (n <= 0) break;
        if (OnReceiveData) OnReceiveData(chunk, static_cast<int>(n));
    }
}

void QtCommPort::onBytesWritten(qint64 bytes) {
    FPendingBytes -= bytes;
    if (FPendingBytes < 0) FPendingBytes = 0;
}

void QtCommPort::onError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || FOpening) return;
    AddMess(FPort.errorString(), QStringLiteral("spcomm"), 0, 19);
    // A vanished device (unplugged adapter) leaves a dead handle: close it so the scheduler
    // reports the closed port instead of writing into nothing.
    if (error == QSerialPort::ResourceError && FPort.isOpen()) {
        FPort.close();
        FPendingBytes = 0;
    }
    FPort.clearError();
}

void QtCommPort::requestLowLatency() {
#ifdef Q_OS_LINUX
    // Without this a USB adapter may hold received bytes for up to 16 ms. Ptys and some
    // drivers refuse it; that only costs latency.
    const int fd = FPort.handle();
    if (fd < 0) return;
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &ss);
    }
#endif
}
