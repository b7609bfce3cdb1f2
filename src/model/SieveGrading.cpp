#include "SieveGrading.h"

#include "Cp1251.h"
#include "NumberText.h"

#include <algorithm>
#include <cmath>

bool SieveGrading::operator==(const SieveGrading& other) const {
  return count == other.count &&
         std::equal(values.begin(), values.begin() + count, other.values.begin());
}

SieveGrading sieveGrading(std::span<const double> passing) {
  SieveGrading grading;
  grading.count = static_cast<int>(std::min<std::size_t>(passing.size(), MaxSieveCount));
  std::copy_n(passing.begin(), grading.count, grading.values.begin());
  return grading;
}

int CarriedGrading::firstMissing() const {
  for (int s = 0; s < grading.count; ++s)
    if (isMissing(s))
      return s;
  return -1;
}

namespace {

// The value at size between the measured sieves below and above it.
double between(const SieveSet& from, std::span<const double> measured, int above, double size) {
  const int below = above - 1;
  const double a = std::log(from.size(below));
  const double b = std::log(from.size(above));
  const double t = (std::log(size) - a) / (b - a);
  const double pa = measured[static_cast<std::size_t>(below)];
  const double pb = measured[static_cast<std::size_t>(above)];
  return pa + (pb - pa) * t;
}

} // namespace

CarriedGrading carryGrading(const SieveSet& from, std::span<const double> measured,
                            const SieveSet& to) {
  CarriedGrading carried;
  carried.grading.count = to.count();
  const int last = from.count() - 1;
  for (int s = 0; s < to.count(); ++s) {
    const double size = to.size(s);
    const std::uint16_t bit = static_cast<std::uint16_t>(1U << s);
    double& value = carried.grading.values[static_cast<std::size_t>(s)];
    const int same = from.find(size);
    if (same >= 0) {
      value = measured[static_cast<std::size_t>(same)];
      continue;
    }
    carried.interpolated |= bit;
    if (size > from.size(last)) {
      value = measured[static_cast<std::size_t>(last)];
      if (value < 100)
        carried.missing |= bit;
      else
        value = 100;
    } else if (size < from.size(0)) {
      value = measured[0];
      if (value > 0)
        carried.missing |= bit;
      else
        value = 0;
    } else {
      int above = 1;
      while (from.size(above) < size)
        ++above;
      value = between(from, measured, above, size);
    }
  }
  return carried;
}

std::string missingValueText(const std::string& materialName, double size, const SieveSet& from,
                             std::span<const double> measured) {
  const int last = from.count() - 1;
  const std::string sieve = "сито " + shortestText(size) + " мм";
  if (size > from.size(last))
    return materialName +
           cp1251(": нет значения на " + sieve + " — материал просеян лишь до " +
                  shortestText(from.size(last)) + " мм, а через него проходит " +
                  fixedText(measured[static_cast<std::size_t>(last)], 2) + " %, не 100.");
  return materialName + cp1251(": нет значения на " + sieve + " — материал просеян лишь с " +
                               shortestText(from.size(0)) + " мм, а через него проходит " +
                               fixedText(measured[0], 2) + " %, не 0.");
}
