#pragma once
// The serial component of the main window: one CommPort that the scheduler keeps for the whole
// run, behind which the real port is chosen by name when it is opened. "SIM" opens the
// in-process simulated bus, "tcp:HOST:PORT" a serial gateway on the network, any other name a
// serial port; the user can switch between them on the serial monitor panel without the
// scheduler noticing.

#include "CommPort.h"

#include <functional>
#include <memory>

class PortSwitch : public CommPort {
public:
    using Factory = std::function<std::unique_ptr<CommPort>(const QString& name)>;
    explicit PortSwitch(Factory factory);
    ~PortSwitch() override;

    bool open(QString* error = nullptr) override;
    void close() override;
    bool isOpen() const override;
    bool write(const uint8_t* data, int len) override;
    bool allWritten() const override;
    bool needsSilentInterval() const override;

    CommPort* backend() const { return m_inner.get(); }
    // Sees every chunk after onData (the scheduler) has: the serial monitor's exception lines.
    std::function<void(const uint8_t* data, int len)> onDataSeen;
    static bool isSimName(const QString& name);

    enum class Kind { Serial, Simulated, Tcp };
    static Kind kindOf(const QString& name);

private:
    Factory m_factory;
    std::unique_ptr<CommPort> m_inner;
    Kind m_innerKind = Kind::Serial;
};
