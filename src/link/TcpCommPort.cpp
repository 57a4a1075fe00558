/*
 * Carries the request frames of the link over a TCP connection, either as raw bytes or wrapped in
 * a Modbus TCP header, and hands what comes back to onData. open is called repeatedly until it
 * returns true: the first call starts a connection attempt and later calls pick up its result. In
 * Modbus TCP mode the CRC is cut off on sending and put back on receiving, so the caller sees RTU
 * frames in both modes. Received bytes pass a flood check before they are delivered, and a peer
 * that breaks the rules is disconnected.
 */
#include "TcpCommPort.h"

#include "Bus.h"
#include "Frames.h"

#include <algorithm>
#include <cstring>

TcpCommPort::TcpCommPort(QObject* parent) : QObject(parent) {
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpCommPort::onReadyRead);
    connect(&m_socket, &QTcpSocket::bytesWritten, this,
            [this](qint64 n) { m_pendingBytes = std::max<qint64>(0, m_pendingBytes - n); });
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpCommPort::onDisconnected);
}

// The signals are cut before abort, because abort can emit disconnected at once and onDisconnected
// would then run on an object being destroyed.
TcpCommPort::~TcpCommPort() {
    onData = nullptr;
    m_socket.disconnect(this);
    m_socket.abort();
}

namespace {
bool isModbusTcpName(const QString& name) {
    return name.trimmed().startsWith(QStringLiteral("mbtcp:"), Qt::CaseInsensitive);
}
} // namespace

bool TcpCommPort::isTcpName(const QString& name) {
    return name.trimmed().startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive) || isModbusTcpName(name);
}

// Splits a port name into host, port and mode, or returns nullopt. For example "mbtcp:plc" has no
// colon after the prefix and gets the default port, while "tcp:plc" is refused because raw TCP has
// none.
std::optional<TcpAddress> TcpCommPort::parse(const QString& name) {
    if (!isTcpName(name)) return std::nullopt;
    const bool modbusTcp = isModbusTcpName(name);
    const QString rest = name.trimmed().mid(modbusTcp ? 6 : 4);
    // HOST, [IPv6] or a name, then ":PORT"; Modbus TCP has a port of its own (502) to leave out.
    qsizetype colon = -1;
    // Brackets keep the colons of an IPv6 host apart from the port colon: in "[HOST]:4001" the
    // bracket is at 5 and the port colon at 6. Other text after the bracket is refused.
    if (rest.startsWith(u'[')) {
        const qsizetype bracket = rest.indexOf(u']');
        if (bracket < 0) return std::nullopt;
        if (bracket + 1 < rest.size()) {
            if (rest.at(bracket + 1) != u':') return std::nullopt;
            colon = bracket + 1;
        }
    } else {
        colon = rest.lastIndexOf(u':');
        if (modbusTcp && rest.count(u':') > 1) return std::nullopt; // a bare IPv6 address is ambiguous
    }
    if (colon < 0 && !modbusTcp) return std::nullopt;
    QString host = colon < 0 ? rest : rest.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    uint port = kModbusTcpPort;
    if (colon >= 0) {
        bool ok = false;
        port = rest.mid(colon + 1).toUInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (port == 0 || port > 65535 || host.isEmpty() || host.contains(u'/')) return std::nullopt;
    return TcpAddress{host, static_cast<quint16>(port), modbusTcp};
}

// False with a "connecting…" text means the attempt goes on and open should be called again. After
// a real failure the timer is invalid, so the next call starts afresh.
bool TcpCommPort::open(QString* error) {
    // A valid m_connecting marks an attempt not yet taken over or given up. This comes before the
    // isOpen test, since a socket that connected between two calls would otherwise be reported as
    // already opened.
    if (m_connecting.isValid()) {
        // A connection started by an earlier call.
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            takeConnection();
            return true;
        }
        if (m_socket.state() != QAbstractSocket::UnconnectedState &&
            !m_connecting.hasExpired(kConnectTimeoutMs)) {
            if (error) *error = QStringLiteral("%1: connecting…").arg(portName);
            return false;
        }
        if (error)
            *error =
                QStringLiteral("Error opening serial port (%1: %2)")
                    .arg(portName,
                         m_socket.state() == QAbstractSocket::UnconnectedState
                             ? m_socket.errorString()
                             : QStringLiteral("no connection within %1 s").arg(kConnectTimeoutMs / 1000));
        m_socket.abort();
        m_connecting.invalidate();
        return false;
    }
    if (isOpen()) {
        if (error) *error = QStringLiteral("This serial port already opened");
        return false;
    }
    const auto address = parse(portName);
    if (!address) {
        if (error)
            *error = QStringLiteral("%1: not a TCP address of the form tcp:HOST:PORT or mbtcp:HOST[:PORT]")
                         .arg(portName);
        return false;
    }
    // The mode is fixed here for the whole connection; write and onReadyRead follow it without
    // parsing the name again.
    m_modbusTcp = address->modbusTcp;
    m_socket.abort();
    m_connecting.start();
    m_socket.connectToHost(address->host, address->port);
    // Clamped at 0 because Qt takes -1 as a wait without limit.
    if (m_socket.waitForConnected(std::clamp(connectWaitMs, 0, kConnectTimeoutMs))) {
        takeConnection();
        return true;
    }
    if (m_socket.state() == QAbstractSocket::UnconnectedState || connectWaitMs >= kConnectTimeoutMs) {
        // Refused at once, or the caller waited the whole time-out.
        if (error)
            *error =
                QStringLiteral("Error opening serial port (%1: %2)").arg(portName, m_socket.errorString());
        m_socket.abort();
        m_connecting.invalidate();
        return false;
    }
    if (error) *error = QStringLiteral("%1: connecting…").arg(portName);
    return false;
}

// False once the socket has dropped back to unconnected, even though the timer stays valid until
// the next open reports the error.
bool TcpCommPort::connecting() const {
    return m_connecting.isValid() && m_socket.state() != QAbstractSocket::UnconnectedState;
}

void TcpCommPort::takeConnection() {
    m_connecting.invalidate();
    // Requests are a few bytes: without this the stack may hold one back waiting for more.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Unread bytes are bounded: a flooding peer is held back by TCP instead of filling memory.
    m_socket.setReadBufferSize(4 * kMaxReadPerPass);
    // State of an earlier connection must not leak into this one: a leftover partial frame in
    // m_mbapIn would shift each header that follows.
    m_pendingBytes = 0;
    m_window.invalidate();
    m_mbapIn.clear();
    m_awaitingReply = false;
}

void TcpCommPort::close() {
    m_connecting.invalidate();
    if (m_socket.state() == QAbstractSocket::UnconnectedState) return;
    // abort emits disconnected while it runs; the flag keeps onDisconnected from logging a
    // deliberate close as a lost connection.
    m_closing = true;
    m_socket.abort();
    m_closing = false;
    m_pendingBytes = 0;
}

bool TcpCommPort::isOpen() const {
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

// Takes a frame with its CRC in both modes. True means the socket has accepted the bytes, not that
// the peer has received them.
bool TcpCommPort::write(const uint8_t* data, int len) {
    if (!isOpen() || !data || len <= 0) return false;
    if (m_modbusTcp) return writeMbap(data, len);
    const qint64 n = m_socket.write(reinterpret_cast<const char*>(data), len);
    if (n != len) return false;
    ++m_windowRequests;
    // Counted before flush, which may report bytesWritten at once. Added afterwards, the bytes
    // would stay pending, since the handler stops at 0.
    m_pendingBytes += n;
    m_socket.flush();
    return true;
}

bool TcpCommPort::writeMbap(const uint8_t* data, int len) {
    // The RTU frame without its CRC: unit id (the station) and the PDU.
    const int body = len - 2;
    if (body < 2 || body > kMaxMbapLength) return false;
    // A new number for each request lets takeMbapFrames tell its reply from a late one to an
    // earlier request.
    ++m_transaction;
    QByteArray frame;
    frame.reserve(6 + body);
    // Transaction, protocol 0 and length, high byte first. An 8-byte RTU request has a body of 6,
    // so transaction 258 gives 1, 2, 0, 0, 0, 6 and a frame of 12 bytes.
    for (const int b : {m_transaction >> 8, m_transaction & 0xFF, 0, 0, body >> 8, body & 0xFF})
        frame.append(char(b));
    frame.append(reinterpret_cast<const char*>(data), body);
    if (m_socket.write(frame) != frame.size()) return false;
    // A broadcast (unit 0) is never answered.
    m_awaitingReply = data[0] != 0;
    ++m_windowRequests;
    m_pendingBytes += frame.size();
    m_socket.flush();
    return true;
}

// Cuts complete frames out of the gathered stream, however TCP split it, and passes on the awaited
// reply. False means the connection was closed and the caller must stop reading.
bool TcpCommPort::takeMbapFrames() {
    while (m_mbapIn.size() >= 7) {
        const auto byte = [this](int i) { return int(uint8_t(m_mbapIn.at(i))); };
        const int protocol = (byte(2) << 8) | byte(3);
        const int length = (byte(4) << 8) | byte(5);
        // The length counts the unit id and the PDU, so 2 is the least. The stream has no start
        // mark to find the next frame by, so a bad header ends the connection.
        if (protocol != 0 || length < 2 || length > kMaxMbapLength) {
            logMessage(QStringLiteral("%1 sent a frame that is not Modbus TCP (protocol %2, length %3): "
                                      "disconnected")
                           .arg(portName)
                           .arg(protocol)
                           .arg(length),
                       QStringLiteral("spcomm"), 1, 100);
            close();
            return false;
        }
        // The rest of the frame is still on its way; the bytes stay for the next read. A length of
        // 5 needs 11 bytes in all.
        if (m_mbapIn.size() < 6 + length) break;
        const quint16 transaction = quint16((byte(0) << 8) | byte(1));
        uint8_t rtu[kMaxMbapLength + 2];
        std::memcpy(rtu, m_mbapIn.constData() + 6, size_t(length));
        m_mbapIn.remove(0, 6 + length);
        if (!m_awaitingReply || transaction != m_transaction) {
            ++m_staleReplies;
            logMessage(QStringLiteral("%1: reply with transaction %2 while %3 is awaited, dropped")
                           .arg(portName)
                           .arg(transaction)
                           .arg(m_awaitingReply ? QString::number(m_transaction) : QStringLiteral("none")),
                       QStringLiteral("StaleReply"), 0, 5);
            continue;
        }
        // Cleared before onData, whose handler may write the next request and set the flag again;
        // clearing it later would make that reply look stale.
        m_awaitingReply = false;
        const int n = appendCrc(std::span<uint8_t>(rtu, sizeof rtu), length);
        if (onData && n > 0) onData(rtu, n);
    }
    return true;
}

// Polls without blocking; bytes that have arrived reach onReadyRead through the signal, without
// waiting for the event loop.
void TcpCommPort::readArrived() {
    if (m_socket.state() == QAbstractSocket::ConnectedState) m_socket.waitForReadyRead(0);
}

void TcpCommPort::onReadyRead() {
    m_readScheduled = false;
    uint8_t chunk[kMaxChunk];
    qint64 thisPass = 0;
    // isOpen is tested on each round because the onData handler may close the port.
    while (isOpen() && m_socket.bytesAvailable() > 0) {
        if (thisPass >= kMaxReadPerPass) {
            // More than a pass may take: the rest after the events that wait (paint, input).
            if (!m_readScheduled) {
                m_readScheduled = true;
                QMetaObject::invokeMethod(this, &TcpCommPort::onReadyRead, Qt::QueuedConnection);
            }
            return;
        }
        const qint64 n = m_socket.read(reinterpret_cast<char*>(chunk), kMaxChunk);
        if (n <= 0) break;
        thisPass += n;
        if (floodedOut(n)) return;
        if (m_modbusTcp) {
            m_mbapIn.append(reinterpret_cast<const char*>(chunk), n);
            if (!takeMbapFrames()) return;
        } else if (onData) {
            onData(chunk, static_cast<int>(n));
        }
    }
}

// Counts received bytes against requests sent in the current window, and closes the port when they
// exceed the limit. The window starts with the first bytes after the last one expired.
bool TcpCommPort::floodedOut(qint64 received) {
    if (!m_window.isValid() || m_window.hasExpired(kFloodWindowMs)) {
        m_window.start();
        m_windowReceived = 0;
        m_windowRequests = 0;
    }
    m_windowReceived += received;
    // The extra 1 covers a request sent before the window opened and cleared its count. With 3
    // requests the limit is 1024 bytes plus kFloodAllowance.
    if (m_windowReceived <= 256 * (m_windowRequests + 1) + kFloodAllowance) return false;
    logMessage(QStringLiteral("%1 sent %2 bytes in %3 ms for %4 requests: not a Modbus peer, disconnected")
                   .arg(portName)
                   .arg(m_windowReceived)
                   .arg(m_window.elapsed())
                   .arg(m_windowRequests),
               QStringLiteral("spcomm"), 1, 100);
    m_window.invalidate();
    close();
    return true;
}

void TcpCommPort::onDisconnected() {
    // Bytes still queued will not be reported as written any more, so the count would otherwise
    // never return to 0.
    m_pendingBytes = 0;
    if (m_closing) return;
    logMessage(QStringLiteral("Connection to %1 lost").arg(portName), QStringLiteral("spcomm"), 0, 19);
}
