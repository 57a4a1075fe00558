#pragma once
// drivectl export and apply: a drive's parameter set to a parameter file and back, with the
// readout's and the batch window's own rules and file formats.

namespace drivectl {
struct Invocation;
int onExport(Invocation& in);
int onApply(Invocation& in);
} // namespace drivectl
