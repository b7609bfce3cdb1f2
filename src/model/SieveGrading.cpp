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

// How one sieve of the target series takes its value: a measured sieve's as
// it is, between two measured ones (the one above and the weight of the way
// from the one below), or past an end of the measured series.
struct CarryStep {
  enum class Kind { Same, Between, AboveCoarsest, BelowFinest };
  Kind kind = Kind::Same;
  int index = 0; // the measured sieve (Same) or the one above (Between)
  double t = 0;  // (ln size - ln below) / (ln above - ln below)
};

struct CarryPlan {
  SieveSet from, to;
  std::array<CarryStep, MaxSieveCount> steps{};
};

CarryStep stepFor(const SieveSet& from, double size) {
  using Kind = CarryStep::Kind;
  const int same = from.find(size);
  if (same >= 0)
    return {Kind::Same, same, 0};
  if (size > from.size(from.count() - 1))
    return {Kind::AboveCoarsest, from.count() - 1, 0};
  if (size < from.size(0))
    return {Kind::BelowFinest, 0, 0};
  int above = 1;
  while (from.size(above) < size)
    ++above;
  const double a = std::log(from.size(above - 1));
  const double b = std::log(from.size(above));
  return {Kind::Between, above, (std::log(size) - a) / (b - a)};
}

// A library's load carries every record of a series to the same other one:
// the plan of the last pair is kept, so each record costs a few additions.
const CarryPlan& planFor(const SieveSet& from, const SieveSet& to) {
  thread_local CarryPlan plan;
  thread_local bool made = false;
  if (!made || !(plan.from == from) || !(plan.to == to)) {
    plan.from = from;
    plan.to = to;
    for (int s = 0; s < to.count(); ++s)
      plan.steps[static_cast<std::size_t>(s)] = stepFor(from, to.size(s));
    made = true;
  }
  return plan;
}

} // namespace

CarriedGrading carryGrading(const SieveSet& from, std::span<const double> measured,
                            const SieveSet& to) {
  using Kind = CarryStep::Kind;
  const CarryPlan& plan = planFor(from, to);
  CarriedGrading carried;
  carried.grading.count = to.count();
  for (int s = 0; s < to.count(); ++s) {
    const CarryStep& step = plan.steps[static_cast<std::size_t>(s)];
    const std::uint16_t bit = static_cast<std::uint16_t>(1U << s);
    const double at = measured[static_cast<std::size_t>(step.index)];
    double& value = carried.grading.values[static_cast<std::size_t>(s)];
    if (step.kind == Kind::Same) {
      value = at;
      continue;
    }
    carried.interpolated |= bit;
    if (step.kind == Kind::Between) {
      const double below = measured[static_cast<std::size_t>(step.index - 1)];
      value = below + (at - below) * step.t;
    } else if (step.kind == Kind::AboveCoarsest) {
      value = at < 100 ? at : 100;
      if (at < 100)
        carried.missing |= bit;
    } else {
      value = at > 0 ? at : 0;
      if (at > 0)
        carried.missing |= bit;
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
