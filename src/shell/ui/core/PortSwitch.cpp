/*
 * Forwards the ICommPort calls to an inner port that StartComm gets from the factory. The inner
 * port is kept between openings and replaced only when the name changes between SIM and any other.
 * Settings are copied inward at each opening, and received data comes back out through
 * OnReceiveData.
 */
#include "PortSwitch.h"

PortSwitch::PortSwitch(Factory factory) : FFactory(std::move(factory)) {}

PortSwitch::~PortSwitch() {
    if (FInner) {
        // The handler captures this, so it is detached before the port is stopped.
        FInner->OnReceiveData = nullptr;
        FInner->StopComm();
    }
}

bool PortSwitch::isSimName(const QString& name) {
    return name.trimmed().compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0;
}

bool PortSwitch::StartComm(QString* error) {
    if (FInner && FInner->connected()) {
        if (error) *error = QStringLiteral("This serial port already opened");
        return false;
    }
    const bool wantSim = isSimName(CommName);
    // Going from COM3 to COM4 reuses the inner port; going from COM3 to " sim " makes a new one.
    if (!FInner || FInnerIsSim != wantSim) {
        if (FInner) FInner->OnReceiveData = nullptr;
        FInner = FFactory ? FFactory(CommName) : nullptr;
        FInnerIsSim = wantSim;
        if (!FInner) {
            if (error) *error = QStringLiteral("Error opening serial port");
            return false;
        }
        FInner->OnReceiveData = [this](const uint8_t* data, int len) {
            if (OnReceiveData) OnReceiveData(data, len);
        };
    }
    FInner->CommName = CommName.trimmed();
    FInner->BaudRate = BaudRate;
    FInner->Parity = Parity;
    FInner->StopBits = StopBits;
    FInner->ReadIntervalTimeout = ReadIntervalTimeout;
    return FInner->StartComm(error);
}

void PortSwitch::StopComm() {
    if (FInner) FInner->StopComm();
}

bool PortSwitch::connected() const {
    return FInner && FInner->connected();
}

bool PortSwitch::WriteCommData(const uint8_t* data, int len) {
    return FInner && FInner->WriteCommData(data, len);
}

bool PortSwitch::sendEmpty() const {
    return !FInner || FInner->sendEmpty();
}
