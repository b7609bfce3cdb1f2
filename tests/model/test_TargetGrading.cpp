#include "Cp1251.h"
#include "TargetGrading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Reason = GradingRefusal::Reason;

std::vector<double> rising() { return {2, 5, 9, 14, 20, 28, 40, 55, 70, 85, 100}; }

std::vector<double> with(std::size_t sieve, double value) {
  std::vector<double> v = rising();
  v[sieve] = value;
  return v;
}

struct RefusalCase {
  const char* name;
  std::vector<double> values;
  std::optional<Reason> reason;
  int sieve;
  const char* words; // what the Russian text must hold (UTF-8)
};

} // namespace

// Each fault is refused with the sieve where it is, finest first, and the text
// names that sieve as the grids head it.
TEST(TargetGrading, RefusesWhatIsNoGradingNamingTheSieve) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const RefusalCase cases[] = {
      {"rising", rising(), std::nullopt, 0, ""},
      {"flat and whole", std::vector<double>(SieveCount, 100), std::nullopt, 0, ""},
      {"above 100", with(10, 100.5), Reason::OutOfRange, 10, "Сито 40 мм"},
      {"below 0", with(0, -1), Reason::OutOfRange, 0, "Сито 0.071 мм: проход должен быть от 0 до 100"},
      {"no number", with(3, nan), Reason::OutOfRange, 3, "Сито 0.63 мм"},
      {"falls", with(6, 27), Reason::Falls, 6, "Сито 5 мм: проход меньше, чем через более мелкое сито 2.5 мм"},
      {"out of range before a fall", [] { auto v = with(8, 20); v[2] = 101; return v; }(),
       Reason::OutOfRange, 2, "Сито 0.315 мм"},
      {"fewer", {2, 5, 9, 14, 20, 28, 40}, Reason::Missing, 7, "Сито 10 мм: нет значения"},
      {"none", {}, Reason::Missing, 0, "Сито 0.071 мм: нет значения"},
      {"more", [] { auto v = rising(); v.push_back(100); return v; }(), Reason::TooMany, 10,
       "После сита 40 мм лишние значения"},
  };
  for (const RefusalCase& c : cases) {
    const auto refusal = gradingRefusal(c.values);
    ASSERT_EQ(refusal.has_value(), c.reason.has_value()) << c.name;
    if (!refusal)
      continue;
    EXPECT_EQ(refusal->reason, *c.reason) << c.name;
    EXPECT_EQ(refusal->sieve, c.sieve) << c.name;
    EXPECT_NE(utf8FromCp1251(refusalText(*refusal)).find(c.words), std::string::npos)
        << c.name << ": " << utf8FromCp1251(refusalText(*refusal));
  }
}
