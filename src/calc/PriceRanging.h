#pragma once

#include "CompositionProgramme.h"

#include <optional>
#include <utility>
#include <vector>

// Which bounds a composition keeps, read off its shares: the ground of every
// statement the analysis makes about that composition rather than another
// optimum of the same cost.
struct HeldBounds {
  // Per limit of programmeLimits: whether the shares lie on its lower, upper side.
  std::vector<bool> lower, upper;
  // Per entry: at its least share (its limit, or nothing), at its greatest.
  std::vector<bool> entryLow, entryHigh;
};

// Shares count as on a bound within this: the solver's shares carry its rounding.
inline constexpr double HeldTolerance = 1e-9;

HeldBounds heldBounds(const ProgrammeArrays& a, const std::vector<ProgrammeLimit>& limits,
                      const std::vector<double>& shares);

// The prices at which given shares stay optimal. The shares are optimal at a
// price vector exactly when multipliers of the bounds they keep price every
// entry right (dearer than the mix's shadow price where a share sits at its
// least, cheaper where at its greatest, equal in between): a small programme in
// those multipliers and the change t of one material's price, whose least and
// greatest t are the range. It depends on the shares only, never on which basis
// another solver ends in, so ties and degenerate vertices are told truly.
class PriceRanging {
public:
  PriceRanging(const ProgrammeArrays& a, const std::vector<ProgrammeLimit>& limits,
               const HeldBounds& held);
  PriceRanging(const PriceRanging&) = delete;
  PriceRanging& operator=(const PriceRanging&) = delete;

  // The least and greatest change of the price of the given entries (one
  // material, listed once or more) that keeps the shares optimal, ±Infinity
  // where open; none when the shares are not optimal at today's prices.
  std::optional<std::pair<double, double>> range(const std::vector<int>& entries);

private:
  LinearProgramme lp_;
  int change_ = -1; // the column of t
};
