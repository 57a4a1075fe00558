#pragma once
// The serial component of the main window: one ICommPort that the scheduler keeps for the whole
// run, behind which the real port is chosen by name when it is opened. "SIM" opens the
// in-process simulated bus, any other name a serial port; the user can switch between them on
// the serial monitor panel without the scheduler noticing.

#include "CommPort.h"

#include <functional>
#include <memory>

class PortSwitch : public ICommPort {
public:
    using Factory = std::function<std::unique_ptr<ICommPort>(const QString& name)>;
    explicit PortSwitch(Factory factory);
    ~PortSwitch() override;

    bool StartComm(QString* error = nullptr) override;
    void StopComm() override;
    bool connected() const override;
    bool WriteCommData(const uint8_t* data, int len) override;
    bool sendEmpty() const override;

    ICommPort* backend() const { return FInner.get(); }
    static bool isSimName(const QString& name);

private:
    Factory FFactory;
    std::unique_ptr<ICommPort> FInner;
    bool FInnerIsSim = false;
};
