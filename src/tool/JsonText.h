#pragma once

#include <string>
#include <string_view>

// JSON pieces for the tool's output, the same bytes under every locale.

// A JSON string of code page 1251 bytes, as UTF-8 with the escapes JSON needs.
void appendJsonString(std::string& out, std::string_view cp1251Text);
// The shortest text that reads back as exactly x; null for an infinity or NaN,
// which JSON cannot hold.
void appendJsonNumber(std::string& out, double x);
// The same shortest text, for the tool's tables: a number a script can read back.
std::string shortestNumber(double x);
// x with a fixed count of decimals and a decimal point, whatever the locale.
std::string fixedNumber(double x, int decimals);
