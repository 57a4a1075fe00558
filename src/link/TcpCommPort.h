#pragma once
// CommPort over TCP: the same RTU frames carried transparently to an Ethernet-to-RS-485 gateway
// ("RTU over TCP", what serial device servers do). The port name is "tcp:HOST:PORT"
// ("tcp:192.168.1.50:4001", "tcp:[fe80::1]:502"). Baud rate and framing belong to the gateway's
// serial side and are not used here. A lost connection is logged and closes the port; the next
// open connects again, as a vanished serial adapter is reopened.
//
// A port named "mbtcp:HOST[:PORT]" (port 502 when none is given) speaks Modbus TCP instead, as
// most gateways and drives with an Ethernet option do: each RTU request leaves without its CRC
// behind an MBAP header (transaction id, protocol 0, length, unit id = station), and a reply is
// handed on as an RTU frame (its CRC computed here) only when it carries the transaction id of
// the request on the line. A reply with another id answered an earlier request (late or
// repeated): it is counted, logged "StaleReply" and dropped, so it can never stand for another
// request's answer.
//
// Connecting never holds the caller longer than connectWaitMs (the desktop program's event loop
// must not stall on a gateway that does not answer): a connection not made by then goes on in
// the background, open() says "connecting…" and returns false, and a later open() takes the
// connection once it is made (or reports the failure, or gives up after kConnectTimeoutMs).
//
// A peer that floods the line never takes the event loop: at most kMaxReadPerPass bytes are
// handed on per pass (the rest waits for the next pass, and TCP's flow control holds the peer
// back), and a peer that sends far more than any answers could explain within
// kFloodWindowMs is disconnected and reported.

#include "CommPort.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <optional>

struct TcpAddress {
    QString host;
    quint16 port = 0;
    bool modbusTcp = false; // "mbtcp:": MBAP framing instead of RTU frames
};

class TcpCommPort : public QObject, public CommPort {
    Q_OBJECT
public:
    static constexpr int kMaxChunk = 250;
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr qint64 kMaxReadPerPass = 16LL * 1024;
    static constexpr int kFloodWindowMs = 3000;
    // Bytes a window may bring beyond what its requests explain (a reply is at most 256 bytes).
    static constexpr qint64 kFloodAllowance = 64LL * 1024;
    // How long open() may wait for the connection; a command-line tool sets kConnectTimeoutMs.
    int connectWaitMs = 20;

    explicit TcpCommPort(QObject* parent = nullptr);
    ~TcpCommPort() override;

    static constexpr quint16 kModbusTcpPort = 502;
    // Longest MBAP length field: unit id and a PDU of at most 253 bytes.
    static constexpr int kMaxMbapLength = 254;

    // True for names of the form "tcp:HOST:PORT" or "mbtcp:HOST[:PORT]" (case-insensitive prefix).
    static bool isTcpName(const QString& name);
    // HOST and PORT of such a name; nothing when the name is malformed.
    static std::optional<TcpAddress> parse(const QString& name);

    bool open(QString* error = nullptr) override;
    void close() override;
    bool isOpen() const override;
    bool write(const uint8_t* data, int len) override;
    bool allWritten() const override { return m_pendingBytes <= 0; }
    void readArrived() override;
    // Frames arrive whole or in chunks over the stream; no line needs to fall silent.
    bool needsSilentInterval() const override { return false; }
    bool connecting() const override;
    // Modbus TCP replies dropped for carrying another request's transaction id.
    qint64 staleReplies() const { return m_staleReplies; }

private:
    void onReadyRead();
    // Modbus TCP: frames from the gathered bytes; false when the peer broke the framing (the
    // connection is dropped).
    bool takeMbapFrames();
    bool writeMbap(const uint8_t* data, int len);
    // True (and the connection dropped, with a log entry) when the peer floods the line.
    bool floodedOut(qint64 received);
    void onDisconnected();

    // The connection is up: socket options, fresh counters.
    void takeConnection();

    QTcpSocket m_socket;
    QElapsedTimer m_connecting; // since connectToHost, while a connection is being made
    QElapsedTimer m_window;     // the current flood window
    qint64 m_windowReceived = 0;
    qint64 m_windowRequests = 0;
    bool m_readScheduled = false;
    qint64 m_pendingBytes = 0;
    bool m_closing = false;
    bool m_modbusTcp = false;
    QByteArray m_mbapIn;          // Modbus TCP bytes not yet a whole frame
    quint16 m_transaction = 0;    // id of the last request sent
    bool m_awaitingReply = false; // a request is on the line and its reply has not come
    qint64 m_staleReplies = 0;
};
