/*
 * Moves bytes between a line and the simulated bus and sends each reply when it is due. Bytes from
 * the descriptor or the TCP client pass through feed to the engine, whose emissions wait in
 * pending_ in order of time. schedule arms one timer for the next emission or the engine's
 * deadline, whichever is earlier; onTimer then polls the engine, writes what is due and arms the
 * timer again. All times are microseconds of clock_, which starts in the constructor.
 */
#include "LineServer.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// termios takes speed constants, not plain numbers; a rate without a case here sets the terminal
// to 9600.
speed_t speedFor(int baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B9600;
    }
}

void makeRaw(int fd, const SimLineConfig& line) {
    termios t{};
    // This fails on a descriptor that is not a terminal, which is then left as it is.
    if (tcgetattr(fd, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // Cleared first, so that framing left on the device by an earlier user does not survive.
    t.c_cflag &= ~(PARENB | PARODD | CSTOPB);
    if (line.parity != SimParity::None) t.c_cflag |= PARENB;
    if (line.parity == SimParity::Odd) t.c_cflag |= PARODD;
    if (line.stopBits >= 2) t.c_cflag |= CSTOPB;
    // With both at 0 a read returns at once with whatever has arrived, even nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speedFor(line.baud));
    cfsetospeed(&t, speedFor(line.baud));
    tcsetattr(fd, TCSANOW, &t);
}

} // namespace

LineServer::LineServer(SimEngine& engine, QObject* parent) : QObject(parent), engine_(engine) {
    clock_.start();
    connect(&timer_, &PreciseTimer::timeout, this, &LineServer::onTimer);
}

LineServer::~LineServer() {
    // The notifier goes first, so that it never watches a closed descriptor.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
    if (slaveFd_ >= 0) ::close(slaveFd_);
}

bool LineServer::openPty(QString* error) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        if (error) *error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    makeRaw(slave, engine_.line());
    makeRaw(master, engine_.line());
    // onReadable reads until nothing is left, so the master end must not block.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fd_ = master;
    slaveFd_ = slave;
    slavePath_ = QString::fromLocal8Bit(name);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &LineServer::onReadable);
    return true;
}

bool LineServer::openDevice(const QString& path, QString* error) {
    // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK lets the read
    // loop in onReadable come to an end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    makeRaw(fd, engine_.line());
    fd_ = fd;
    slavePath_ = path;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &LineServer::onReadable);
    return true;
}

void LineServer::onReadable() {
    uint8_t buf[512];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) {
                // EIO: no client has the other end open; look again a little later.
                notifier_->setEnabled(false);
                // The failed descriptor still counts as readable, so without this pause the
                // notifier would fire over and over. With this as the context, the call is dropped
                // if the server is destroyed first.
                QTimer::singleShot(50, this, [this] {
                    if (notifier_) notifier_->setEnabled(true);
                });
            }
            break;
        }
        feed(buf, static_cast<size_t>(n));
    }
}

void LineServer::feed(const uint8_t* data, size_t n) {
    for (auto& e : engine_.receive(data, n, nowUs()))
        pending_.push_back(std::move(e));
    // New emissions may be due before some already waiting, so the whole queue is sorted. The
    // stable sort keeps those with equal times in the order they were queued.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const SimEmission& a, const SimEmission& b) { return a.atUs < b.atUs; });
    schedule();
}

bool LineServer::listenTcp(const QString& host, quint16 port, QString* error) {
    tcpServer_ = new QTcpServer(this);
    // QHostAddress parses addresses and looks up no names, so localhost is translated here.
    const QHostAddress address = host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
                                     ? QHostAddress(QHostAddress::LocalHost)
                                     : QHostAddress(host);
    if (address.isNull() || !tcpServer_->listen(address, port)) {
        if (error)
            *error = address.isNull() ? QStringLiteral("%1: not an IP address").arg(host)
                                      : QStringLiteral("listen on %1:%2: %3")
                                            .arg(host)
                                            .arg(port)
                                            .arg(tcpServer_->errorString());
        return false;
    }
    // Brackets keep the colons of an IPv6 address apart from the port, as in tcp:[::1]:4001.
    const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
                              ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                              : address.toString();
    // serverPort is the port really in use, which differs from the one asked for when that was 0.
    slavePath_ = QStringLiteral("tcp:%1:%2").arg(shown).arg(tcpServer_->serverPort());
    connect(tcpServer_, &QTcpServer::newConnection, this, &LineServer::onClientConnected);
    return true;
}

void LineServer::onClientConnected() {
    while (QTcpSocket* next = tcpServer_->nextPendingConnection()) {
        if (client_) client_->deleteLater();
        client_ = next;
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        pending_.clear(); // replies meant for the previous master are not sent to the new one
        connect(client_, &QTcpSocket::readyRead, this, [this, socket = client_] {
            // A replaced client may still deliver bytes before it is deleted; they are read and
            // thrown away, so that only the current client reaches the engine.
            const QByteArray bytes = socket->readAll();
            if (socket == client_)
                feed(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        });
        connect(client_, &QTcpSocket::disconnected, this, [this, socket = client_] {
            // When a replaced client goes, client_ already points to its successor and must be
            // kept.
            if (socket == client_) client_ = nullptr;
            socket->deleteLater();
        });
    }
}

void LineServer::deliver(const std::vector<uint8_t>& b) {
    // Over TCP a reply that falls due with no client connected is dropped.
    if (tcpServer_) {
        if (client_) client_->write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
        return;
    }
    // write may take only part of the bytes; off marks where to go on.
    size_t off = 0;
    while (off < b.size()) {
        const ssize_t w = ::write(fd_, b.data() + off, b.size() - off);
        if (w > 0)
            off += static_cast<size_t>(w);
        else if (w < 0 && errno == EINTR)
            continue;
        else
            break; // nobody reads the line (buffer full): the rest is lost, as on a real line
    }
}

void LineServer::schedule() {
    int64_t next = -1;
    if (!pending_.empty()) next = pending_.front().atUs;
    // -1 means nothing to wait for. With an emission due at 5000 and a deadline at 3000, next is
    // 3000; at time 1000 the timer then runs for 2000.
    if (const auto d = engine_.deadline()) next = next < 0 ? *d : std::min(next, *d);
    if (next < 0) return;
    const int64_t waitUs = next - nowUs();
    if (waitUs <= 0) {
        // Due already: write at once rather than through another pass of the event loop.
        onTimer();
        return;
    }
    timer_.start(waitUs);
}

void LineServer::onTimer() {
    // Read once: an emission that falls due while this pass is writing waits for the next pass.
    const int64_t now = nowUs();
    if (const auto d = engine_.deadline(); d && *d <= now) {
        for (auto& e : engine_.poll(now))
            pending_.push_back(std::move(e));
        std::stable_sort(pending_.begin(), pending_.end(),
                         [](const SimEmission& a, const SimEmission& b) { return a.atUs < b.atUs; });
    }
    while (!pending_.empty() && pending_.front().atUs <= now) {
        deliver(pending_.front().bytes);
        pending_.pop_front();
    }
    // If the next item has fallen due meanwhile, schedule calls this method again at once.
    if (!pending_.empty() || engine_.deadline()) schedule();
}
