#include "TargetGrading.h"

#include "Cp1251.h"

#include <algorithm>
#include <cmath>

std::optional<GradingRefusal> gradingRefusal(const std::vector<double>& values) {
  return gradingRefusal(values, defaultSieves());
}

std::string refusalText(const GradingRefusal& refusal) {
  return refusalText(refusal, defaultSieves());
}

std::optional<GradingRefusal> gradingRefusal(const std::vector<double>& values,
                                             const SieveSet& sieves) {
  using Reason = GradingRefusal::Reason;
  const std::size_t sieveCount = static_cast<std::size_t>(sieves.count());
  const std::size_t count = std::min<std::size_t>(values.size(), sieveCount);
  for (std::size_t s = 0; s < count; ++s) {
    const double x = values[s];
    // Written so that a value that is no number is out of range too.
    if (!(x >= 0 && x <= 100))
      return GradingRefusal{Reason::OutOfRange, static_cast<int>(s)};
    if (s > 0 && x < values[s - 1])
      return GradingRefusal{Reason::Falls, static_cast<int>(s)};
  }
  if (values.size() < sieveCount)
    return GradingRefusal{Reason::Missing, static_cast<int>(values.size())};
  if (values.size() > sieveCount)
    return GradingRefusal{Reason::TooMany, static_cast<int>(sieveCount) - 1};
  return std::nullopt;
}

std::string refusalText(const GradingRefusal& refusal, const SieveSet& sieves) {
  using Reason = GradingRefusal::Reason;
  const std::string count = std::to_string(sieves.count());
  const std::string sieve = sieves.label(refusal.sieve);
  switch (refusal.reason) {
  case Reason::OutOfRange:
    return cp1251("Сито " + sieve + " мм: проход должен быть от 0 до 100 %.");
  case Reason::Falls:
    return cp1251("Сито " + sieve + " мм: проход меньше, чем через более мелкое сито " +
                  sieves.label(refusal.sieve - 1) + " мм.");
  case Reason::Missing:
    return cp1251("Сито " + sieve + " мм: нет значения; нужно " + count +
                  " значений, по одному на сито.");
  case Reason::TooMany:
    return cp1251("После сита " + sieve + " мм лишние значения; нужно " +
                  count + ", по одному на сито.");
  }
  return {};
}

Grading envelopeMiddle(const Grading& lower, const Grading& upper) {
  Grading middle{};
  for (int s = 0; s < SieveCount; ++s)
    middle[s] = (lower[s] + upper[s]) * 0.5;
  return middle;
}

SieveGrading envelopeMiddleOn(std::span<const double> lower, std::span<const double> upper) {
  SieveGrading middle;
  middle.count =
      static_cast<int>(std::min({lower.size(), upper.size(), std::size_t{MaxSieveCount}}));
  for (int s = 0; s < middle.count; ++s)
    middle.values[static_cast<std::size_t>(s)] =
        (lower[static_cast<std::size_t>(s)] + upper[static_cast<std::size_t>(s)]) * 0.5;
  return middle;
}
