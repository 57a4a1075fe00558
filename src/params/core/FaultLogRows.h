#pragma once
// The rows of the fault log grid: one per message-log entry, plain messages and drive fault
// records alike, in 13 columns.

#include <QString>
#include <QStringList>

struct LogEntry;
class Device;

namespace faultlog {
inline constexpr int kColumns = 13;
inline constexpr int kShownColumn = 4; // "True"/"False": the entry takes part in the banner
QStringList headers();
// Cells of the entry at 0-based position index. Without its own text a record shows the
// built-in Chinese fault text for dev's family (empty without a device).
QStringList rowCells(const LogEntry& entry, int index, const Device* dev);
} // namespace faultlog
