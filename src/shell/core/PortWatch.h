#pragma once
// The state of the serial port as the status bar shows it, and the watch that reopens a port
// that vanished (an unplugged USB adapter, a killed simulator's pty): every kRetryMs the main
// window calls check(), which never blocks: a closed port is tried once per call. Each outage
// and its end is logged once, not every attempt.

#include "CommPort.h"

#include <QSerialPort>
#include <QString>
#include <functional>

// The reason of a failed open or a port error in the current language ("permission denied",
// "no such device", ...).
QString portFailureText(QSerialPort::SerialPortError error);

class PortWatch {
public:
    enum class State { Closed, Open, Failed, Lost };
    static constexpr int kRetryMs = 2000;

    explicit PortWatch(CommPort* port) : m_port(port) {}

    // The user's (or start-up's) open succeeded / failed with this reason, or the user closed it.
    void setOpened();
    void setFailed(const QString& reason);
    void setClosed();

    // A port that is no longer open although nobody closed it becomes Lost (logged once) and is
    // tried again on this and every later call until it opens (logged once). True when the
    // state changed.
    bool check();

    State state() const { return m_state; }
    // Open again on its own after a loss: the port name may now lead to another bus (a pty, an
    // adapter that came back under another number), so the status bar says "reconnected"
    // until the user opens or closes the port.
    bool reconnected() const { return m_reconnected; }
    QString reason() const { return m_reason; }
    // "串口 COM3 已打开" / "Port COM3 open", ... with the reason of a failure.
    QString statusText() const;

    // The reason of the port's last failure in the current language (empty: unknown).
    std::function<QString()> failureReason;
    // Whether the port's device still exists (unset: always).
    std::function<bool()> present;

private:
    CommPort* m_port = nullptr;
    State m_state = State::Closed;
    QString m_reason;
    bool m_reconnected = false;
};
