#pragma once
// What a window says when a command was not sent, and why.

#include "CommandQueues.h"

#include <QString>

// "Command not sent: <reason>" in the current language.
QString commandNotSentText(QueueRefusal why);
