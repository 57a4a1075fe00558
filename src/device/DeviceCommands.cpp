// Drive families: state texts, control commands and status decoding.

#include "Device.h"
#include "DeviceFamilies.h"
#include "LinkWorld.h"
#include "Preferences.h"

namespace {
constexpr uint16_t kCommandReg = 0x2000;
constexpr uint16_t kWQResetReg = 0x0D01;
constexpr uint8_t kWriteSingle = 6;

struct StateText {
    int state;
    const char* english;
    const char* chinese;
};

QString pick(const StateText* table, int n, const StateText& other, int state, bool english) {
    for (int i = 0; i < n; ++i) {
        if (table[i].state == state) return QString::fromUtf8(english ? table[i].english : table[i].chinese);
    }
    return QString::fromUtf8(english ? other.english : other.chinese);
}
} // namespace

bool Device::inFamily(const char* list) const {
    return isInFamily(typeCode, list);
}

QString Device::stateText(bool english) const {
    if (inFamily(family::kAC)) {
        static const StateText table[] = {
            {0, "startDelay", "启动延时"},    {1, "LoadDelay", "加载延时"},     {2, "Running", "运行中"},
            {3, "ReleasePressure", "卸压中"}, {4, "Sleeping", "休眠中"},        {10, "stopDelay", "停机延时"},
            {11, "ready", "待机中"},          {12, "RestartDelay", "重启延时"},
        };
        return pick(table, int(std::size(table)), {-1, "fault", "故障中"}, state, english);
    }
    if (inFamily(family::kK)) {
        static const StateText table[] = {
            {0, "Stop", "停机"}, {1, "Stop", "停机"},  {2, "Running", "正转"},
            {3, "REV", "反转"},  {8, "fault", "故障"},
        };
        return pick(table, int(std::size(table)), {-1, "off-line", "断线"}, state, english);
    }
    if (inFamily(family::kWQ)) {
        // This family has Chinese state texts only.
        static const StateText table[] = {
            {0, "未就绪", "未就绪"},
            {1, "就绪", "就绪"},
            {2, "运行", "运行"},
            {3, "故障", "故障"},
        };
        return pick(table, int(std::size(table)), {-1, "断线", "断线"}, state, english);
    }
    static const StateText table[] = {
        {0, "Running", "运行"}, {1, "Running", "运行"}, {2, "REV", "反转"},
        {3, "Stop", "停机"},    {8, "fault", "故障"},
    };
    return pick(table, int(std::size(table)), {-1, "off-line", "断线"}, state, english);
}

bool Device::queueCommand(uint16_t reg, uint16_t value, uint8_t control, Urgency urgency) {
    // A refused command (queue full, duplicate, or the link not taking one-shot requests) is
    // not queued; the command method returns false, commandRefused() tells the caller that and
    // linkWorld().queues.lastRefusal why.
    const bool ok = queueRequest(m_station, kWriteSingle, reg, value, control, urgency);
    m_commandRefused = !ok;
    return ok;
}

void Device::dropWaitingCommands(uint16_t reg) {
    // The head record may be on the line already (the scheduler removes it with its reply): it
    // stays then. Every command still waiting is cancelled, the head too when it was not sent
    // yet: a stop must never be followed by the run or jog it was meant to end.
    const LinkState& line = linkWorld().line;
    const bool headOnLine = line.unanswered && line.requestControl < kCyclicControl;
    auto& q = linkWorld().queues.oneShot;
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
        return preferences().english
                   ? QStringLiteral("The command source (") + prefix +
                         QStringLiteral("0.02) has not been read from the drive yet; try again in a moment")
                   : QStringLiteral("尚未从变频器读到命令源（") + prefix +
                         QStringLiteral("0.02），请稍后再试");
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
