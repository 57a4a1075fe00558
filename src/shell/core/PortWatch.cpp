#include "PortWatch.h"
#include <QCoreApplication>

#include "Bus.h"

QString portFailureText(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
        return QString();
    case QSerialPort::PermissionError:
        return QCoreApplication::translate("PortWatch", "permission denied");
    case QSerialPort::DeviceNotFoundError:
        return QCoreApplication::translate("PortWatch", "no such device");
    case QSerialPort::OpenError:
        return QCoreApplication::translate("PortWatch", "already open");
    case QSerialPort::ResourceError:
        return QCoreApplication::translate("PortWatch", "device removed");
    case QSerialPort::UnsupportedOperationError:
        return QCoreApplication::translate("PortWatch", "not a serial port");
    default:
        return QCoreApplication::translate("PortWatch", "input/output error");
    }
}

void PortWatch::setOpened() {
    messageLog().retire(QStringLiteral("spcomm"));
    m_state = State::Open;
    m_reconnected = false;
    m_reason.clear();
}

void PortWatch::setFailed(const QString& reason) {
    m_state = State::Failed;
    m_reason = reason;
    m_reconnected = false;
}

void PortWatch::setClosed() {
    m_state = State::Closed;
    m_reason.clear();
    m_reconnected = false;
}

bool PortWatch::check() {
    if (!m_port) return false;
    const QString name = m_port->portName;
    bool changed = false;
    if (m_state == State::Open) {
        if (m_port->isOpen() && (!present || present())) return false;
        // A device node that vanished may leave a handle that reports no error (a pty whose
        // master went away): it is closed here so that it can be opened again.
        m_port->close();
        m_state = State::Lost;
        m_reason = failureReason ? failureReason() : QString();
        logMessage(QCoreApplication::translate("PortWatch", "Port %1 lost, reopening every %2 s")
                       .arg(name)
                       .arg(kRetryMs / 1000),
                   QStringLiteral("spcomm"), 0, 19);
        changed = true;
    } else if (m_state != State::Lost && !(m_state == State::Failed && m_port->connecting())) {
        // A port that failed is not tried again on its own, unless its connection is still
        // being made (a network port that did not connect at once).
        return false;
    }
    if ((present && !present()) || !m_port->open()) return changed;
    // The outage is over: its messages leave the banner (the log keeps them).
    messageLog().retire(QStringLiteral("spcomm"));
    m_reconnected = m_state == State::Lost;
    m_state = State::Open;
    m_reason.clear();
    logMessage(QCoreApplication::translate("PortWatch", "Port %1 reopened").arg(name),
               QStringLiteral("spcomm"), 0, 19);
    return true;
}

QString PortWatch::statusText() const {
    const QString name = m_port ? m_port->portName : QString();
    QString state;
    switch (m_state) {
    case State::Open:
        state = m_reconnected ? QCoreApplication::translate("PortWatch", "reconnected")
                              : QCoreApplication::translate("PortWatch", "open");
        break;
    case State::Closed:
        state = QCoreApplication::translate("PortWatch", "closed");
        break;
    case State::Failed:
        state = QCoreApplication::translate("PortWatch", "failed");
        break;
    case State::Lost:
        state = QCoreApplication::translate("PortWatch", "closed (lost), reconnecting");
        break;
    }
    QString text = QCoreApplication::translate("PortWatch", "Port ") + name + u' ' + state;
    if (!m_reason.isEmpty()) text += QCoreApplication::translate("PortWatch", ": ") + m_reason;
    return text;
}
