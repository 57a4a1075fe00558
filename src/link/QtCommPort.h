#pragma once
// CommPort on QSerialPort, event-driven on the thread that owns it (the UI thread): readyRead
// delivers the received bytes as chunks of at most 250 bytes, bytesWritten keeps the
// send-empty flag, and port errors are recorded in the message log. Bytes are handed on as
// soon as they arrive, so readIntervalMs is kept for the settings only: the scheduler
// reassembles replies from chunks of any size.

#include "CommPort.h"

#include <QObject>
#include <QSerialPort>
#include <QStringList>

class QtCommPort : public QObject, public CommPort {
    Q_OBJECT
public:
    static constexpr int kMaxChunk = 250;

    explicit QtCommPort(QObject* parent = nullptr);
    ~QtCommPort() override;

    // portName may be a bare name ("ttyUSB0", "COM3") or a full path ("/dev/pts/3").
    bool open(QString* error = nullptr) override;
    void close() override;
    bool isOpen() const override;
    bool write(const uint8_t* data, int len) override;
    bool allWritten() const override { return m_pendingBytes <= 0; }
    void readArrived() override;

    // Names of the serial ports present on this machine, as open accepts them.
    static QStringList availablePortNames();
    // The stable names of USB adapters (links in /dev/serial/by-id, full paths, sorted): they
    // keep leading to the same adapter when it comes back under another number.
    static QStringList stablePortNames(const QString& byIdDir = QStringLiteral("/dev/serial/by-id"));
    // The stable name of the port a bare name or path leads to, or name itself when it has none.
    static QString stableNameOf(const QString& name,
                                const QString& byIdDir = QStringLiteral("/dev/serial/by-id"));

    QSerialPort& serialPort() { return m_port; }
    // The cause of the last failed open or of the last port error (NoError after a good open).
    QSerialPort::SerialPortError lastError() const { return m_lastError; }

private:
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onError(QSerialPort::SerialPortError error);
    void requestLowLatency();

    QSerialPort m_port;
    qint64 m_pendingBytes = 0;
    bool m_opening = false;
    QSerialPort::SerialPortError m_lastError = QSerialPort::NoError;
};
