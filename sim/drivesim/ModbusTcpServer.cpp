/*
 * Turns Modbus TCP requests into RTU frames for the engine and its RTU replies back into Modbus
 * TCP. Each client has a buffer in received_ from connection to disconnection; serve adds what has
 * arrived, cuts off one whole frame at a time and writes the answer under the request's own
 * header. The engine's answer call returns the reply directly, so no timer or queue is involved.
 */
#include "ModbusTcpServer.h"

#include "Frames.h"

#include <QTcpSocket>
#include <array>
#include <cstring>

ModbusTcpServer::ModbusTcpServer(SimEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    clock_.start();
    connect(&server_, &QTcpServer::newConnection, this, &ModbusTcpServer::onClientConnected);
}

bool ModbusTcpServer::listen(const QString& host, quint16 port, QString* error) {
    const QHostAddress address = host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
                                     ? QHostAddress(QHostAddress::LocalHost)
                                     : QHostAddress(host);
    if (address.isNull() || !server_.listen(address, port)) {
        if (error)
            *error =
                address.isNull()
                    ? QStringLiteral("%1: not an IP address").arg(host)
                    : QStringLiteral("listen on %1:%2: %3").arg(host).arg(port).arg(server_.errorString());
        return false;
    }
    const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
                              ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                              : address.toString();
    address_ = QStringLiteral("mbtcp:%1:%2").arg(shown).arg(server_.serverPort());
    return true;
}

void ModbusTcpServer::onClientConnected() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        client->setParent(this);
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Creates the client's empty buffer, without which serve would ignore its bytes.
        received_[client];
        connect(client, &QTcpSocket::readyRead, this, [this, client] { serve(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            received_.erase(client);
            client->deleteLater();
        });
    }
}

void ModbusTcpServer::serve(QTcpSocket* client) {
    const auto it = received_.find(client);
    if (it == received_.end()) return;
    QByteArray& in = it->second;
    in += client->readAll();
    while (in.size() >= 7) {
        const auto byte = [&in](int i) { return int(uint8_t(in.at(i))); };
        // The length counts the unit id and the PDU but not the six bytes before them: a register
        // read has length 6 and fills 12 bytes.
        const int length = (byte(4) << 8) | byte(5);
        if (((byte(2) << 8) | byte(3)) != 0 || length < 2 || length > kMaxLength) {
            // abort emits disconnected, whose handler erases this buffer, so in must not be
            // touched afterwards.
            client->abort(); // not Modbus TCP
            return;
        }
        // A partial frame stays in the buffer until more bytes arrive.
        if (in.size() < 6 + length) return;
        // The request as it would stand on the line: unit id, PDU and CRC.
        std::array<uint8_t, kMaxLength + 2> rtu{};
        std::memcpy(rtu.data(), in.constData() + 6, size_t(length));
        const int n = appendCrc(rtu, length);
        // Copied before the frame is removed, because the reply repeats these four bytes.
        const QByteArray header = in.left(4); // transaction id and protocol
        in.remove(0, 6 + length);
        const std::vector<uint8_t> reply =
            engine_.answer(rtu.data(), size_t(n), clock_.nsecsElapsed() / 1000);
        if (reply.size() < 4) continue;         // no answer: a broadcast or a station not on the bus
        const int body = int(reply.size()) - 2; // without the CRC
        QByteArray out = header;
        // High byte first: a 9-byte reply has a body of 7, sent as 00 07.
        out.append(char(body >> 8)).append(char(body & 0xFF));
        out.append(reinterpret_cast<const char*>(reply.data()), body);
        client->write(out);
    }
}
