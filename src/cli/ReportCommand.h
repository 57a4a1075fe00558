#pragma once
// drivectl report: the commissioning report of one drive or several as a PDF, the same report
// the desktop program writes.

namespace drivectl {
struct Invocation;
int onReport(Invocation& in);
} // namespace drivectl
