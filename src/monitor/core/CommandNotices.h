#pragma once
// What the monitoring frame says when a command was not sent, and why; pure text rules.

#include <QString>
#include <optional>

enum class Refusal {
    QueueFull,   // ten one-shot requests are already waiting
    Duplicate,   // a request to the same register of the drive is already waiting
    LinkNotReady // the link took nothing: polling paused or the port closed
};

// "Command not sent: <reason>" in the current language.
QString commandNotSentText(Refusal why, bool english);

// Message for a frequency outside 0 .. the maximum (max word in 0.01 Hz above 2000, else 0.1
// Hz); nothing when the value lies in range.
std::optional<QString> frequencyRangeMessage(double valueHz, uint16_t max, bool english);
