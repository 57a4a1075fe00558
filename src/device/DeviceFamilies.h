#pragma once
// Drive families: fixed, space-separated lists of type codes. A device belongs to a
// family when its type code occurs as a substring of the list (so "MV3" belongs to the
// list naming "MV3E"); an empty type belongs to none.

#include <QString>

namespace family {
inline constexpr const char* kK = "KR31E MV3E KR31PE MV5E";           // water supply drives
inline constexpr const char* kKPlus = "KR31E MV3E KR31PE MV5E AC60E"; // K plus the compressor
inline constexpr const char* kAC = "AC60E";                           // compressor controller
inline constexpr const char* kWQ = "WQ20E";
inline constexpr const char* kKR32 = "KR32E";
inline constexpr const char* kDecimalKeys = "KR31E MV3E KR31PE MV5E AC60E WQ80E";
} // namespace family

// True when type is not empty and occurs in list.
bool isInFamily(const QString& type, const char* list);

// Whose fault texts a type uses, the one mapping for every reader of fault names: the built-in
// tables (the compressor's own table, the water-supply drives' table, the general one) and the
// parameter database's families of fault names ("AC60"/"AC60E", "KR31"/"KR31E", "TB20"/"TB20E").
// The water-supply list is tested first, then the compressor; KR32E and every other type use the
// general family.
enum class FaultFamily { General, WaterSupply, Compressor };
FaultFamily faultFamily(const QString& type);
// The family's name in the parameter database: the plain name holds Chinese texts, the name with
// "E" appended English ones.
QString faultFamilyName(const QString& type, bool english);
