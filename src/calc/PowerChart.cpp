#include "PowerChart.h"

#include <algorithm>
#include <cmath>

namespace PowerChart {

double axisFraction(double size) { return axisFraction(size, SieveSeries.back()); }

double axisFraction(double size, double coarsest) {
  return std::pow(std::max(size, 0.0) / coarsest, Exponent);
}

std::optional<int> nominalMaximumSieve(const Grading& passing) {
  return nominalMaximumSieve(std::span<const double>(passing));
}

std::optional<int> nominalMaximumSieve(std::span<const double> passing) {
  const int count = static_cast<int>(passing.size());
  for (int i = count - 1; i >= 0; --i) {
    if (passing[static_cast<std::size_t>(i)] < 90) {
      if (i == count - 1)
        return std::nullopt;
      return i + 1;
    }
  }
  return std::nullopt;
}

double maximumDensityPassing(double size, double nominal) {
  if (!(nominal > 0) || size >= nominal)
    return 100;
  return 100 * std::pow(std::max(size, 0.0) / nominal, Exponent);
}

} // namespace PowerChart
