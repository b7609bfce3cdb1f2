#include "PlainSimplex.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Row = std::vector<double>;

struct Plain {
  std::vector<Row> t;
  std::vector<unsigned> ids;
  std::vector<double> costs;
  std::size_t c = 0;
  std::size_t pivots = 0;
  std::size_t limit = 0;

  static bool negligible(double& x) {
    if (std::fabs(x) < ZeroTolerance) {
      x = 0;
      return true;
    }
    return false;
  }

  void swapColumns(std::size_t a, std::size_t b) {
    for (Row& r : t)
      std::swap(r[a], r[b]);
    std::swap(ids[a], ids[b]);
    std::swap(costs[a], costs[b]);
  }

  bool pivotColumns(std::size_t from, std::size_t to) {
    if (to == 0)
      to = t.size();
    for (std::size_t k = from; k < to; ++k) {
      while (negligible(t[k][k])) {
        bool found = false;
        for (std::size_t j = k; j + 1 < c && !found; ++j)
          for (std::size_t i = k; i < t.size() && !found; ++i)
            if (!negligible(t[i][j])) {
              found = true;
              if (j == k)
                std::swap(t[i], t[k]);
              else
                swapColumns(j, k);
            }
        if (!found)
          return false;
      }
      const double p = t[k][k];
      for (double& x : t[k])
        x = x / p;
      std::size_t i = 0;
      while (i < t.size()) {
        if (i == k) {
          ++i;
          continue;
        }
        const double f = t[i][k];
        bool allZero = true;
        for (std::size_t j = 0; j < c; ++j) {
          t[i][j] = t[i][j] - f * t[k][j];
          negligible(t[i][j]);
          if (j + 1 < c && t[i][j] != 0)
            allZero = false;
        }
        if (!allZero) {
          ++i;
        } else if (t[i][c - 1] != 0) {
          return false;
        } else {
          t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
          --to;
        }
      }
    }
    return true;
  }

  SolveResult phase1() {
    const std::size_t last = c - 1;
    std::size_t pe = c, pr = c;
    for (;;) {
      const std::size_t rows = t.size();
      std::size_t r = rows;
      for (std::size_t i = 0; i < rows && r == rows; ++i)
        if (t[i][last] < 0)
          r = i;
      if (r == rows)
        return Solved;
      std::size_t e = last;
      for (std::size_t j = rows; j < last && e == last; ++j)
        if (t[r][j] < 0)
          e = j;
      if (e == last)
        return NoSolution;
      std::size_t leave = rows;
      double best = 0;
      for (std::size_t i = 0; i < rows; ++i) {
        if (t[i][e] == 0)
          continue;
        const double q = t[i][last] / t[i][e];
        if (q > 0 && (leave == rows || q <= best)) {
          best = q;
          leave = i;
        }
      }
      if (leave == rows)
        return NoSolution;
      if (e == pe && leave == pr)
        return NumericFailure;
      pe = e;
      pr = leave;
      if (++pivots > limit)
        return NumericFailure;
      swapColumns(leave, e);
      if (!pivotColumns(leave, leave + 1))
        return NumericFailure;
    }
  }

  Row reducedCosts() const {
    Row d(c, 0.0);
    for (std::size_t j = 0; j + 1 < c; ++j) {
      d[j] = costs[j];
      for (std::size_t i = 0; i < t.size(); ++i)
        d[j] = d[j] - costs[i] * t[i][j];
    }
    for (std::size_t i = 0; i < t.size(); ++i)
      d[c - 1] = d[c - 1] + costs[i] * t[i][c - 1];
    return d;
  }

  SolveResult phase2() {
    const std::size_t last = c - 1;
    Row d = reducedCosts();
    double z = d[last];
    for (;;) {
      const std::size_t rows = t.size();
      std::size_t e = last;
      for (std::size_t j = rows; j < last; ++j) {
        if (!(d[j] < 0))
          continue;
        if (e == last || d[j] < d[e] || (d[j] == d[e] && ids[j] < ids[e]))
          e = j;
      }
      if (e == last)
        return Solved;
      std::size_t leave = rows;
      double best = 0;
      for (std::size_t i = 0; i < rows; ++i) {
        if (!(t[i][e] > 0))
          continue;
        const double q = t[i][last] / t[i][e];
        if (!(q >= 0))
          continue;
        if (leave == rows || q < best || (q == best && ids[i] > ids[leave])) {
          best = q;
          leave = i;
        }
      }
      if (leave == rows)
        return Solved;
      if (++pivots > limit)
        return NumericFailure;
      swapColumns(leave, e);
      if (!pivotColumns(leave, leave + 1))
        return NumericFailure;
      d = reducedCosts();
      if (d[last] > z)
        return NumericFailure;
      z = d[last];
    }
  }
};

bool apart(double a, double b) { return std::fabs(a - b) > ZeroTolerance; }

} // namespace

SolveResult plainSolveComposition(unsigned n, unsigned m, const double* lower, const double* upper,
                                  const double* passing, double* shares, const double* price,
                                  const double* minShare, const double* maxShare) {
  if (n == 0)
    return NoSolution;
  int first = 0, last = static_cast<int>(m) - 1;
  for (unsigned s = 0; s < m; ++s)
    if (upper[s] == 0)
      first = static_cast<int>(s);
  for (int s = last; s >= 0; --s)
    if (lower[s] == 1)
      last = s;
  std::vector<bool> used(m);
  for (unsigned s = 0; s < m; ++s)
    for (unsigned k = 0; k < n; ++k)
      used[s] = used[s] || passing[k * m + s] > ZeroTolerance;

  // Rows as (share coefficients, RHS, has a slack), group by group.
  struct Made {
    Row a;
    double b;
    bool slack;
  };
  std::vector<Made> made;
  const auto sieveRow = [&](unsigned s, double sign, double b, bool slack) {
    Row a(n);
    for (unsigned k = 0; k < n; ++k)
      a[k] = sign < 0 ? -passing[k * m + s] : passing[k * m + s];
    made.push_back({a, b, slack});
  };
  const auto shareRow = [&](unsigned k, double one, double b) {
    Row a(n, 0.0);
    a[k] = one;
    made.push_back({a, b, true});
  };
  for (int s = first; s <= last; ++s)
    if (apart(lower[s], upper[s]) && lower[s] > 0 && used[s])
      sieveRow(unsigned(s), -1, -lower[s], true);
  for (unsigned k = 0; k < n; ++k)
    if (apart(maxShare[k], minShare[k]) && minShare[k] > 0 && minShare[k] < 1)
      shareRow(k, -1.0, -minShare[k]);
  for (int s = first; s <= last; ++s)
    if (apart(lower[s], upper[s]) && upper[s] < 1 && used[s])
      sieveRow(unsigned(s), 1, upper[s], true);
  for (int s = first; s <= last; ++s)
    if (!apart(lower[s], upper[s]))
      sieveRow(unsigned(s), 1, upper[s], false);
  for (unsigned k = 0; k < n; ++k)
    if (apart(maxShare[k], minShare[k]) && maxShare[k] > 0 && maxShare[k] < 1)
      shareRow(k, 1.0, maxShare[k]);
  made.push_back({Row(n, 1.0), 1.0, false});

  std::size_t slacks = 0;
  for (const Made& r : made)
    slacks += r.slack;
  Plain p;
  p.c = slacks + n + 1;
  p.limit = 50 * (made.size() + p.c);
  for (std::size_t j = 0; j < slacks; ++j) {
    p.ids.push_back(static_cast<unsigned>(n + j));
    p.costs.push_back(0);
  }
  for (unsigned k = 0; k < n; ++k) {
    p.ids.push_back(k);
    p.costs.push_back(price[k]);
  }
  p.ids.push_back(static_cast<unsigned>(p.c));
  p.costs.push_back(0);
  std::size_t slack = 0;
  for (const Made& r : made) {
    Row cells(p.c, 0.0);
    if (r.slack)
      cells[slack++] = 1;
    for (unsigned k = 0; k < n; ++k)
      cells[slacks + k] = r.a[k];
    cells[p.c - 1] = r.b;
    p.t.push_back(cells);
  }

  SolveResult result = p.pivotColumns(0, 0) ? p.phase1() : NoSolution;
  if (result == Solved)
    result = p.phase2();
  for (unsigned k = 0; k < n; ++k) {
    shares[k] = 0;
    for (std::size_t j = 0; j + 1 < p.c; ++j)
      if (p.ids[j] == k && j < p.t.size())
        shares[k] = p.t[j][p.c - 1];
  }
  return result;
}
