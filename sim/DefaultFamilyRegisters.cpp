/*
 * Decides by address what a read or write means for a drive of the default family, and carries out
 * its run, jog, stop and reset commands. hasRuntimeRegister separates live registers from
 * parameters: readRuntimeRegister expects an address it accepts, and writeRegister uses it to
 * refuse writes to read-only values. Writes and commands change the drive only when apply is true,
 * so one path serves both the trial pass and the real one. The password and defaults registers
 * work together through the drive's unlocked_ flag.
 */
#include "DefaultFamilyRegisters.h"

#include "SimDrive.h"
#include "SimDriveRegs.h"

using namespace simreg;

namespace {

bool inPercentBlock(uint16_t addr) {
    return addr >= kPercentReg && addr < kPercentReg + 8;
}

bool inMonitorBlock(uint16_t addr) {
    return addr >= kMonitorReg && addr < kMonitorReg + kMonitorCount;
}

bool inFaultHistory(uint16_t addr) {
    return addr >= kHistoryFirst && addr <= kHistoryLast;
}

} // namespace

bool DefaultFamilyRegisters::hasRuntimeRegister(const SimDrive& drive, uint16_t addr) const {
    return addr == drive.setpointRegister() || inPercentBlock(addr) || addr == kCommandReg ||
           addr == kStateReg || inMonitorBlock(addr) || addr == kFaultReg || inFaultHistory(addr) ||
           addr == kPasswordReg || addr == kInitReg;
}

// Single registers and the fault history are matched first; what remains is taken as a monitor
// index without a further check. An address hasRuntimeRegister refuses could wrap in the
// subtraction and give a meaningless index.
uint16_t DefaultFamilyRegisters::readRuntimeRegister(const SimDrive& drive, uint16_t addr) const {
    if (addr == drive.setpointRegister()) return drive.digitalSetpoint_;
    if (addr == kCommandReg) return drive.lastCommand_;
    if (addr == kStateReg) return drive.stateWord();
    if (addr == kFaultReg) return drive.fault_;
    if (addr == kPasswordReg || addr == kInitReg) return 0;
    if (inFaultHistory(addr)) return readFaultHistory(drive, addr);
    // The registers from 0x1000 show the first monitoring values once more.
    const uint16_t index = inPercentBlock(addr) ? addr - kPercentReg : addr - kMonitorReg;
    return readMonitor(drive, index);
}

uint16_t DefaultFamilyRegisters::readFaultHistory(const SimDrive& drive, uint16_t addr) {
    const auto& history = drive.history_;
    if (addr <= 0xF910) {
        // 0xF910 gives index 0 and 0xF90E index 2; a record that does not exist yet reads 0.
        const size_t i = 0xF910u - addr; // 0xF910 newest, 0xF90E oldest
        return i < history.size() ? history[i].code : 0;
    }
    // The three detail blocks start 10 apart but hold 8 words each, so 0xF919 and 0xF91A fall
    // through to 0. Address 0xF91D is word 2 of record 1.
    static constexpr uint16_t firsts[3] = {0xF911, 0xF91B, 0xF925};
    for (size_t r = 0; r < 3; ++r) {
        if (addr >= firsts[r] && addr < firsts[r] + 8)
            return r < history.size() ? history[r].data[addr - firsts[r]] : 0;
    }
    return 0;
}

uint16_t DefaultFamilyRegisters::readMonitor(const SimDrive& drive, uint16_t index) {
    const double hz = drive.runHz_;
    // Built from the index, so a read through the mirror is scaled like one of the monitoring
    // block itself.
    const uint16_t mon = kMonitorReg + index;
    switch (index) {
    case 0:
        return drive.hzRaw(hz);
    case 1:
        return drive.hzRaw(drive.setpointHz());
    case 2:
        return drive.scaled(mon, drive.busVoltage(), 1);
    case 3:
        return drive.scaled(mon, drive.outputVoltage(), 0);
    case 4:
        return drive.scaled(mon, drive.current(), 2);
    case 5:
        return drive.scaled(mon, drive.powerKw(), 1);
    case 6:
        return drive.scaled(mon, 100.0 * drive.current() / drive.ratedCurrent(), 1);
    case 8:
        return drive.running_ ? 1 : 0; // relay output: running
    case 0x13:
        // The direction shows as the sign: 50 Hz in reverse is passed on as -50.
        return drive.scaled(mon, drive.reverse_ ? -hz : hz, 1);
    case 0x1B:
        return drive.stateWord();
    case 0x1C:
        return drive.fault_;
    default:
        return 0; // terminals, analogue inputs, counters: nothing wired
    }
}

// The writable live registers must be matched before the hasRuntimeRegister test, which accepts
// them as well and would refuse them as read-only. Only addresses that pass all these tests reach
// the parameters.
uint8_t DefaultFamilyRegisters::writeRegister(SimDrive& drive, uint16_t addr, uint16_t value,
                                              bool apply) const {
    if (addr == drive.setpointRegister())
        return writeSetpoint(drive.digitalSetpoint_, value, drive.hzRaw(drive.maxHz()), apply);
    if (addr == kPercentReg) return writeSetpoint(drive.percentSetpoint_, value, 10000, apply);
    if (addr == kPasswordReg) return writePassword(drive, value, apply);
    if (addr == kInitReg) return writeDefaultsCommand(drive, value, apply);
    if (hasRuntimeRegister(drive, addr)) return simex::kIllegalAddress;
    return writeParam(drive, addr, value, apply);
}

uint8_t DefaultFamilyRegisters::writePassword(SimDrive& drive, uint16_t value, bool apply) {
    // The drive checks the password; without one any entry unlocks.
    if (drive.password_ != 0 && value != drive.password_) {
        if (apply) drive.unlocked_ = false;
        return simex::kIllegalValue;
    }
    if (apply) drive.unlocked_ = true;
    return 0;
}

uint8_t DefaultFamilyRegisters::writeDefaultsCommand(SimDrive& drive, uint16_t value, bool apply) {
    if (value > 2) return simex::kIllegalValue;
    // Zero is accepted without effect and does not use up the unlock.
    if (value == 0) return 0;
    // Tested in the trial pass too, so the unlock must already have been applied by then.
    if (!drive.unlocked_ || drive.running_) return simex::kIllegalValue;
    if (apply) {
        drive.unlocked_ = false; // one unlock, one command
        if (value == 1)
            drive.restoreDefaults();
        else
            drive.clearRecords();
    }
    return 0;
}

// A refused or merely checked write leaves a self-learning in progress alone.
uint8_t DefaultFamilyRegisters::writeParam(SimDrive& drive, uint16_t addr, uint16_t value, bool apply) {
    const uint8_t ex = drive.writeParam(addr, value, apply);
    // A new self-learning selection cancels the one in progress.
    if (ex == 0 && apply && addr == drive.motorBase_ + 37) drive.tuneMode_ = 0;
    return ex;
}

uint8_t DefaultFamilyRegisters::command(SimDrive& drive, uint16_t value, bool apply) const {
    if (value < 1 || value > highestCommand()) return simex::kIllegalValue;
    if (!apply) return 0;
    // Recorded even if the command is then ignored, so reading the command register back shows the
    // last valid value written.
    drive.lastCommand_ = value;
    // The count test keeps at() from throwing when the drive lacks this parameter; such a drive
    // ignores run and jog from the link.
    const bool fromLink = drive.params_.count(kCommandSource) && drive.params_.at(kCommandSource).value == 2;
    const bool obeysRun = fromLink && !drive.fault_;
    switch (value) {
    case 1:
    case 2:
        if (obeysRun) run(drive, value == 2);
        break;
    case 3:
    case 4:
        // A jog starts from standstill or replaces another jog, but never takes over a normal run.
        if (obeysRun && (!drive.running_ || drive.jog_)) {
            drive.jog_ = true;
            drive.start(value == 4);
        }
        break;
    case 5:
        drive.stop(true);
        break;
    case 6:
        drive.stop(false);
        break;
    case 7:
        drive.resetFault();
        break;
    }
    return 0;
}

// Clears the jog mark first, so a run command during a jog turns it into a normal run.
void DefaultFamilyRegisters::run(SimDrive& drive, bool reverse) {
    drive.jog_ = false;
    // At standstill with a self-learning selected, the run command starts the learning instead.
    const auto tune = drive.params_.find(static_cast<uint16_t>(drive.motorBase_ + 37));
    const bool learn = tune != drive.params_.end() && (tune->second.value == 1 || tune->second.value == 2);
    if (learn && !drive.running_) {
        drive.tuneMode_ = tune->second.value;
        drive.tuneStartUs_ = drive.nowUs_;
        // Learning ignores the requested direction: command 2 starts it just as command 1 does.
        drive.start(false);
        return;
    }
    drive.start(reverse);
}

uint16_t DefaultFamilyRegisters::stateWord(const SimDrive& drive) const {
    // The fault comes first, so 8 is reported even if running_ is still set.
    if (drive.fault_) return 8;
    if (!drive.running_) return 3;
    return drive.reverse_ ? 2 : 1;
}
