// Built-in fault texts by family, and fault records read from a drive.

#include "Bus.h"
#include "Device.h"
#include "DeviceFamilies.h"

#include <QDateTime>

namespace {

struct FaultText {
    int code;
    const char* chinese;
    const char* english;
};

// Codes 0-15 read the same in every table.
const FaultText kCommon[] = {
    {0, "无故障", "No fault"},
    {1, "保留", "Reserve"},
    {2, "加速过电流", "Accelerated overcurrent"},
    {3, "减速过电流", "Deceleration overcurrent"},
    {4, "恒速过电流", "Constant speed overcurrent"},
    {5, "加速过电压", "Accelerated overvoltage"},
    {6, "减速过电压", "Deceleration overvoltage"},
    {7, "恒速过电压", "Constant speed overvoltage"},
    {8, "控制电源故障", "Control power failure"},
    {9, "欠压", "Undervoltage"},
    {10, "变频器过载", "Inverter overload"},
    {11, "电机过载", "Motor overload"},
    {12, "输入缺相", "Enter the absence of phase"},
    {13, "输出缺相", "Output the absence of phase"},
    {14, "模块过热", "Module overheating"},
    {15, "外部故障", "External fault"},
};

// General drives.
const FaultText kTableA[] = {
    {16, "通讯故障", "Communication Failure"},
    {17, "接触器异常", "Abnormal contactor"},
    {18, "电流检测异常", "The current detection is abnormal"},
    {19, "电机自学习异常", "Abnormal self-learning of motor"},
    {20, "编码器/PG卡异常", "Encoder/PG card abnormality"},
    {21, "参数读写异常", "Parameter read write exception"},
    {22, "变频器硬件异常", "Inverter hardware abnormality"},
    {23, "电机对地短路", "Motor short circuit to ground"},
    {26, "运行时间到达", "The running time has arrived"},
    {27, "用户自定义故障", "User defined faults"},
    {28, "用户自定义故障2", "User defined fault 2"},
    {29, "上电时间到达", "The power on time has arrived"},
    {30, "掉载", "Drop load"},
    {31, "运行时PID反馈丢失", "Loss of PID feedback during runtime"},
    {40, "快速限流超时", "Fast current limiting timeout"},
    {41, "运行时切换电机", "Switching motors during operation"},
    {42, "速度偏差过大", "Excessive speed deviation"},
    {43, "电机超速", "Motor overspeed"},
    {45, "电机过温", "Motor overtemperature"},
    {51, "初始位置错误", "Initial position error"},
};

// Water supply drives.
const FaultText kTableB[] = {
    {16, "通讯异常", "Communication abnormalit"},
    {24, "供水压力低", "Low water supply pressure"},
    {27, "供水压力高", "High water supply pressure"},
    {28, "无水警报", "No water alarm"},
    {29, "上电时间到达", "The power on time has arrived"},
    {31, "运行时PID反馈丢失", "Loss of PID feedback during runtime"},
};

// Compressor controller.
const FaultText kTableC[] = {
    {16, "通讯异常", "Communication abnormalit"},
    {17, "接触器异常", "Abnormal contactor"},
    {18, "电流检测故障", "Current detection fault"},
    {19, "电击自学习故障", "Electric shock self-learning malfunction"},
    {20, "编码器/PG卡故障", "Encoder/PG card malfunction"},
    {21, "参数读写异常", "Parameter read write exception"},
    {22, "变频器硬件故障", "Hardware malfunction of frequency converter"},
    {23, "电机对地短路故障", "Motor to ground short circuit fault"},
    {26, "运行时间到达", "The running time has arrived"},
};

QString text(const FaultText& f, bool english) {
    return QString::fromUtf8(english ? f.english : f.chinese);
}

template <size_t N> const FaultText* find(const FaultText (&table)[N], int code) {
    for (const FaultText& f : table)
        if (f.code == code) return &f;
    return nullptr;
}

} // namespace

QString Device::faultText(int code, bool english) const {
    return faultText(typeCode, code, english);
}

QString Device::faultText(const QString& type, int code, bool english) {
    if (code <= 0) return text(kCommon[0], english);
    if (code <= 15) return text(kCommon[code], english);
    const FaultText* found = nullptr;
    switch (faultFamily(type)) {
    case FaultFamily::WaterSupply:
        found = find(kTableB, code);
        break;
    case FaultFamily::Compressor:
        found = find(kTableC, code);
        break;
    case FaultFamily::General:
        found = find(kTableA, code);
        break; // KR32E and every other type
    }
    return text(found ? *found : kCommon[1], english);
}

bool Device::logFaultRecord(std::span<const uint16_t> record) {
    if (record.size() < 9) return false;
    const uint16_t code = record[8];
    if (code == 0) return false;
    // A record is named by its station so that reading the same record again finds it.
    const QString station = QString::number(m_station);
    MessageLog& log = messageLog();
    for (int i = 0; i < log.count(); ++i) {
        LogEntry* m = log.at(i);
        if (m->faultCode == code && m->source == station && m->values[6] == record[6] &&
            m->values[7] == record[7]) {
            m->lastTime = QDateTime::currentDateTime();
            return false;
        }
    }
    LogEntry rec;
    rec.source = station;
    rec.text = faultText(code, false);
    rec.faultCode = uint8_t(code & 0xFF);
    for (size_t k = 0; k < 8; ++k)
        rec.values[k] = record[k];
    rec.showCount = 101;
    rec.firstTime = rec.lastTime = QDateTime::currentDateTime();
    // A record of the drive's fault history is history, not the current fault (that one comes
    // from the drive's status and may have been reset long ago): it is listed in the fault log,
    // and joins the banner only when the user marks it there.
    rec.inBanner = false;
    return log.addEntry(rec) != nullptr;
}
