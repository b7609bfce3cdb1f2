#pragma once

#include <string>
#include <string_view>

// JSON pieces for the tools' and the analysis' output, the same bytes under every locale.

// A JSON string of code page 1251 bytes, as UTF-8 with the escapes JSON needs.
void appendJsonString(std::string& out, std::string_view cp1251Text);
// The same for a text already in UTF-8.
void appendJsonUtf8(std::string& out, std::string_view utf8Text);
// The shortest text that reads back as exactly x; null for an infinity or NaN,
// which JSON cannot hold.
void appendJsonNumber(std::string& out, double x);
