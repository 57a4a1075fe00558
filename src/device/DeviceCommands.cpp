// Drive families: state texts, control commands and status decoding.

#include "DeviceFamilies.h"
#include "DeviceGlobals.h"
#include "LinkWorld.h"
#include "TDeviceClass.h"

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

bool TDeviceClass::inFamily(const char* list) const {
    return IsInFamily(sType, list);
}

QString TDeviceClass::getState(bool english) const {
    if (inFamily(family::kAC)) {
        static const StateText table[] = {
            {0, "startDelay", "启动延时"},    {1, "LoadDelay", "加载延时"},     {2, "Running", "运行中"},
            {3, "ReleasePressure", "卸压中"}, {4, "Sleeping", "休眠中"},        {10, "stopDelay", "停机延时"},
            {11, "ready", "待机中"},          {12, "RestartDelay", "重启延时"},
        };
        return pick(table, int(std::size(table)), {-1, "fault", "故障中"}, State, english);
    }
    if (inFamily(family::kK)) {
        static const StateText table[] = {
            {0, "Stop", "停机"}, {1, "Stop", "停机"},  {2, "Running", "正转"},
            {3, "REV", "反转"},  {8, "fault", "故障"},
        };
        return pick(table, int(std::size(table)), {-1, "off-line", "断线"}, State, english);
    }
    if (inFamily(family::kWQ)) {
        // This family has Chinese state texts only.
        static const StateText table[] = {
            {0, "未就绪", "未就绪"},
            {1, "就绪", "就绪"},
            {2, "运行", "运行"},
            {3, "故障", "故障"},
        };
        return pick(table, int(std::size(table)), {-1, "断线", "断线"}, State, english);
    }
    static const StateText table[] = {
        {0, "Running", "运行"}, {1, "Running", "运行"}, {2, "REV", "反转"},
        {3, "Stop", "停机"},    {8, "fault", "故障"},
    };
    return pick(table, int(std::size(table)), {-1, "off-line", "断线"}, State, english);
}

bool TDeviceClass::queue(uint16_t reg, uint16_t value, uint8_t control) {
    // A refused command (queue full or duplicate) is dropped silently.
    return AddCmd(FDevID, kWriteSingle, reg, value, control);
}

QString TDeviceClass::Run() {
    const QString& prefix = deviceGlobals().FunPrefix;
    if (inFamily(family::kK)) {
        if (getvLVal(102) != 2) return QStringLiteral("Please set ") + prefix + QStringLiteral("102 = 2");
        queue(kCommandReg, 10, 2);
        return {};
    }
    if (inFamily(family::kAC)) {
        queue(kCommandReg, 10, 2);
        return {};
    }
    if (getvLVal(0xF002) != 2) return QStringLiteral("Please set ") + prefix + QStringLiteral("0.02 = 2");
    queue(kCommandReg, 1, 2);
    return {};
}

bool TDeviceClass::RunRev() {
    if (inFamily(family::kKPlus))
        queue(kCommandReg, 6, 0);
    else
        queue(kCommandReg, 2, 0);
    return true;
}

bool TDeviceClass::Stop() {
    if (inFamily(family::kKPlus))
        queue(kCommandReg, 1, 1);
    else
        queue(kCommandReg, 6, 2);
    return true;
}

bool TDeviceClass::StopFree() {
    if (inFamily(family::kKPlus))
        queue(kCommandReg, 1, 0);
    else
        queue(kCommandReg, 5, 0);
    return true;
}

bool TDeviceClass::FWDJog() {
    if (inFamily(family::kKPlus)) return false;
    queue(kCommandReg, 3, 2);
    return true;
}

bool TDeviceClass::REVJog() {
    if (inFamily(family::kKPlus)) return false;
    queue(kCommandReg, 4, 2);
    return true;
}

bool TDeviceClass::Reset() {
    if (Fault == 0) return false;
    if (inFamily(family::kKPlus))
        queue(kCommandReg, 16, 0);
    else if (inFamily(family::kWQ))
        queue(kWQResetReg, 1, 0);
    else
        queue(kCommandReg, 7, 0);
    Fault = 0;
    return true;
}

bool TDeviceClass::addLoad() {
    if (inFamily(family::kAC)) queue(kCommandReg, 32, 0);
    return true;
}

int TDeviceClass::findStateChange(uint16_t addr) {
    // A status value is known when its entry exists and has been read.
    auto known = [this](int pos) -> int {
        const uint16_t v = valueAt(pos);
        return v == kNoValue ? -1 : int(v);
    };
    int fault = -1;
    int state = -1;
    int run = -1;
    if (addr <= 2) {
        const uint16_t p = getAddrInd(2);
        if (p == kNotFound) return 0;
        run = known(p);
        if (inFamily(family::kAC)) {
            state = known(p + 8);
            fault = known(p + 12);
        }
    } else if (addr >= 19 && addr <= 28) {
        if (inFamily(family::kAC)) return 0;
        const uint16_t p = getAddrInd(27);
        if (p == kNotFound) return 0;
        fault = known(p);
        state = known(p + 1);
    } else if (addr == 0x1000 || addr == 0x3000 || addr == 0x7000 || addr == 0x8000) {
        const uint16_t p = getAddrInd(addr);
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
    return isStateChange(fault, state, run);
}

int TDeviceClass::isStateChange(int fault, int state, int runValue) {
    int bits = 0;
    if (runValue >= 0 && runValue != RunHz) {
        if (RunHz == 0 && runValue > 0) {
            if (State > 2) State = 1;
            bits |= 4;
        } else if (RunHz > 0 && runValue == 0) {
            State = 3;
            bits |= 4;
        }
        RunHz = uint16_t(runValue);
    }
    if (state >= 0 && state != State) {
        State = uint16_t(state);
        bits |= 2;
    }
    if (fault >= 0 && fault != Fault) {
        Fault = uint16_t(fault);
        bits |= 1;
    }
    return bits;
}
