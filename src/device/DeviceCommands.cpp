// Drive families: state texts, control commands and status decoding.

#include "Device.h"

#include "Bus.h"
#include "DeviceFamilies.h"
#include "Preferences.h"
#include <QCoreApplication>

namespace {
constexpr uint16_t kCommandReg = 0x2000;
constexpr uint16_t kWQResetReg = 0x0D01;
constexpr uint8_t kWriteSingle = 6;

// A state's text, translated at use; the families' tables tell their meanings apart.
struct StateText {
    int state;
    struct {
        const char* source;
        const char* comment;
    } text;
};

QString pick(const StateText* table, int n, const StateText& other, int state) {
    for (int i = 0; i < n; ++i) {
        if (table[i].state == state)
            return QCoreApplication::translate("Device", table[i].text.source, table[i].text.comment);
    }
    return QCoreApplication::translate("Device", other.text.source, other.text.comment);
}
} // namespace

bool Device::inFamily(const char* list) const {
    return isInFamily(typeCode, list);
}

QString Device::stateText() const {
    if (inFamily(family::kAC)) {
        static const StateText table[] = {
            {0, QT_TRANSLATE_NOOP3("Device", "startDelay", "compressor state")},
            {1, QT_TRANSLATE_NOOP3("Device", "LoadDelay", "compressor state")},
            {2, QT_TRANSLATE_NOOP3("Device", "Running", "compressor state")},
            {3, QT_TRANSLATE_NOOP3("Device", "ReleasePressure", "compressor state")},
            {4, QT_TRANSLATE_NOOP3("Device", "Sleeping", "compressor state")},
            {10, QT_TRANSLATE_NOOP3("Device", "stopDelay", "compressor state")},
            {11, QT_TRANSLATE_NOOP3("Device", "ready", "compressor state")},
            {12, QT_TRANSLATE_NOOP3("Device", "RestartDelay", "compressor state")},
        };
        return pick(table, int(std::size(table)),
                    {-1, QT_TRANSLATE_NOOP3("Device", "fault", "compressor state")}, state);
    }
    if (inFamily(family::kK)) {
        static const StateText table[] = {
            {0, QT_TRANSLATE_NOOP3("Device", "Stop", "")},
            {1, QT_TRANSLATE_NOOP3("Device", "Stop", "")},
            {2, QT_TRANSLATE_NOOP3("Device", "Running", "running forward")},
            {3, QT_TRANSLATE_NOOP3("Device", "REV", "")},
            {8, QT_TRANSLATE_NOOP3("Device", "fault", "")},
        };
        return pick(table, int(std::size(table)), {-1, QT_TRANSLATE_NOOP3("Device", "off-line", "")}, state);
    }
    if (inFamily(family::kWQ)) {
        // This family has Chinese state texts only, in either language.
        switch (state) {
        case 0:
            return QStringLiteral("未就绪");
        case 1:
            return QStringLiteral("就绪");
        case 2:
            return QStringLiteral("运行");
        case 3:
            return QStringLiteral("故障");
        default:
            return QStringLiteral("断线");
        }
    }
    static const StateText table[] = {
        {0, QT_TRANSLATE_NOOP3("Device", "Running", "")}, {1, QT_TRANSLATE_NOOP3("Device", "Running", "")},
        {2, QT_TRANSLATE_NOOP3("Device", "REV", "")},     {3, QT_TRANSLATE_NOOP3("Device", "Stop", "")},
        {8, QT_TRANSLATE_NOOP3("Device", "fault", "")},
    };
    return pick(table, int(std::size(table)), {-1, QT_TRANSLATE_NOOP3("Device", "off-line", "")}, state);
}

bool Device::queueCommand(uint16_t reg, uint16_t value, uint8_t control, Urgency urgency) {
    // A refused command (queue full, duplicate, or the link not taking one-shot requests) is
    // not queued; the command method returns false, commandRefused() tells the caller that and
    // bus()->lastRefusal() why.
    const bool ok = m_bus && m_bus->queueRequest(m_station, kWriteSingle, reg, value, control, urgency);
    m_commandRefused = !ok;
    return ok;
}

void Device::dropWaitingCommands(uint16_t reg) {
    // The head record may be on the line already (the scheduler removes it with its reply): it
    // stays then. Every command still waiting is cancelled, the head too when it was not sent
    // yet: a stop must never be followed by the run or jog it was meant to end.
    if (!m_bus) return;
    const LinkState& line = m_bus->line;
    const bool headOnLine = line.unanswered && line.requestControl < kCyclicControl;
    auto& q = m_bus->queues.oneShot;
    for (size_t i = q.size(); i-- > (headOnLine ? 1 : 0);)
        if (q[i].station() == m_station && q[i].function() == kWriteSingle && q[i].address() == reg)
            q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
}

QString Device::runForward() {
    m_commandRefused = false;
    const QString& prefix = preferences().functionPrefix;
    if (inFamily(family::kK)) {
        if (valueOf(102) != 2) return QStringLiteral("Please set ") + prefix + QStringLiteral("102 = 2");
        queueCommand(kCommandReg, 10, 2);
        return {};
    }
    if (inFamily(family::kAC)) {
        queueCommand(kCommandReg, 10, 2);
        return {};
    }
    // The rule waits for the value read from this drive on this bus; nothing is assumed.
    if (valueOf(0xF002) == kNoValue)
        return QCoreApplication::translate("Device",
                                           "The command source (%1) has not been read from the drive "
                                           "yet; try again in a moment")
            .arg(prefix + QStringLiteral("0.02"));
    if (valueOf(0xF002) != 2) return QStringLiteral("Please set ") + prefix + QStringLiteral("0.02 = 2");
    queueCommand(kCommandReg, 1, 2);
    return {};
}

bool Device::runReverse() {
    m_commandRefused = false;
    if (inFamily(family::kKPlus)) return queueCommand(kCommandReg, 6, 0);
    return queueCommand(kCommandReg, 2, 0);
}

bool Device::stop() {
    m_commandRefused = false;
    // A stop overrides any command to the drive that is still waiting behind the head, and is
    // urgent: it goes ahead of other commands and out while polling is paused.
    dropWaitingCommands(kCommandReg);
    if (inFamily(family::kKPlus)) return queueCommand(kCommandReg, 1, 1, Urgency::Urgent);
    return queueCommand(kCommandReg, 6, 2, Urgency::Urgent);
}

bool Device::freeStop() {
    m_commandRefused = false;
    dropWaitingCommands(kCommandReg);
    if (inFamily(family::kKPlus)) return queueCommand(kCommandReg, 1, 0, Urgency::Urgent);
    return queueCommand(kCommandReg, 5, 0, Urgency::Urgent);
}

bool Device::jogForward() {
    m_commandRefused = false;
    if (inFamily(family::kKPlus)) return false;
    return queueCommand(kCommandReg, 3, 2);
}

bool Device::jogReverse() {
    m_commandRefused = false;
    if (inFamily(family::kKPlus)) return false;
    return queueCommand(kCommandReg, 4, 2);
}

bool Device::resetFault() {
    m_commandRefused = false;
    if (fault == 0) return false;
    bool ok = false;
    if (inFamily(family::kKPlus))
        ok = queueCommand(kCommandReg, 16, 0);
    else if (inFamily(family::kWQ))
        ok = queueCommand(kWQResetReg, 1, 0);
    else
        ok = queueCommand(kCommandReg, 7, 0);
    if (!ok) return false; // the fault stays shown: nothing was sent
    fault = 0;
    return true;
}

bool Device::loadCompressor() {
    m_commandRefused = false;
    if (inFamily(family::kAC)) return queueCommand(kCommandReg, 32, 0);
    return true;
}

int Device::decodeStatus(uint16_t addr) {
    // A status value is known when its entry exists and has been read.
    auto known = [this](int pos) -> int {
        const uint16_t v = valueAt(pos);
        return v == kNoValue ? -1 : int(v);
    };
    int fault = -1;
    int state = -1;
    int run = -1;
    if (addr <= 2) {
        const uint16_t p = indexOfAddress(2);
        if (p == kNotFound) return 0;
        run = known(p);
        if (inFamily(family::kAC)) {
            state = known(p + 8);
            fault = known(p + 12);
        }
    } else if (addr >= 19 && addr <= 28) {
        if (inFamily(family::kAC)) return 0;
        const uint16_t p = indexOfAddress(27);
        if (p == kNotFound) return 0;
        fault = known(p);
        state = known(p + 1);
    } else if (addr == 0x1000 || addr == 0x3000 || addr == 0x7000 || addr == 0x8000) {
        const uint16_t p = indexOfAddress(addr);
        if (p == kNotFound) return 0;
        if (addr == 0x3000)
            state = known(p);
        else if (addr == 0x8000)
            fault = known(p);
        else
            run = known(p);
    } else {
        return 0;
    }
    return applyStatus(fault, state, run);
}

int Device::applyStatus(int newFault, int newState, int runValue) {
    int bits = 0;
    if (runValue >= 0 && runValue != runningValue) {
        if (runningValue == 0 && runValue > 0) {
            if (state > 2) state = 1;
            bits |= 4;
        } else if (runningValue > 0 && runValue == 0) {
            state = 3;
            bits |= 4;
        }
        runningValue = uint16_t(runValue);
    }
    if (newState >= 0 && newState != state) {
        state = uint16_t(newState);
        bits |= 2;
    }
    if (newFault >= 0 && newFault != fault) {
        fault = uint16_t(newFault);
        bits |= 1;
    }
    return bits;
}
