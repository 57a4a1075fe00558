#pragma once
// Serves a simulated bus on a pseudo-terminal, a serial device or a TCP port (the frames carried
// as a serial gateway carries them): bytes read from the line go to the engine, its replies are
// written back at the time the engine gives for them.

#include "PreciseTimer.h"
#include "SimEngine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <memory>

class LineServer : public QObject {
    Q_OBJECT
public:
    explicit LineServer(SimEngine& engine, QObject* parent = nullptr);
    ~LineServer() override;

    // Creates a pseudo-terminal pair; the path to open is slavePath() afterwards.
    bool openPty(QString* error);
    // Attaches to an existing serial device or pty end, set to raw mode at the line's framing.
    bool openDevice(const QString& path, QString* error);
    // Listens on HOST:PORT; one client at a time (a newer connection replaces the older one, as
    // a gateway's single serial line has one master). The address is slavePath() afterwards.
    bool listenTcp(const QString& host, quint16 port, QString* error);
    QString slavePath() const { return slavePath_; }

private:
    void onReadable();
    void onClientConnected();
    void feed(const uint8_t* data, size_t n);
    void deliver(const std::vector<uint8_t>& bytes);
    void onTimer();
    void schedule();
    int64_t nowUs() const { return clock_.nsecsElapsed() / 1000; }

    SimEngine& engine_;
    int fd_ = -1;
    int slaveFd_ = -1; // kept open so that the master end never sees a hang-up between clients
    QString slavePath_;
    std::unique_ptr<QSocketNotifier> notifier_;
    PreciseTimer timer_; // replies leave at microsecond times without spinning
    QElapsedTimer clock_;
    std::deque<SimEmission> pending_;
    QTcpServer* tcpServer_ = nullptr;
    QTcpSocket* client_ = nullptr;
};
