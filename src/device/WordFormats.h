#pragma once
// Register words as a generic Modbus master shows them, for devices the parameter database does
// not know: unsigned, signed, hexadecimal, binary, ASCII, and 32-bit integers and floats from two
// registers in any of the four word and byte orders; and a typed value back into the words to
// write, checked to fit.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class WordFormat { Unsigned, Signed, Hex, Binary, Ascii, Int32, UInt32, Float32 };
// Byte order of a 32-bit value over two registers: A is the most significant byte. ABCD is the
// register at the lower address holding the high word ("big-endian"); CDAB the low word first.
enum class WordOrder { ABCD, CDAB, BADC, DCBA };

// "unsigned", "signed", "hex", "binary", "ascii", "int32", "uint32", "float" (case-insensitive).
std::optional<WordFormat> wordFormatNamed(const QString& name);
std::optional<WordOrder> wordOrderNamed(const QString& name);
// The names above, for storing a choice ("float", "CDAB").
QString wordFormatName(WordFormat format);
QString wordOrderName(WordOrder order);
// Registers one value takes: 2 for the 32-bit formats, else 1.
int wordsPerValue(WordFormat format);

// The words as texts, one per value (a 32-bit value takes two words; an odd last word is shown
// on its own as unsigned).
QStringList formatWords(std::span<const uint16_t> words, WordFormat format,
                        WordOrder order = WordOrder::ABCD);
// The words to write for a typed value, or nothing with the reason in *why (not a number, does
// not fit the format's range).
std::optional<std::vector<uint16_t>> parseWordValue(const QString& text, WordFormat format,
                                                    WordOrder order = WordOrder::ABCD,
                                                    QString* why = nullptr);
