#include "LinearModel.h"

#include <cmath>

namespace {

bool differ(double a, double b) { return std::fabs(a - b) > ZeroTolerance; }

} // namespace

double ModelRow::coefficient(const CompositionProblem& problem, unsigned k) const {
  switch (kind) {
  case Sieve:
    return problem.passingAt(k, index);
  case Share:
    return k == index ? 1.0 : 0.0;
  case Sum:
    break;
  }
  return 1.0;
}

double ModelRow::value(const CompositionProblem& problem, const std::vector<double>& shares) const {
  double sum = 0;
  for (unsigned k = 0; k < problem.n; ++k)
    sum += coefficient(problem, k) * shares[k];
  return sum;
}

std::vector<ModelRow> modelRows(const CompositionProblem& p) {
  std::vector<ModelRow> rows;
  int first = 0;
  int last = static_cast<int>(p.m) - 1;
  for (unsigned s = 0; s < p.m; ++s)
    if (p.upper[s] == 0)
      first = static_cast<int>(s);
  for (unsigned s = p.m; s-- > 0;)
    if (p.lower[s] == 1)
      last = static_cast<int>(s);
  for (int si = first; si <= last; ++si) {
    const auto s = static_cast<unsigned>(si);
    ModelRow row{ModelRow::Sieve, s};
    if (!differ(p.lower[s], p.upper[s])) {
      row.hasLower = row.hasUpper = true;
      row.lower = row.upper = p.upper[s];
    } else {
      bool used = false;
      for (unsigned k = 0; k < p.n; ++k)
        used = used || p.passingAt(k, s) > ZeroTolerance;
      if (!used)
        continue;
      row.hasLower = p.lower[s] > 0;
      row.hasUpper = p.upper[s] < 1;
      row.lower = p.lower[s];
      row.upper = p.upper[s];
    }
    if (row.hasLower || row.hasUpper)
      rows.push_back(row);
  }
  for (unsigned k = 0; k < p.n; ++k) {
    if (!differ(p.maxShare[k], p.minShare[k]))
      continue;
    ModelRow row{ModelRow::Share, k};
    row.hasLower = p.minShare[k] > 0 && p.minShare[k] < 1;
    row.hasUpper = p.maxShare[k] > 0 && p.maxShare[k] < 1;
    row.lower = p.minShare[k];
    row.upper = p.maxShare[k];
    if (row.hasLower || row.hasUpper)
      rows.push_back(row);
  }
  ModelRow sum{ModelRow::Sum, 0, true, true, 1.0, 1.0};
  rows.push_back(sum);
  return rows;
}
