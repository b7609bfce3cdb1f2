#pragma once

#include <optional>
#include <string>
#include <string_view>

// The small texts of the exchange formats, shared by the readers and writers.

// The text with one apostrophe put before it when a spreadsheet would run it
// as a formula (it starts with =, +, -, @, a tab or a carriage return) or
// when it starts with an apostrophe itself; unguardedText takes exactly that
// apostrophe off again, so every text comes back as it went out.
std::string guardedText(std::string_view text);
std::string unguardedText(std::string_view text);

// Appends a CSV field, quoted when it holds a comma, a quote or a line break.
void appendCsvField(std::string& out, std::string_view text);

// The shortest decimal text with a point that reads back as exactly x; "0" for
// a NaN or an infinity, which no spreadsheet reads as a number.
std::string numberText(double x);

// A decimal number with a point or a comma, blanks around it allowed; nothing
// for anything else (no infinity, NaN or hexadecimal text).
std::optional<double> parseDecimal(std::string_view text);
