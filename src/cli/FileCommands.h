#pragma once
// drivectl export and apply: a drive's parameter set to a parameter file and back, with the
// readout's and the batch window's own rules and file formats.

#include <QString>
#include <vector>

class Device;
struct BatchRow;

namespace drivectl {
struct Invocation;
// Loads a parameter file's rows (said when it cannot); problems counts the entries that are
// reported and never written (unreadable lines, repeated registers, workbook values that do
// not fit the drive).
bool loadRows(const QString& path, Device* dev, std::vector<BatchRow>* rows, QString* model, int* problems);
int onExport(Invocation& in);
int onApply(Invocation& in);
} // namespace drivectl
