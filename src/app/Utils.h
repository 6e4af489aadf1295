#pragma once
// Text helpers shared by every subsystem: hex text and bytes, splitting,
// value lists of the device profiles, bit texts. No state.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

// 0..15 for a hex digit of either case, -1 for anything else.
int HexDigitValue(char c);

// Converts NUL-terminated hex text into out (capacity bytes). Returns the byte
// count, -1 (shorter than 2, a bad digit, or more bytes than capacity; bytes
// before a bad digit are already written, nothing is written past capacity)
// or -2 (odd length).
int HexToBytes(const char* text, uint8_t* out, size_t capacity);

// Writes 2*count upper-case hex digits and a NUL into out (2*count+1 bytes).
int BytesToHex(const uint8_t* data, int count, char* out);
QString BytesToHex(const uint8_t* data, int count);

// Splits text at delimiter. One-character delimiters: strict, empty items
// kept, quoted items honoured, count unused. Longer delimiters: see count.
QStringList SplitText(const QString& delimiter, const QString& text, int count = 0);

// A value list that cannot be expanded: a number that is not a number, a
// range without its step, or a range that would not end or is too large.
class ValueListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Entries of a profile value list ("a|b", "0-10/0.5", mixed). Throws
// ValueListError for a bound or step that is no number, a range without a
// step, a step that is not above zero or too small to move a 32-bit float,
// and a range of more than 10000 entries. Numbers are read and written with
// '.', whatever the locale; range entries carry one decimal.
QStringList ExpandValueList(const QString& text);

// Eight characters '0'/'1', least significant bit first.
QString ByteToBinaryText(int value);
