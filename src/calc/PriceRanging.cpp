#include "PriceRanging.h"

#include <cstddef>

namespace {

using LP = LinearProgramme;

bool rowLimit(const ProgrammeLimit& m) {
  return m.kind == LimitKind::Sieve || (m.hasLower && m.hasUpper && m.lower > m.upper);
}

double rowValue(const ProgrammeArrays& a, const ProgrammeLimit& m,
                const std::vector<double>& shares) {
  double sum = 0;
  for (const auto& [k, c] : limitCoefficients(a, m))
    sum += c * shares[static_cast<std::size_t>(k)];
  return sum;
}

// The multiplier's sign follows the side kept: ≥ 0 on a lower bound, ≤ 0 on an
// upper one, free on both (a fixed sieve) and on the sum.
void boundsOfMultiplier(bool lower, bool upper, double& low, double& high) {
  low = lower && !upper ? 0.0 : -LP::Infinity;
  high = upper && !lower ? 0.0 : LP::Infinity;
}

} // namespace

HeldBounds heldBounds(const ProgrammeArrays& a, const std::vector<ProgrammeLimit>& limits,
                      const std::vector<double>& shares) {
  HeldBounds held;
  const auto n = static_cast<std::size_t>(a.n);
  held.entryLow.assign(n, false);
  held.entryHigh.assign(n, false);
  for (std::size_t k = 0; k < n; ++k)
    held.entryLow[k] = shares[k] <= HeldTolerance;
  for (const ProgrammeLimit& m : limits) {
    const double v =
        rowLimit(m) ? rowValue(a, m, shares) : shares[static_cast<std::size_t>(m.index)];
    const bool low = m.hasLower && v <= m.lower + HeldTolerance;
    const bool high = m.hasUpper && v >= m.upper - HeldTolerance;
    held.lower.push_back(low);
    held.upper.push_back(high);
    if (rowLimit(m))
      continue;
    const auto k = static_cast<std::size_t>(m.index);
    if (m.hasLower)
      held.entryLow[k] = low;
    held.entryHigh[k] = high;
  }
  return held;
}

PriceRanging::PriceRanging(const ProgrammeArrays& a, const std::vector<ProgrammeLimit>& limits,
                           const HeldBounds& held) {
  // rows[j]: entry j's price as the multipliers make it, column by column.
  std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(a.n));
  for (std::size_t i = 0; i < limits.size(); ++i) {
    if (!rowLimit(limits[i]) || !(held.lower[i] || held.upper[i]))
      continue;
    double low = 0, high = 0;
    boundsOfMultiplier(held.lower[i], held.upper[i], low, high);
    const int y = lp_.addColumn(low, high, 0);
    for (const auto& [k, c] : limitCoefficients(a, limits[i]))
      rows[static_cast<std::size_t>(k)].emplace_back(y, c);
  }
  const int sum = lp_.addColumn(-LP::Infinity, LP::Infinity, 0);
  change_ = lp_.addColumn(-LP::Infinity, LP::Infinity, 0);
  for (int k = 0; k < a.n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    rows[u].emplace_back(sum, 1.0);
    // The reduced price, price + t - (multipliers' sum), is ≥ 0 at the least
    // share, ≤ 0 at the greatest, 0 in between, anything at both.
    const bool low = held.entryLow[u], high = held.entryHigh[u];
    const double c = a.price[k];
    lp_.addRow(rows[u], high && !low ? c : (low ? -LP::Infinity : c),
               low && !high ? c : (high ? LP::Infinity : c));
  }
}

std::optional<std::pair<double, double>> PriceRanging::range(const std::vector<int>& entries) {
  std::vector<std::pair<int, double>> column;
  for (const int k : entries)
    column.emplace_back(k, -1.0);
  lp_.setColumnCoefficients(change_, column);
  double ends[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    const double sign = side == 0 ? 1.0 : -1.0;
    lp_.setCost(change_, sign);
    // From the rows' own basis each time: started from the last one after its
    // column changed, GLPK now and then calls a feasible programme infeasible.
    lp_.forgetBasis();
    switch (lp_.solve()) {
    case LP::Status::Optimal:
      ends[side] = sign * lp_.objective();
      break;
    case LP::Status::Unbounded:
      ends[side] = -sign * LP::Infinity;
      break;
    case LP::Status::Infeasible:
    case LP::Status::Failed:
      return std::nullopt;
    }
  }
  return std::pair{ends[0], ends[1]};
}
