#include "PortWatch.h"

#include "LinkWorld.h"

QString portFailureText(QSerialPort::SerialPortError error, bool en) {
    switch (error) {
    case QSerialPort::NoError:
        return QString();
    case QSerialPort::PermissionError:
        return en ? QStringLiteral("permission denied") : QStringLiteral("没有访问权限");
    case QSerialPort::DeviceNotFoundError:
        return en ? QStringLiteral("no such device") : QStringLiteral("设备不存在");
    case QSerialPort::OpenError:
        return en ? QStringLiteral("already open") : QStringLiteral("已被打开");
    case QSerialPort::ResourceError:
        return en ? QStringLiteral("device removed") : QStringLiteral("设备已移除");
    case QSerialPort::UnsupportedOperationError:
        return en ? QStringLiteral("not a serial port") : QStringLiteral("不是串口");
    default:
        return en ? QStringLiteral("input/output error") : QStringLiteral("输入输出错误");
    }
}

void PortWatch::setOpened() {
    linkWorld().log.retire(QStringLiteral("spcomm"));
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

bool PortWatch::check(bool en) {
    if (!m_port) return false;
    const QString name = m_port->portName;
    bool changed = false;
    if (m_state == State::Open) {
        if (m_port->isOpen() && (!present || present())) return false;
        // A device node that vanished may leave a handle that reports no error (a pty whose
        // master went away): it is closed here so that it can be opened again.
        m_port->close();
        m_state = State::Lost;
        m_reason = failureReason ? failureReason(en) : QString();
        logMessage(en ? QStringLiteral("Port %1 lost, reopening every %2 s").arg(name).arg(kRetryMs / 1000)
                      : QStringLiteral("串口 %1 已断开，每 %2 秒重试打开").arg(name).arg(kRetryMs / 1000),
                   QStringLiteral("spcomm"), 0, 19);
        changed = true;
    } else if (m_state != State::Lost && !(m_state == State::Failed && m_port->connecting())) {
        // A port that failed is not tried again on its own, unless its connection is still
        // being made (a network port that did not connect at once).
        return false;
    }
    if ((present && !present()) || !m_port->open()) return changed;
    // The outage is over: its messages leave the banner (the log keeps them).
    linkWorld().log.retire(QStringLiteral("spcomm"));
    m_reconnected = m_state == State::Lost;
    m_state = State::Open;
    m_reason.clear();
    logMessage(en ? QStringLiteral("Port %1 reopened").arg(name)
                  : QStringLiteral("串口 %1 已重新打开").arg(name),
               QStringLiteral("spcomm"), 0, 19);
    return true;
}

QString PortWatch::statusText(bool en) const {
    const QString name = m_port ? m_port->portName : QString();
    QString state;
    switch (m_state) {
    case State::Open:
        state = m_reconnected ? (en ? QStringLiteral("reconnected") : QStringLiteral("已重新连接"))
                              : (en ? QStringLiteral("open") : QStringLiteral("已打开"));
        break;
    case State::Closed:
        state = en ? QStringLiteral("closed") : QStringLiteral("已关闭");
        break;
    case State::Failed:
        state = en ? QStringLiteral("failed") : QStringLiteral("打开失败");
        break;
    case State::Lost:
        state =
            en ? QStringLiteral("closed (lost), reconnecting") : QStringLiteral("已关闭（断开），正在重连");
        break;
    }
    QString text = (en ? QStringLiteral("Port ") : QStringLiteral("串口 ")) + name + u' ' + state;
    if (!m_reason.isEmpty()) text += (en ? QStringLiteral(": ") : QStringLiteral("：")) + m_reason;
    return text;
}
