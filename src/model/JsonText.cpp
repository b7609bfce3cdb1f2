/*
 * Appends JSON values to a caller's string; code page 1251 text is converted to UTF-8 first, then
 * quoted by the same code as text already in UTF-8.
 */
#include "JsonText.h"

#include "Cp1251.h"
#include "NumberText.h"

#include <cmath>

void appendJsonUtf8(std::string& out, std::string_view utf8Text) {
  out += '"';
  for (const char c : utf8Text) {
    // A signed char would put bytes from 0x80 up below 0x20 and escape them.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void appendJsonString(std::string& out, std::string_view cp1251Text) {
  appendJsonUtf8(out, utf8FromCp1251(cp1251Text));
}

void appendJsonNumber(std::string& out, double x) {
  out += std::isfinite(x) ? shortestText(x) : std::string("null");
}
