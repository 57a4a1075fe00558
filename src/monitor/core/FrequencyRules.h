#pragma once
// The frequency setter of the monitoring frame as pure rules: units, frequency sources,
// the register written, the text shown back and the track bar position. The frame feeds
// in the device's registers and carries out the outcome.

#include "DeviceFamilies.h"
#include "RegisterValue.h"

#include <QString>
#include <cstdint>
#include <optional>

struct FreqRequest {
    double value = 0;            // the parsed entry in Hz
    uint16_t max = 5000;         // maximum frequency word of the device
    QString type;                // device type code
    int last = 0;                // value sent last by this frame
    uint16_t reg101 = kNoValue;  // frequency source of family K drives (registers 101/0x2001/100)
    uint16_t regF004 = kNoValue; // frequency source of the other drives
    uint16_t regF003 = kNoValue; // second frequency source of the other drives
};

struct FreqWrite {
    uint16_t reg = 0;
    uint16_t value = 0;
};

struct FreqOutcome {
    std::optional<FreqWrite> write; // function-06 request to queue, if any
    int last = 0;                   // the frame's new "last sent" value
    std::optional<int> hzSource;    // frequency source read, when the rules read one
    QString logText;                // message-log entry ("parameter", show count 15), if any
    bool showResult = true;         // false: leave the box, track bar and notice alone
    QString boxText;                // text shown back in m_frequencyEdit
    int trackPos = 0;               // track bar position (100 = maximum frequency)
};

// Runs the rules for one setting (button, Enter or the track bar's delay).
FreqOutcome computeFrequencySetting(const FreqRequest& req);

// 0.01 Hz units when the maximum word is above 2000, otherwise 0.1 Hz.
bool hundredthUnits(uint16_t max);
// Track bar position for a value in Hz (clamped to the bar's range 0..100).
int trackPositionFor(double value, uint16_t max);
// Text put into m_frequencyEdit when the user moves the track bar to position pos.
QString trackBarText(uint16_t max, int pos);
// Formats a value in Hz the way the box shows it for this maximum.
QString formatHz(double value, uint16_t max);

// The track bar's delay: 280 ms ticks, the setting runs at tick 3, the timer stops after tick 9.
class FreqDebounce {
public:
    void restart() {
        m_ticks = 0;
        m_active = true;
    }
    // One timer tick; returns true when the frequency setting is due now.
    bool tick();
    bool active() const { return m_active; }

private:
    int m_ticks = 0;
    bool m_active = false;
};

// Message for a frequency outside 0 .. the maximum (max word in 0.01 Hz above 2000, else 0.1
// Hz); nothing when the value lies in range.
std::optional<QString> frequencyRangeMessage(double valueHz, uint16_t max);
