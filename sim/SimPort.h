#pragma once
// Entry points the program uses to open the built-in simulated bus by its port name.

#include "CommPort.h"

#include <QString>
#include <memory>

// The port name that selects the simulated bus.
inline constexpr const char* kSimPortName = "SIM";
bool isSimPortName(const QString& name);

// A port with the default simulated bus: station 1 TB20, station 2 KR31E, station 3 AC60E, set up
// to take commands and set-points from the link. Parameters come from
// <programDir>/Lst/InverterD.jpg when that file exists, otherwise from the built-in sets.
std::unique_ptr<CommPort> makeSimPort(const QString& programDir);
