/*
 * Passes port calls on to an inner port that open() gets from the factory. The settings are fields
 * of the outer object and are copied inward at open(), so a change made while the port is open
 * waits for the next open. Before the first open there is no inner port: writes fail, isOpen() is
 * false, and allWritten() reports nothing left to send.
 */
#include "PortSwitch.h"

#include "TcpCommPort.h"

PortSwitch::PortSwitch(Factory factory) : m_factory(std::move(factory)) {}

PortSwitch::~PortSwitch() {
    if (m_inner) {
        m_inner->onData = nullptr;
        m_inner->close();
    }
}

bool PortSwitch::isSimName(const QString& name) {
    return name.trimmed().compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0;
}

PortSwitch::Kind PortSwitch::kindOf(const QString& name) {
    if (isSimName(name)) return Kind::Simulated;
    if (TcpCommPort::isTcpName(name)) return Kind::Tcp;
    return Kind::Serial;
}

bool PortSwitch::open(QString* error) {
    if (m_inner && m_inner->isOpen()) {
        if (error) *error = QStringLiteral("This serial port already opened");
        return false;
    }
    const Kind wanted = kindOf(portName);
    // An inner port of the same kind is reused: going from COM3 to COM4 changes its name, going
    // from COM3 to SIM replaces it.
    if (!m_inner || m_innerKind != wanted) {
        if (m_inner) m_inner->onData = nullptr;
        m_inner = m_factory ? m_factory(portName) : nullptr;
        m_innerKind = wanted;
        if (!m_inner) {
            if (error) *error = QStringLiteral("Error opening serial port");
            return false;
        }
        // The outer callbacks are looked up when data arrives, so they may be set after the open.
        m_inner->onData = [this](const uint8_t* data, int len) {
            if (onData) onData(data, len);
            if (onDataSeen) onDataSeen(data, len);
        };
    }
    m_inner->portName = portName.trimmed();
    m_inner->baudRate = baudRate;
    m_inner->parity = parity;
    m_inner->stopBits = stopBits;
    m_inner->readIntervalMs = readIntervalMs;
    return m_inner->open(error);
}

void PortSwitch::close() {
    if (m_inner) m_inner->close();
}

bool PortSwitch::isOpen() const {
    return m_inner && m_inner->isOpen();
}

bool PortSwitch::write(const uint8_t* data, int len) {
    return m_inner && m_inner->write(data, len);
}

bool PortSwitch::needsSilentInterval() const {
    return !m_inner || m_inner->needsSilentInterval();
}

bool PortSwitch::allWritten() const {
    return !m_inner || m_inner->allWritten();
}
