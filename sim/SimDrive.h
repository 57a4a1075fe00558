#pragma once
// One simulated drive: a ramp of the running frequency towards the set-point, plausible electrical
// values, faults and fault history, parameters and their checks. What its family's registers and
// commands mean is left to the family's FamilyRegisterMap. Time is given from outside (advanceTo),
// so the model is deterministic and needs no clock.

#include "SimParams.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class FamilyRegisterMap;

// Modbus exception codes a drive answers with.
namespace simex {
constexpr uint8_t kIllegalFunction = 0x01;
constexpr uint8_t kIllegalAddress = 0x02;
constexpr uint8_t kIllegalValue = 0x03;
} // namespace simex

struct SimFaultRecord {
    uint16_t code = 0;
    // Running frequency (0.01 Hz), current (0.1 A), bus voltage (0.1 V), two spare words,
    // running state, power-on time (minutes), running time (0.1 minute).
    std::array<uint16_t, 8> data{};
};

class SimDrive {
public:
    SimDrive(uint8_t station, const QString& type, SimParamMap params);

    uint8_t station() const { return station_; }
    const QString& type() const { return type_; }
    SimFamily family() const { return family_; }

    // Modbus access. Each returns 0 or the exception code the drive answers with.
    uint8_t read(uint16_t addr, uint16_t count, std::vector<uint16_t>& out);
    uint8_t writeSingle(uint16_t addr, uint16_t value);
    uint8_t writeMultiple(uint16_t addr, const std::vector<uint16_t>& values);

    // Moves the simulation forward to the given time (microseconds, monotonic).
    void advanceTo(int64_t us);

    // The drive trips: state fault, fault code, a new history record with the values of this moment.
    void raiseFault(uint16_t code);

    // Ramp rate in Hz per second; 0 (default) uses the drive's acceleration time parameters.
    void setAcceleration(double hzPerSecond) { accel_ = hzPerSecond; }
    // The user password (parameter PP.00) that restoring factory defaults requires; 0 = none.
    void setPassword(uint16_t password) { password_ = password; }
    uint16_t password() const { return password_; }
    // Sets a parameter without the checks of a bus write (set-up of a demo or a test).
    bool setParam(uint16_t addr, uint16_t value);
    // Command source and frequency source set to the serial link, as a commissioned drive has them.
    void commissionForCommunication();

    // What a read of the register would give, or nothing when the drive has no such register.
    std::optional<uint16_t> registerValue(uint16_t addr) const;

    bool running() const { return running_; }
    bool reverse() const { return reverse_; }
    double runHz() const { return runHz_; }
    double targetHz() const;   // where the output frequency is heading now
    double setpointHz() const; // the frequency the selected source asks for, running or not
    double maxHz() const;
    uint16_t fault() const { return fault_; }
    uint16_t stateWord() const;
    bool tuning() const { return tuneMode_ != 0 && running_; }
    const std::vector<SimFaultRecord>& faultHistory() const { return history_; } // newest first
    uint16_t motorBase() const { return motorBase_; }
    uint16_t setpointRegister() const;

private:
    // The register map of each family reads and changes the drive's state as the bus asks.
    friend class DefaultFamilyRegisters;
    friend class WqFamilyRegisters;
    friend class StatusBlockRegisters;
    friend class KFamilyRegisters;
    friend class CompressorRegisters;

    enum class AcState { StartDelay, LoadDelay, Loaded, Unloading, StopDelay, Ready };

    uint8_t writeOne(uint16_t addr, uint16_t value, bool apply);
    uint8_t writeParam(uint16_t addr, uint16_t value, bool apply);
    uint8_t initCommand(uint16_t value, bool apply);
    bool isRuntimeRegister(uint16_t addr) const;
    SimParamDef* wordOfWideParam(uint16_t addr);
    uint8_t checkWideParam(const SimParamDef& param, uint16_t addr, uint16_t low, uint16_t high) const;

    double hzScale() const; // register units per Hz
    uint16_t hzRaw(double hz) const;
    double paramReal(uint16_t addr, double fallback) const;
    uint16_t scaled(uint16_t addr, double value, int defaultDecimals) const;
    double ratedHz() const;
    double ratedCurrent() const;
    double ratedVoltage() const;
    double current() const;
    double outputVoltage() const;
    double busVoltage() const;
    double powerKw() const;
    double rampRate(bool up) const;

    void start(bool reverse);
    void stop(bool coast);
    void resetFault();
    void restoreDefaults();
    void clearRecords();
    SimFaultRecord snapshot(uint16_t code) const;
    void advanceCompressor(double dt);
    void advanceCompressorCycle(double dt);
    bool finishSelfLearningWhenDue();
    void rampOutput(double dt);

    uint8_t station_;
    QString type_;
    SimFamily family_;
    const FamilyRegisterMap* registers_;
    SimParamMap params_;
    SimParamMap defaults_;
    uint16_t motorBase_ = 0xF200;

    int64_t nowUs_ = 0;
    bool started_ = false;
    double accel_ = 0;
    uint16_t password_ = 0;
    bool unlocked_ = false;

    bool running_ = false; // the drive has a run command (or is ramping down to a stop)
    bool stopping_ = false;
    bool reverse_ = false;
    bool wantReverse_ = false;
    bool jog_ = false;
    double runHz_ = 0;
    double accelerating_ = 0; // > 0 while the output frequency rises
    uint16_t fault_ = 0;
    uint16_t lastCommand_ = 0;
    uint16_t commSetpoint_ = 0;    // family K: register 0x2001
    uint16_t percentSetpoint_ = 0; // default family: register 0x1000, 0.01 %
    uint16_t digitalSetpoint_ = 0; // default family: register 10 (8 for GX90E)
    int tuneMode_ = 0;             // 1 static, 2 rotating self-learning in progress
    int64_t tuneStartUs_ = 0;
    double runMinutes_ = 0;
    double loadMinutes_ = 0;
    std::vector<SimFaultRecord> history_;

    AcState ac_ = AcState::Ready;
    int64_t acSinceUs_ = 0;
    double pressure_ = 0.0;     // MPa
    double temperature_ = 25.0; // °C
};
