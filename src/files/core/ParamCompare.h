#pragma once
// Comparing two parameter sets: a drive's (read live), a parameter file's or the database
// defaults of a model. Values are compared as the register values the batch write compares
// (both words of a 32-bit parameter as one number), and shown as the drive shows them.
//
// Which parameters are compared: a drive and the defaults stand for the model's whole list, a
// file for the parameters it names (a file exported with "only modified" holds just those). So
// a file beside a drive or the defaults is compared on the file's parameters; two drives, a
// drive and the defaults, or two files on every parameter either side has. A parameter only one
// side has is a difference. Read-only values (monitoring values in the list) are a drive's state,
// not its setting: they are listed, never counted as a difference, and the defaults have none.

#include "BatchRows.h"
#include "ParamTextFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

class Device;

// One side of a comparison.
struct ParamSide {
    enum class Kind : uint8_t { Drive, File, Defaults };
    struct Entry {
        bool wide = false; // 32-bit: the low word here, the high word at the next register
        std::optional<int64_t>
            value;    // none: not known (a drive's register not read, a file value that is none)
        QString name; // the file's name of the parameter; empty for drives and defaults
    };
    Kind kind = Kind::File;
    QString label;                      // "1: A", the file's name, "database defaults"
    std::map<uint16_t, Entry> entries;  // by first register
    std::map<uint16_t, uint16_t> words; // a drive's registers as read during this comparison
    QString problem;                    // why a drive's values are missing (no answer, refused)
};

// The parameters of dev's list a comparison takes: a function number, writable or read-only
// (not write-only), and not the high word of the 32-bit parameter before it.
bool isComparedParameter(const Device& dev, size_t pos);
// A drive's side before reading: every compared parameter, no value known.
ParamSide driveSide(const Device& dev, const QString& label);
// The database defaults of dev's model (read-only values have none).
ParamSide defaultsSide(const Device& dev, const QString& label);
// The rows of a loaded parameter file; a row whose value is none ("03" rows, unreadable values)
// is there with no value known.
ParamSide fileSide(const std::vector<BatchRow>& rows, const QString& label);

// The registers a drive must be read at: both words of the compared parameters of side that
// other compares too (see above), ascending; readPlan (the parameter list's read runs) turns
// them into reads of consecutive registers.
std::vector<int> registersToRead(const ParamSide& side, const ParamSide& other);
// Takes a 03 reply to a read of count registers at address into a drive's side; false (nothing
// taken) for a reply that is not a full answer to that read.
bool takeReadReply(ParamSide& side, uint16_t address, int count, std::span<const uint8_t> reply);

enum class Presence : uint8_t { Both, LeftOnly, RightOnly };
enum class CompareMark : uint8_t { Same, Differs, Unknown };

struct CompareRow {
    uint16_t address = 0;
    QString functionNumber;
    QString name;
    QString unit;
    QString leftText; // as the drive shows it; "?" when not known, empty when the side lacks it
    QString rightText;
    std::optional<int64_t> left; // register values
    std::optional<int64_t> right;
    int code = 0; // the model's display format; 0 where it has no parameter
    bool wide = false;
    bool readOnly = false;
    Presence presence = Presence::Both;
    CompareMark mark = CompareMark::Same;
};

// The rows of two sides in ascending register order; names, units and formats from model (the
// drive, or the model a file was loaded for).
std::vector<CompareRow> compareSides(const ParamSide& left, const ParamSide& right, Device& model);

enum class CompareFilter : uint8_t { All, Different, Equal, OneSide, ReadOnly };
// A row that makes the two sets differ: values not equal or not known, or on one side only.
bool isDifference(const CompareRow& row);
bool shownUnder(const CompareRow& row, CompareFilter filter);

struct CompareSummary {
    int compared = 0; // rows that are no read-only values
    int same = 0;
    int differs = 0;
    int unknown = 0;
    int oneSide = 0;
    int readOnly = 0;
    bool equal() const { return compared > 0 && differs + unknown + oneSide == 0; }
};
CompareSummary summarise(const std::vector<CompareRow>& rows);

// Texts of the mark and presence columns: "=", "≠", "?"; "both", "left only", "right only".
QString markText(const CompareRow& row);
QString presenceText(Presence presence);
QStringList compareHeaders();
QStringList filterTexts();

// Batch rows that set a drive to the left values of rows (differences both sides have, with a
// known left value, not read-only), for the batch write window's rules. dev: the drive written.
std::vector<BatchRow> batchRowsFromLeft(const std::vector<CompareRow>& rows, Device& dev);
// The same rows as entries of a parameter text file (the left values).
std::vector<TextExportEntry> differenceEntries(const std::vector<CompareRow>& rows);
