#pragma once
// What to tell a user whose serial port cannot be opened for lack of permission: on Linux a
// serial device belongs to a group (usually "dialout"), and the user must be a member of it.

#include <QString>

// The advice for the device file behind `portName` ("/dev/ttyUSB0", "ttyUSB0"): names the group
// that owns the file and the command that adds the user to it; when this user may open the file
// after all, the port is locked by another program, and the advice says so. Empty when the file
// does not exist or the platform has no such rule.
QString portPermissionAdvice(const QString& portName);
