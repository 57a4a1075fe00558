#pragma once
// What the scheduler and the serial monitor panel need of a serial port. Implemented on
// QSerialPort (QtCommPort), over TCP to a serial gateway (TcpCommPort), by the in-process
// simulated bus (sim/) and by a test double.

#include <QString>
#include <cstdint>
#include <functional>

enum class Parity { None, Odd, Even };
enum class StopBits { One, OnePointFive, Two };

class CommPort {
public:
    virtual ~CommPort() = default;

    QString portName;
    int baudRate = 9600;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    int readIntervalMs = 20; // ms of silence that ends one read

    // Opens the port with the properties above. On failure returns false and puts the
    // component's message into *error (when given).
    virtual bool open(QString* error = nullptr) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Hands the bytes to the writer and returns at once; false when closed or len is 0.
    virtual bool write(const uint8_t* data, int len) = 0;
    // False from a write until those bytes have left, then true.
    virtual bool allWritten() const = 0;
    // A serial line needs 3.5 character times of silence between frames; a stream does not.
    virtual bool needsSilentInterval() const { return true; }
    // A connection is being made in the background (a network port): a later open() takes it.
    virtual bool connecting() const { return false; }
    // Reads what has already arrived and hands it to onData now, before the event loop would.
    virtual void readArrived() {}

    // Raised on the UI thread for every chunk read (at most 250 bytes per chunk).
    std::function<void(const uint8_t* data, int len)> onData;
};
