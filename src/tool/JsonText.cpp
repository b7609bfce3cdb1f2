#include "JsonText.h"

#include "Cp1251.h"

#include <charconv>
#include <cmath>

void appendJsonString(std::string& out, std::string_view cp1251Text) {
  out += '"';
  for (const char c : utf8FromCp1251(cp1251Text)) {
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

std::string shortestNumber(double x) {
  char text[32];
  // to_chars ignores the locale: a Russian decimal comma never gets in.
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  return {text, end};
}

void appendJsonNumber(std::string& out, double x) {
  out += std::isfinite(x) ? shortestNumber(x) : std::string("null");
}

std::string fixedNumber(double x, int decimals) {
  char text[400];
  const auto end =
      std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals).ptr;
  return {text, end};
}
