#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversions between UTF-8 and code page 1251, the byte form of every text
// in the model and the library files. Qt-free, for literals and the office.

// The code page 1251 bytes of a UTF-8 text; characters the code page lacks become '?'.
// Meant for the program's own literals, which it can always hold.
std::string cp1251(std::string_view utf8);

// The same, but refusing a text the code page cannot hold (or invalid UTF-8).
std::optional<std::string> toCp1251(std::string_view utf8);

// The UTF-8 text of code page 1251 bytes.
std::string utf8FromCp1251(std::string_view bytes);
