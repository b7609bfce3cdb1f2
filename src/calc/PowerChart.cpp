#include "PowerChart.h"

#include <algorithm>
#include <cmath>

namespace PowerChart {

double axisFraction(double size) {
  return std::pow(std::max(size, 0.0) / SieveSeries.back(), Exponent);
}

std::optional<int> nominalMaximumSieve(const Grading& passing) {
  for (int i = SieveCount - 1; i >= 0; --i) {
    if (passing[i] < 90) {
      if (i == SieveCount - 1)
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
