#pragma once
// ICommPort on QSerialPort, event-driven on the thread that owns it (the UI thread): readyRead
// delivers the received bytes as chunks of at most 250 bytes, bytesWritten keeps the
// send-empty flag, and port errors are recorded in the message log. Bytes are handed on as
// soon as they arrive, so ReadIntervalTimeout is kept for the settings only: the scheduler
// reassembles replies from chunks of any size.

#include "CommPort.h"

#include <QObject>
#include <QSerialPort>
#include <QStringList>

class QtCommPort : public QObject, public ICommPort {
    Q_OBJECT
public:
    static constexpr int kMaxChunk = 250;

    explicit QtCommPort(QObject* parent = nullptr);
    ~QtCommPort() override;

    // CommName may be a bare name ("ttyUSB0", "COM3") or a full path ("/dev/pts/3").
    bool StartComm(QString* error = nullptr) override;
    void StopComm() override;
    bool connected() const override;
    bool WriteCommData(const uint8_t* data, int len) override;
    bool sendEmpty() const override { return FPendingBytes <= 0; }

    // Names of the serial ports present on this machine, as StartComm accepts them.
    static QStringList availablePortNames();

    QSerialPort& serialPort() { return FPort; }

private:
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onError(QSerialPort::SerialPortError error);
    void requestLowLatency();

    QSerialPort FPort;
    qint64 FPendingBytes = 0;
    bool FOpening = false;
};
