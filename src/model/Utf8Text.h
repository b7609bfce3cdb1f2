#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the UTF-8 sequence at bytes[i], or 0 when the bytes there
// begin none (a stray continuation, an overlong form, a surrogate, a code
// point past U+10FFFF, a sequence cut by the end).
std::size_t utf8SequenceAt(std::string_view bytes, std::size_t i);

// The bytes as a terminal may show them: valid UTF-8 as it is, every other
// byte and every control character as \xNN, a backslash doubled. For names a
// user typed or a file system holds, which may be in any encoding.
std::string printableText(std::string_view bytes);
