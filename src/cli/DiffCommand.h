#pragma once
// drivectl diff: two parameter sets (a drive read live, a parameter file, the database defaults)
// compared as the compare window compares them; the exit status says whether they are equal.

namespace drivectl {
struct Invocation;
int onDiff(Invocation& in);
} // namespace drivectl
