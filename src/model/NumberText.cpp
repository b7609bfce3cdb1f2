#include "NumberText.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

void appendFixed4(std::string& out, double x) {
  // The reader takes no "inf" or "nan" text: keep the nearest number it reads back as itself.
  if (std::isnan(x))
    x = 0;
  else if (std::isinf(x))
    x = std::copysign(std::numeric_limits<double>::max(), x);
  // Big enough for the fixed text of any double: 309 digits, sign, point and four decimals.
  char buffer[340];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 4);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // "-0.0000" reads back as a zero no setter stores over its 0, so the next save
  // would write "0.0000": write that at once, and a library saves the same twice.
  const bool negativeZero =
      text[0] == '-' && text.find_first_not_of("-0.") == std::string_view::npos;
  out.append(negativeZero ? text.substr(1) : text);
}

std::string fixed4(double x) {
  std::string text;
  appendFixed4(text, x);
  return text;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether text starts with a decimal number: a sign at most, then a digit or
// a point and a digit. Infinity and NaN texts do not.
bool startsDecimal(std::string_view text) {
  const std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i < text.size() && isDigit(text[i]))
    return true;
  return i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1]);
}

// Whether text starts as strtof's hexadecimal numbers do: a sign at most, then "0x".
bool startsHexadecimal(std::string_view text) {
  const std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  return i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
}

// The texts "%0.4f" writes ("-12.3456") are nearly every number of a library.
// A significand of Digits digits at most is held exactly in Real, as is a
// power of ten of up to Decimals decimals; their quotient is then the correctly
// rounded value of the text, the very number from_chars makes of it. Anything
// longer or with an exponent is left to the caller (false, p unchanged).
template <class Real>
struct PlainDecimal;
template <>
struct PlainDecimal<double> {
  static constexpr int Digits = 15; // 10^15 < 2^53
  static constexpr int Decimals = 22;
};
template <>
struct PlainDecimal<float> {
  static constexpr int Digits = 7; // 10^7 < 2^24
  static constexpr int Decimals = 10;
};

// The value of four digit characters, or -1 when they are not all digits.
// All four at once: this is the fraction of every number the library writes.
// The sums below take the first character as the lowest byte of the word.
static_assert(std::endian::native == std::endian::little,
              "fourDigits reads four characters as one little-endian word");
int fourDigits(const char* p) {
  std::uint32_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  // A byte below '0' sets its high bit in the difference, one above '9' in the sum.
  if ((((bytes + 0x46464646u) | (bytes - 0x30303030u)) & 0x80808080u) != 0)
    return -1;
  const std::uint32_t digits = bytes - 0x30303030u;
  // Little-endian: the first digit is the lowest byte. Pairs, then the pair of pairs.
  const std::uint32_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FFu;
  return static_cast<int>((pairs * 100 + (pairs >> 16)) & 0xFFFFu);
}

template <class Real>
bool readPlainDecimal(const char*& p, const char* end, Real& value) {
  static constexpr auto powers = [] {
    std::array<Real, PlainDecimal<Real>::Decimals + 1> table{};
    Real power = 1;
    for (Real& entry : table) {
      entry = power;
      power *= 10;
    }
    return table;
  }();
  const char* q = p;
  const bool negative = q < end && *q == '-';
  q += negative;
  std::uint64_t significand = 0;
  int digits = 0;
  int decimals = 0;
  for (; q < end && isDigit(*q); ++q, ++digits)
    significand = significand * 10 + static_cast<unsigned>(*q - '0');
  if (q < end && *q == '.') {
    ++q;
    const int four = end - q >= 4 ? fourDigits(q) : -1;
    if (four >= 0) {
      significand = significand * 10000 + static_cast<unsigned>(four);
      q += 4;
      digits += 4;
      decimals = 4;
    }
    for (; q < end && isDigit(*q); ++q, ++digits, ++decimals)
      significand = significand * 10 + static_cast<unsigned>(*q - '0');
  }
  if (digits == 0 || digits > PlainDecimal<Real>::Digits ||
      decimals > PlainDecimal<Real>::Decimals || (q < end && (*q == 'e' || *q == 'E')))
    return false;
  const Real quotient = static_cast<Real>(significand) / powers[decimals];
  value = negative ? -quotient : quotient;
  p = q;
  return true;
}

locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

bool restIsBlank(const char* p, const char* end) {
  for (; p < end; ++p)
    if (!isBlank(*p))
      return false;
  return true;
}

// parseNumber's reading; stop is where the number read ends.
double parsePrefix(std::string_view text, const char*& stop) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start]))
    ++start;
  text.remove_prefix(start);
  double value = 0;
  stop = text.data();
  if (readPlainDecimal(stop, text.data() + text.size(), value))
    return value;
  if (!startsDecimal(text))
    return 0;
  // Started so, the text's longest decimal prefix is what from_chars reads by
  // itself (a library reads millions of numbers: no second pass to measure it).
  // It takes no leading plus.
  const std::size_t skip = text[0] == '+' ? 1 : 0;
  const auto result = std::from_chars(text.data() + skip, text.data() + text.size(), value);
  const auto length = static_cast<std::size_t>(result.ptr - text.data());
  stop = result.ptr;
  if (result.ec == std::errc::result_out_of_range) {
    // A number beyond the range of double reads as the nearest finite one, so
    // that what is read can be written again and read back the same; a tiny
    // one becomes what the C library makes of it (zero or subnormal).
    const std::string copy(text.substr(0, length));
    const double near = strtod_l(copy.c_str(), nullptr, cLocale());
    if (std::isinf(near))
      return near > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return near;
  }
  return value;
}

// scanFloats' reading; stop is where the last number read ends.
int scanPrefix(std::string_view text, float* values, int count, const char*& stop) {
  const char* position = text.data();
  const char* const end = position + text.size();
  stop = position;
  for (int i = 0; i < count; ++i) {
    while (position < end && isBlank(*position))
      ++position;
    // Nearly every number is plain digits; one that goes on with an x was
    // hexadecimal, which is strtof's below.
    float value = 0;
    const char* plain = position;
    if (readPlainDecimal(plain, end, value) && !(plain < end && (*plain == 'x' || *plain == 'X'))) {
      values[i] = value;
      position = stop = plain;
      continue;
    }
    // Another decimal number goes to from_chars, which rounds to the same float
    // as strtof at a fraction of its cost; hexadecimal, infinity, NaN and
    // out-of-range texts are left to strtof itself.
    const std::string_view rest(position, static_cast<std::size_t>(end - position));
    if (startsDecimal(rest) && !startsHexadecimal(rest)) {
      const std::size_t skip = rest[0] == '+' ? 1 : 0;
      const auto result = std::from_chars(position + skip, end, value);
      if (result.ec == std::errc()) {
        values[i] = value;
        position = stop = result.ptr;
        continue;
      }
    }
    // strtof wants the end of the text marked.
    const std::string copy(rest);
    char* scanned = nullptr;
    const float number = strtof_l(copy.c_str(), &scanned, cLocale());
    if (scanned == copy.c_str())
      return i;
    values[i] = number;
    position += scanned - copy.c_str();
    stop = position;
  }
  return count;
}

} // namespace

// The readers of a library call the forms that watch for leftovers, so each
// helper above has one caller and is compiled into it.
double parseNumber(std::string_view text) {
  bool leftover = false;
  return parseNumber(text, leftover);
}

double parseNumber(std::string_view text, bool& leftover) {
  const char* stop = nullptr;
  const double value = parsePrefix(text, stop);
  const char* const end = text.data() + text.size();
  if (stop != end && !restIsBlank(stop, end))
    leftover = true;
  return value;
}

int scanFloats(std::string_view text, float* values, int count) {
  bool leftover = false;
  return scanFloats(text, values, count, leftover);
}

int scanFloats(std::string_view text, float* values, int count, bool& leftover) {
  const char* stop = nullptr;
  const int read = scanPrefix(text, values, count, stop);
  const char* const end = text.data() + text.size();
  if (stop != end && !restIsBlank(stop, end))
    leftover = true;
  return read;
}

std::string shortestText(double x) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  return {text, end};
}

std::string fixedText(double x, int decimals) {
  char text[400]; // %0.80f of the largest double fits
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
  if (ec != std::errc())
    return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
  return {text, end};
}
