#include "CsvText.h"

#include "NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace {

bool startsFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

bool needsGuard(std::string_view text) {
  return startsFormula(text) || (!text.empty() && text.front() == '\'');
}

} // namespace

std::string guardedText(std::string_view text) {
  return needsGuard(text) ? "'" + std::string(text) : std::string(text);
}

std::string unguardedText(std::string_view text) {
  if (!text.empty() && text.front() == '\'' && needsGuard(text.substr(1)))
    text.remove_prefix(1);
  return std::string(text);
}

void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"')
      out += '"';
    out += c;
  }
  out += '"';
}

std::string numberText(double x) {
  if (!std::isfinite(x))
    return "0";
  // "-0" would come back as a zero the setters never store over their 0.
  if (x == 0)
    return "0";
  return shortestText(x);
}

std::optional<double> parseDecimal(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::string digits(text);
  if (digits.find('.') == std::string::npos)
    if (const auto comma = digits.find(','); comma != std::string::npos)
      digits[comma] = '.';
  const char* begin = digits.data();
  if (*begin == '+')
    ++begin;
  const char* const end = digits.data() + digits.size();
  // from_chars alone would take "inf", "nan" and the "0" of "0x10".
  if (begin == end ||
      !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.' || *begin == '-'))
    return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(begin, end, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
    return std::nullopt;
  return value;
}
