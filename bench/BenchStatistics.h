#pragma once

#include <algorithm>
#include <vector>

// The figures every benchmark reports of its repeated runs: the middle one
// (the mean of the two middle ones for an even count) and the slowest; 0 of none.
inline double median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double slowest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
