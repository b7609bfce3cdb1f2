#include "NumberText.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

void appendFixed4(std::string& out, double x) {
  // Big enough for the fixed text of any double: 309 digits, sign, point and four decimals.
  char buffer[340];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 4);
  out.append(buffer, result.ptr);
}

std::string fixed4(double x) {
  std::string text;
  appendFixed4(text, x);
  return text;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Length of the longest decimal number at the start of text, 0 when there is none.
std::size_t decimalPrefix(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i]))
    ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i]))
      ++i, ++digits;
  }
  if (digits == 0)
    return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j]))
        ++j;
      i = j;
    }
  }
  return i;
}

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

} // namespace

double parseNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start]))
    ++start;
  text.remove_prefix(start);
  const std::size_t length = decimalPrefix(text);
  if (length == 0)
    return 0;
  // from_chars takes no leading plus.
  std::size_t skip = text[0] == '+' ? 1 : 0;
  double value = 0;
  const auto result = std::from_chars(text.data() + skip, text.data() + length, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Keep the C library's answer: a huge number becomes infinity, a tiny one zero.
    const std::string copy(text.substr(0, length));
    return strtod_l(copy.c_str(), nullptr, cLocale());
  }
  return value;
}

int scanFloats(const std::string& text, float* values, int count) {
  const char* position = text.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    const float value = strtof_l(position, &end, cLocale());
    if (end == position)
      return i;
    values[i] = value;
    position = end;
  }
  return count;
}
