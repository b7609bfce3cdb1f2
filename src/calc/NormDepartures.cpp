#include "NormDepartures.h"

#include "Material.h"
#include "Receipt.h"

#include <algorithm>
#include <cmath>

namespace {

// The solver's tolerance on a bound, 1e-10 of a fraction, in percent.
constexpr double Rounding = 1e-8;

} // namespace

std::vector<SieveDeparture> normDepartures(const Grading& mix, const Grading& lower,
                                           const Grading& upper) {
  std::vector<SieveDeparture> out;
  for (int s = 0; s < SieveCount; ++s) {
    const double low = std::min(lower[s], upper[s]);
    const double high = std::max(lower[s], upper[s]);
    if (mix[s] < low - Rounding || mix[s] > high + Rounding)
      out.push_back({s, mix[s], low, high});
  }
  return out;
}

std::vector<SieveDeparture> normDepartures(const Receipt& receipt) {
  if (!receipt.norm())
    return {};
  return normDepartures(receipt.mixPassing(), receipt.envelopeLower(), receipt.envelopeUpper());
}

Grading mixPassingWith(const Receipt& receipt, const std::vector<double>& shares) {
  Grading mix{};
  const auto& entries = receipt.entries();
  for (int s = 0; s < SieveCount; ++s) {
    double sum = 0;
    for (std::size_t k = 0; k < entries.size() && k < shares.size(); ++k)
      sum += entries[k].material->passing()[s] * clampTo(shares[k] * 100, 0, 100);
    mix[s] = sum * 0.01;
  }
  return mix;
}
