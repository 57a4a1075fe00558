#include "BusSession.h"

#include "Bus.h"
#include "DevTypes.h"
#include "Device.h"
#include "DeviceList.h"
#include "LinkSettings.h"
#include "ParamDb.h"
#include "QtCommPort.h"
#include "ShellStartup.h"
#include "ShellWorld.h"
#include "SimPort.h"
#include "TcpCommPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>

BusSession::BusSession() = default;

BusSession::~BusSession() {
    m_scheduler.reset();
    if (m_port) m_port->close();
}

namespace {

std::unique_ptr<CommPort> portFor(const QString& name, const QString& programDir) {
    if (name.trimmed().compare(QStringLiteral("SIM"), Qt::CaseInsensitive) == 0)
        return makeSimPort(programDir);
    if (TcpCommPort::isTcpName(name)) {
        // A script may wait for its connection: nothing else runs meanwhile.
        auto tcp = std::make_unique<TcpCommPort>();
        tcp->connectWaitMs = TcpCommPort::kConnectTimeoutMs;
        return tcp;
    }
    return std::make_unique<QtCommPort>();
}

} // namespace

bool BusSession::open(const BusOptions& o, QString* error) {
    const QString dir = ShellStartup::programDirOf(o.programDir);
    if (!QFileInfo::exists(dir + QStringLiteral("Lst"))) {
        *error = QStringLiteral("%1 holds no Lst/ folder (give the program folder with --dir)").arg(dir);
        return false;
    }
    resetMessageLog();
    ShellStartup::readSettings(dir);
    if (!openParamDb()) {
        *error = QStringLiteral("cannot open the parameter database %1").arg(paramDbPath());
        return false;
    }
    const QStringList types = shellWorld().file.ini().sectionLines(QStringLiteral("DevType"));
    if (!types.isEmpty()) loadDeviceTypes(types);
    m_devices = std::make_unique<DeviceList>(dir);
    m_devices->setBus(&m_bus);
    assignDeviceTypes(*m_devices);
    const QString name = o.port.isEmpty() ? shellWorld().settings.link->port : o.port;
    m_port = portFor(name, dir);
    m_scheduler = std::make_unique<PollScheduler>(m_bus, m_port.get(), this, true);
    ShellStartup::applyLinkSettings(m_port.get(), m_scheduler.get());
    m_port->portName = name;
    if (o.baudRate > 0) m_port->baudRate = o.baudRate;
    if (!o.parity.isEmpty())
        m_port->parity = o.parity == QStringLiteral("even")  ? Parity::Even
                         : o.parity == QStringLiteral("odd") ? Parity::Odd
                                                             : Parity::None;
    if (o.stopBits == 2) m_port->stopBits = StopBits::Two;
    if (o.stopBits == 1) m_port->stopBits = StopBits::One;
    if (o.timeoutMs > 0)
        m_scheduler->pollIntervalMs = static_cast<uint16_t>(std::clamp(o.timeoutMs, 10, 65535));
    m_retries = o.retries;
    // One request after the other as fast as the line allows: a script waits for each answer.
    m_scheduler->fastSend = true;
    m_bus.queues.cyclic.clear(); // this run asks only what it is told to
    QString why;
    if (!m_port->open(&why)) {
        *error = QStringLiteral("%1: %2").arg(name, why);
        return false;
    }
    return true;
}

QString BusSession::portName() const {
    return m_port ? m_port->portName : QString();
}

Device* BusSession::device(uint8_t station, const QString& typeOverride) {
    Device* listed = m_devices ? m_devices->byStation(station) : nullptr;
    if (listed && (typeOverride.isEmpty() || listed->typeCode == typeOverride)) {
        if (m_loaded.insert(listed).second) loadParamList(*listed);
        return listed;
    }
    auto& slot = m_unlisted[station];
    if (!slot || (!typeOverride.isEmpty() && slot->typeCode != typeOverride)) {
        slot = std::make_unique<Device>(QStringLiteral("Station %1").arg(station));
        slot->setStation(station);
        slot->setBus(&m_bus);
        if (!typeOverride.isEmpty()) slot->typeCode = typeOverride;
        loadParamList(*slot);
    }
    return slot.get();
}

bool BusSession::isListed(uint8_t station) const {
    return m_devices && m_devices->byStation(station);
}

Device* BusSession::findStation(uint8_t station) {
    if (auto it = m_unlisted.find(station); it != m_unlisted.end()) return it->second.get();
    if (Device* listed = m_devices ? m_devices->byStation(station) : nullptr) return listed;
    return device(station);
}

void BusSession::decodeReply(Device* dev, uint16_t addr, const uint8_t* recBuf, int len) {
    if (!dev) return;
    dev->decodeReply(addr, recBuf, len);
    dev->decodeStatus(addr); // the write checks read the drive's running value
}

BusAnswer BusSession::ask(uint8_t station, uint8_t function, uint16_t address, uint16_t value) {
    const auto control = static_cast<uint8_t>(std::clamp(m_retries, 0, int(kCyclicControl) - 1));
    if (!m_bus.queueRequest(station, function, address, value, control))
        return {BusAnswer::Kind::Refused, {}, 0};
    return await();
}

BusAnswer BusSession::askWrite32(uint8_t station, uint16_t address, uint32_t value) {
    const auto control = static_cast<uint8_t>(std::clamp(m_retries, 0, int(kCyclicControl) - 1));
    if (!m_bus.queueWrite32(station, address, value, control)) return {BusAnswer::Kind::Refused, {}, 0};
    return await();
}

BusAnswer BusSession::askWriteMultiple(uint8_t station, uint8_t function, uint16_t address, uint16_t quantity,
                                       std::span<const uint8_t> data) {
    const auto control = static_cast<uint8_t>(std::clamp(m_retries, 0, int(kCyclicControl) - 1));
    if (!m_bus.queueWriteMultiple(station, function, address, quantity, data, control))
        return {BusAnswer::Kind::Refused, {}, 0};
    return await();
}

BusAnswer BusSession::await() {
    m_done = false;
    m_answer = {};
    // Good replies and exception replies alike end the wait; a drive that refused is there.
    const auto connection = QObject::connect(
        m_scheduler.get(), &PollScheduler::answered, [this](const ReplyEvent& e, bool exception) {
            if (m_done) return;
            m_answer.kind = exception ? BusAnswer::Kind::Exception : BusAnswer::Kind::Reply;
            m_answer.reply.assign(e.reply.begin(), e.reply.end());
            if (exception) {
                m_answer.exceptionCode = e.reply[2];
                // A drive that refused refuses again: no retry
                // (the scheduler drops a record with none left).
                auto& q = m_bus.queues.oneShot;
                if (!q.empty()) q.front().control() = 0;
            }
            m_done = true;
        });
    // Generous: every attempt may take a poll interval to time out and one more of quiet.
    const int budget = (m_retries + 2) * 2 * m_scheduler->pollIntervalMs + 2000;
    const QDeadlineTimer deadline(budget);
    const auto& w = m_bus;
    while (!m_done && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (w.queues.oneShot.empty() && !w.line.unanswered) break; // every attempt used up
        if (!m_port->isOpen()) break;
    }
    QObject::disconnect(connection);
    // Given up early: let an attempt still on the line end before the queue is emptied, so that
    // its answer is never taken for the next request's.
    const QDeadlineTimer settle(2 * m_scheduler->pollIntervalMs + 100);
    while (w.line.unanswered && !settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    m_bus.queues.oneShot.clear(); // nothing of this request may go out later
    return m_answer;
}
