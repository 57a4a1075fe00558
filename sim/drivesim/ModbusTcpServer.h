#pragma once
// Serves the simulated bus as a Modbus TCP server (MBAP framing, unit id = station), as a drive
// with an Ethernet option or a Modbus TCP gateway does: several clients at once, each request
// answered with its own transaction id. The line's timing and injected faults do not apply; a
// request the drives do not answer (a broadcast, an unknown station) gets no reply.

#include "SimEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTcpServer>
#include <map>

class QTcpSocket;

class ModbusTcpServer : public QObject {
    Q_OBJECT
public:
    // A client that sends this many bytes without a whole frame, or a frame that is not Modbus
    // TCP, is disconnected.
    static constexpr int kMaxLength = 254;

    explicit ModbusTcpServer(SimEngine& engine, QObject* parent = nullptr);
    // Listens on HOST:PORT; the address to open is address() afterwards ("mbtcp:HOST:PORT").
    bool listen(const QString& host, quint16 port, QString* error);
    QString address() const { return address_; }

private:
    void onClientConnected();
    void serve(QTcpSocket* client);

    SimEngine& engine_;
    QTcpServer server_;
    QString address_;
    QElapsedTimer clock_;
    std::map<QTcpSocket*, QByteArray> received_; // bytes of each client not yet a whole frame
};
