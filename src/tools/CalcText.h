#pragma once
// Number texts of the recorder and the two calculators: reading the boxes'
// texts and writing results the way the pages show them. The arithmetic
// works in extended precision (long double, 80-bit on x86-64).
//
// Formatting rounds the exact binary value; a value that lies exactly
// midway between two shown forms goes to the even digit (0.25 -> "0.2",
// 78.125 -> "78.1" with three digits).
#include <QString>
#include <stdexcept>

// A text that should hold a number does not. The message names the text as
// the user sees it; the window shows it like any escaped error.
class CalcConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Signed decimal integer; surrounding blanks are allowed. Throws when the
// text is not one or does not fit 32 bits.
int ToInteger(const QString& text);
// Real number with "." as decimal point (an exponent is allowed). Throws
// when the text is not a finite number.
double ToReal(const QString& text);
// The same without throwing: false leaves *value untouched.
bool TryInteger(const QString& text, int* value);
bool TryReal(const QString& text, double* value);

// Rounds to a whole number, halves to even.
long double RoundHalfEven(long double x);
// x * 100 rounded halves to even, divided by 100.
long double RoundTwoDecimals(long double x);

// Fixed notation with exactly `decimals` decimals ("%.1f"); no decimal point
// when decimals is 0. Minus zero shows as zero.
QString FixedText(long double x, int decimals);
// General form with up to `digits` significant digits, trailing zeros
// dropped, exponent form ("1.5E-5", "1E20") when the decimal exponent is
// below -4 or reaches `digits`.
QString GeneralText(long double x, int digits);
