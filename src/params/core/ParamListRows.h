#pragma once
// The rows of the parameter list, without widgets: one row per parameter of a group (or of a
// search result) with the eleven cells the grid shows, the update of shown values from a read
// reply, and the rule that marks a changed value.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

class Device;
struct ParamRow;

// Grid columns; the last two are hidden working columns every row operation relies on.
namespace plcol {
constexpr int FunctionNumber = 0;
constexpr int Name = 1;
constexpr int Value = 2;
constexpr int Unit = 3;
constexpr int Default = 4;
constexpr int Max = 5;
constexpr int Min = 6;
constexpr int Access = 7;
constexpr int Kind = 8;
constexpr int Code = 9;
constexpr int Address = 10;
constexpr int Count = 11;
} // namespace plcol

using ParamListRow = std::array<QString, plcol::Count>;

// The nine visible headers in the interface language.
QStringList paramListHeaders();

// The entries of the group at base (addresses base..base+99 with a function number), in address
// order. Value "-.-" when not read yet; the default is empty for write-only and read-only entries.
std::vector<ParamListRow> groupRows(const Device& dev, uint16_t base);
// Rows of a search result (values empty until read; the default shown for every code).
std::vector<ParamListRow> searchRows(const QList<ParamRow>& found);

// Register address of each row for the read pass (kNoRowAddress when column 10 is not a number).
std::vector<int> rowAddresses(const std::vector<ParamListRow>& rows);

// Index of the row at a register address (rows in ascending address order), -1 when none.
int rowOfAddress(const std::vector<ParamListRow>& rows, uint16_t address);

// A read reply of count registers from address: the value cells of the rows from the one at
// address on, count rows at most, stopping at the first register without a value. Returns the
// indexes of the rows changed (none when no row stands at the address).
std::vector<int> applyReadReply(Device& dev, std::vector<ParamListRow>& rows, uint16_t address, int count);

// A value differs from its default and is worth pointing out: read, with a default, and the
// parameter has no kind (factory-corrected, study, model-dependent and monitoring values vary by nature).
bool valueChanged(const ParamListRow& row);

// The first two characters of a group selector item ("P0 基本功能组" gives "P0").
QString groupKeyOf(const QString& item);
