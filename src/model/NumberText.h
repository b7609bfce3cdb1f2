#pragma once

#include <string>
#include <string_view>

// Number texts of the library files, the same bytes whatever the process locale.

// Appends x as "%0.4f" would print it in the C locale, at any magnitude.
void appendFixed4(std::string& out, double x);
std::string fixed4(double x);

// The longest decimal number (sign, digits, point, exponent) after leading
// white space; 0 when the text starts with none. Hexadecimal, infinity and
// NaN texts are not numbers here.
double parseNumber(std::string_view text);

// Reads up to count white-space separated numbers as "%f %f ..." does in the
// C locale, each converted to single precision. Returns how many were read.
int scanFloats(const std::string& text, float* values, int count);
