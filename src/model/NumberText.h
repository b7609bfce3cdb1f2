#pragma once

#include <string>
#include <string_view>

// Number texts of the library files, the same bytes whatever the process locale.

// Appends x as "%0.4f" would print it in the C locale, at any magnitude; but
// never "-0.0000", "inf" or "nan", which parseNumber would not read back as x
// (they become "0.0000", the largest finite number and "0.0000").
void appendFixed4(std::string& out, double x);
std::string fixed4(double x);

// The shortest text that reads back as exactly x, with a point whatever the locale.
std::string shortestText(double x);
// x with a fixed count of decimals (at most 80) and a point whatever the locale,
// as "%0.Nf" prints it in the C locale.
std::string fixedText(double x, int decimals);

// The longest decimal number (sign, digits, point, exponent) after leading
// white space; 0 when the text starts with none. Hexadecimal, infinity and
// NaN texts are not numbers here, and a number beyond the range of double
// reads as the largest finite one of its sign.
double parseNumber(std::string_view text);
// The same, and sets leftover when anything but white space follows what was
// read (a decimal comma, a NUL, other text): the value read then says less
// than the line did.
double parseNumber(std::string_view text, bool& leftover);

// Reads up to count white-space separated numbers as "%f %f ..." does in the
// C locale, each converted to single precision. Returns how many were read.
int scanFloats(std::string_view text, float* values, int count);
// The same, and sets leftover when anything but white space follows the last
// number read.
int scanFloats(std::string_view text, float* values, int count, bool& leftover);

// Lines of numbers (a norm's bounds, an entry's share and limits) this long or
// longer are skipped by the record readers.
inline constexpr std::size_t LongNumbersLine = 127;

// Ids and names longer than this are damage, not data: the program's one-line
// fields take 32,767 characters at most, and a window cannot lay out a line
// of a gigabyte.
inline constexpr std::size_t LongTextLine = 32768;
