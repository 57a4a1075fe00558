#pragma once
// What the scheduler and the serial monitor panel need of a serial port. Implemented on
// QSerialPort (QtCommPort), by the in-process simulated bus (sim/) and by a test double.

#include <QString>
#include <cstdint>
#include <functional>

enum class TParity { None, Odd, Even };
enum class TStopBits { One, OnePointFive, Two };

class ICommPort {
public:
    virtual ~ICommPort() = default;

    QString CommName;
    int BaudRate = 9600;
    TParity Parity = TParity::None;
    TStopBits StopBits = TStopBits::One;
    int ReadIntervalTimeout = 20; // ms of silence that ends one read

    // Opens the port with the properties above. On failure returns false and puts the
    // component's message into *error (when given).
    virtual bool StartComm(QString* error = nullptr) = 0;
    virtual void StopComm() = 0;
    virtual bool connected() const = 0;
    // Hands the bytes to the writer and returns at once; false when closed or len is 0.
    virtual bool WriteCommData(const uint8_t* data, int len) = 0;
    // False from a WriteCommData until those bytes have left, then true.
    virtual bool sendEmpty() const = 0;

    // Raised on the UI thread for every chunk read (at most 250 bytes per chunk).
    std::function<void(const uint8_t* data, int len)> OnReceiveData;
};
