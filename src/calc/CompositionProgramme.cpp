#include "CompositionProgramme.h"

#include "SimplexSolver.h"

#include <cmath>

namespace {

using LP = LinearProgramme;

bool differ(double a, double b) { return std::fabs(a - b) > ZeroTolerance; }

bool sieveUsed(const ProgrammeArrays& a, int s) {
  for (int k = 0; k < a.n; ++k)
    if (a.passingAt(k, s) > ZeroTolerance)
      return true;
  return false;
}

void addSieveLimits(const ProgrammeArrays& a, std::vector<ProgrammeLimit>& limits) {
  int first = 0, last = a.m - 1;
  for (int s = 0; s < a.m; ++s)
    if (a.upper[s] == 0)
      first = s;
  for (int s = a.m; s-- > 0;)
    if (a.lower[s] == 1)
      last = s;
  for (int s = first; s <= last; ++s) {
    ProgrammeLimit row{LimitKind::Sieve, s};
    if (!differ(a.lower[s], a.upper[s])) {
      row.hasLower = row.hasUpper = true;
      row.lower = row.upper = a.upper[s];
    } else {
      if (!sieveUsed(a, s))
        continue;
      row.hasLower = a.lower[s] > 0;
      row.hasUpper = a.upper[s] < 1;
      row.lower = a.lower[s];
      row.upper = a.upper[s];
    }
    if (row.hasLower || row.hasUpper)
      limits.push_back(row);
  }
}

bool crossing(const ProgrammeLimit& m) { return m.hasLower && m.hasUpper && m.lower > m.upper; }

} // namespace

std::vector<ProgrammeLimit> programmeLimits(const ProgrammeArrays& a) {
  std::vector<ProgrammeLimit> limits;
  addSieveLimits(a, limits);
  for (int k = 0; k < a.n; ++k) {
    if (!differ(a.maxShare[k], a.minShare[k]))
      continue;
    ProgrammeLimit row{LimitKind::Share, k};
    row.hasLower = a.minShare[k] > 0 && a.minShare[k] < 1;
    row.hasUpper = a.maxShare[k] > 0 && a.maxShare[k] < 1;
    row.lower = a.minShare[k];
    row.upper = a.maxShare[k];
    if (row.hasLower || row.hasUpper)
      limits.push_back(row);
  }
  return limits;
}

std::vector<std::pair<int, double>> limitCoefficients(const ProgrammeArrays& a,
                                                      const ProgrammeLimit& limit) {
  if (limit.kind == LimitKind::Share)
    return {{limit.index, 1.0}};
  std::vector<std::pair<int, double>> row;
  for (int k = 0; k < a.n; ++k)
    row.emplace_back(k, a.passingAt(k, limit.index));
  return row;
}

int addSumRow(LP& lp, int entries) {
  std::vector<std::pair<int, double>> ones;
  for (int k = 0; k < entries; ++k)
    ones.emplace_back(k, 1.0);
  return lp.addRow(ones, 1.0, 1.0);
}

void buildCostProgramme(CostProgramme& model, const ProgrammeArrays& a) {
  model.limits = programmeLimits(a);
  std::vector<double> low(static_cast<std::size_t>(a.n), 0.0);
  std::vector<double> high(low.size(), LP::Infinity);
  for (const ProgrammeLimit& m : model.limits) {
    if (m.kind == LimitKind::Share && !crossing(m)) {
      if (m.hasLower)
        low[static_cast<std::size_t>(m.index)] = m.lower;
      if (m.hasUpper)
        high[static_cast<std::size_t>(m.index)] = m.upper;
    }
  }
  for (int k = 0; k < a.n; ++k)
    model.lp.addColumn(low[static_cast<std::size_t>(k)], high[static_cast<std::size_t>(k)],
                       a.price[k]);
  for (const ProgrammeLimit& m : model.limits) {
    int row = -1, second = -1;
    if (m.kind == LimitKind::Sieve || crossing(m)) {
      const double lo = m.hasLower ? m.lower : -LP::Infinity;
      const double hi = m.hasUpper ? m.upper : LP::Infinity;
      if (crossing(m)) {
        row = model.lp.addRow(limitCoefficients(a, m), lo, LP::Infinity);
        second = model.lp.addRow(limitCoefficients(a, m), -LP::Infinity, hi);
      } else {
        row = model.lp.addRow(limitCoefficients(a, m), lo, hi);
      }
    }
    model.rowOf.push_back(row);
    model.secondOf.push_back(second);
  }
  addSumRow(model.lp, a.n);
}
