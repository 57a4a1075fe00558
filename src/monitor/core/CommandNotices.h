#pragma once
// What the monitoring frame says when a command was not sent, and why; pure text rules.

#include "CommandQueues.h"

#include <QString>
#include <optional>

// "Command not sent: <reason>" in the current language.
QString commandNotSentText(QueueRefusal why);

// Message for a frequency outside 0 .. the maximum (max word in 0.01 Hz above 2000, else 0.1
// Hz); nothing when the value lies in range.
std::optional<QString> frequencyRangeMessage(double valueHz, uint16_t max);
