#include "SimplexSolver.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

bool isNegligible(double& cell) {
  if (std::fabs(cell) < ZeroTolerance) {
    cell = 0.0;
    return true;
  }
  return false;
}

bool differ(double a, double b) { return std::fabs(a - b) > ZeroTolerance; }

// A cell that a reduction by a zero multiple would leave exactly as it is:
// a +0, or a finite number at or above the tolerance.
bool settledCell(double x) {
  return x == 0.0 ? !std::signbit(x) : (std::fabs(x) >= ZeroTolerance && std::isfinite(x));
}

// The dense tableau in equality form, its basic columns in the leading
// positions. Rows are pointers into one block, so swapping or removing a row
// moves no numbers.
class Tableau {
public:
  Tableau(unsigned n, unsigned m, const double* lower, const double* upper, const double* passing,
          const double* price, const double* minShare, const double* maxShare);

  bool pivotColumns(std::size_t from, std::size_t to);
  SolveResult findFeasibleBasis();
  SolveResult minimizeCost();
  void readShares(double* shares) const;

private:
  double* row(std::size_t i) const { return rows_[i]; }
  double& rhs(std::size_t i) const { return rows_[i][columns_ - 1]; }
  void swapRows(std::size_t a, std::size_t b);
  void swapColumns(std::size_t a, std::size_t b);
  void removeRow(std::size_t i);
  bool findPivot(std::size_t k);
  static void reduceCells(double* a, const double* b, double f, std::size_t from, std::size_t to);
  static bool hasCoefficient(const double* r, std::size_t from, std::size_t to);
  void reducedCosts();
  bool exchange(std::size_t leave, std::size_t e);

  unsigned n_;
  std::size_t columns_ = 0;
  std::vector<double> cells_;
  std::vector<double*> rows_;
  // A row whose every cell is settled and which holds a non-zero coefficient
  // is left untouched by a reduction with a zero factor, so that is skipped.
  std::vector<char> settled_;
  std::vector<unsigned> columnIds_;
  std::vector<double> columnCosts_;
  std::vector<double> reduced_;
  std::size_t pivots_ = 0;
  std::size_t pivotLimit_ = 0;
};

Tableau::Tableau(unsigned n, unsigned m, const double* lower, const double* upper,
                 const double* passing, const double* price, const double* minShare,
                 const double* maxShare)
    : n_(n) {
  const int sieves = static_cast<int>(m);
  int firstSieve = 0;
  for (int s = 0; s < sieves; ++s)
    if (upper[s] == 0)
      firstSieve = s;
  int lastSieve = sieves - 1;
  for (int s = 0; s < sieves; ++s)
    if (lower[s] == 1) {
      lastSieve = s;
      break;
    }
  std::vector<char> sieveUsed(m, 0);
  for (unsigned s = 0; s < m; ++s)
    for (unsigned k = 0; k < n; ++k)
      if (passing[std::size_t(k) * m + s] > ZeroTolerance)
        sieveUsed[s] = 1;

  // One row of the tableau before it exists: which coefficients, which RHS, a slack or not.
  enum class Coefs { MinusPassing, Passing, MinusOne, PlusOne, Sum };
  struct RowPlan {
    Coefs coefs;
    unsigned index; // sieve or material
    double rhs;
    bool slack;
  };
  std::vector<RowPlan> plan;
  plan.reserve(2 * m + 2 * n + 1);
  const auto sieveRows = [&](auto&& add) {
    for (int s = firstSieve; s <= lastSieve; ++s)
      add(static_cast<unsigned>(s));
  };
  sieveRows([&](unsigned s) {
    if (differ(lower[s], upper[s]) && lower[s] > 0 && sieveUsed[s])
      plan.push_back({Coefs::MinusPassing, s, -lower[s], true});
  });
  for (unsigned k = 0; k < n; ++k)
    if (differ(maxShare[k], minShare[k]) && minShare[k] > 0 && minShare[k] < 1)
      plan.push_back({Coefs::MinusOne, k, -minShare[k], true});
  sieveRows([&](unsigned s) {
    if (differ(lower[s], upper[s]) && upper[s] < 1 && sieveUsed[s])
      plan.push_back({Coefs::Passing, s, upper[s], true});
  });
  sieveRows([&](unsigned s) {
    if (!differ(lower[s], upper[s]))
      plan.push_back({Coefs::Passing, s, upper[s], false});
  });
  for (unsigned k = 0; k < n; ++k)
    if (differ(maxShare[k], minShare[k]) && maxShare[k] > 0 && maxShare[k] < 1)
      plan.push_back({Coefs::PlusOne, k, maxShare[k], true});
  plan.push_back({Coefs::Sum, 0, 1.0, false});

  std::size_t slacks = 0;
  for (const RowPlan& p : plan)
    slacks += p.slack;
  const std::size_t rowCount = plan.size();
  columns_ = slacks + n + 1;
  cells_.assign(rowCount * columns_, 0.0);
  rows_.resize(rowCount);
  settled_.assign(rowCount, 0);
  reduced_.assign(columns_, 0.0);
  columnIds_.resize(columns_);
  columnCosts_.assign(columns_, 0.0);
  for (std::size_t j = 0; j < slacks; ++j)
    columnIds_[j] = static_cast<unsigned>(n + j);
  for (unsigned k = 0; k < n; ++k) {
    columnIds_[slacks + k] = k;
    columnCosts_[slacks + k] = price[k];
  }
  columnIds_[columns_ - 1] = static_cast<unsigned>(columns_);

  std::size_t slack = 0;
  for (std::size_t i = 0; i < rowCount; ++i) {
    const RowPlan& p = plan[i];
    double* cells = rows_[i] = cells_.data() + i * columns_;
    double* shareCells = cells + slacks;
    switch (p.coefs) {
    case Coefs::MinusPassing:
      for (unsigned k = 0; k < n; ++k)
        shareCells[k] = -passing[std::size_t(k) * m + p.index];
      break;
    case Coefs::Passing:
      for (unsigned k = 0; k < n; ++k)
        shareCells[k] = passing[std::size_t(k) * m + p.index];
      break;
    case Coefs::MinusOne:
      shareCells[p.index] = -1.0;
      break;
    case Coefs::PlusOne:
      shareCells[p.index] = 1.0;
      break;
    case Coefs::Sum:
      for (unsigned k = 0; k < n; ++k)
        shareCells[k] = 1.0;
      break;
    }
    if (p.slack)
      cells[slack++] = 1.0;
    cells[columns_ - 1] = p.rhs;
  }
  // Ends any cycle of pivots that keep the cost the same.
  pivotLimit_ = 50 * (rowCount + columns_);
}

void Tableau::swapRows(std::size_t a, std::size_t b) {
  std::swap(rows_[a], rows_[b]);
  std::swap(settled_[a], settled_[b]);
}

void Tableau::swapColumns(std::size_t a, std::size_t b) {
  for (double* r : rows_)
    std::swap(r[a], r[b]);
  std::swap(columnIds_[a], columnIds_[b]);
  std::swap(columnCosts_[a], columnCosts_[b]);
}

void Tableau::removeRow(std::size_t i) {
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
  settled_.erase(settled_.begin() + static_cast<std::ptrdiff_t>(i));
}

// Brings a usable cell to T[k][k] by swapping rows or columns; false if none is left.
bool Tableau::findPivot(std::size_t k) {
  const std::size_t rowCount = rows_.size();
  while (isNegligible(row(k)[k])) {
    bool found = false;
    std::size_t fi = k;
    std::size_t fj = k;
    for (std::size_t j = k; j + 1 < columns_ && !found; ++j)
      for (std::size_t i = k; i < rowCount; ++i)
        if (!isNegligible(row(i)[j])) {
          found = true;
          fi = i;
          fj = j;
          break;
        }
    if (!found)
      return false;
    if (fj == k)
      swapRows(fi, k);
    else
      swapColumns(fj, k);
  }
  return true;
}

void Tableau::reduceCells(double* a, const double* b, double f, std::size_t from,
                          std::size_t to) {
  for (std::size_t j = from; j < to; ++j) {
    const double x = a[j] - f * b[j];
    a[j] = std::fabs(x) < ZeroTolerance ? 0.0 : x;
  }
}

bool Tableau::hasCoefficient(const double* r, std::size_t from, std::size_t to) {
  for (std::size_t j = from; j < to; ++j)
    if (r[j] != 0)
      return true;
  return false;
}

bool Tableau::pivotColumns(std::size_t from, std::size_t to) {
  const std::size_t last = columns_ - 1;
  if (to == 0)
    to = rows_.size();
  for (std::size_t k = from; k < to; ++k) {
    if (!findPivot(k))
      return false;
    double* pivotRow = row(k);
    const double pivot = pivotRow[k];
    bool clean = true;
    for (std::size_t j = 0; j < columns_; ++j) {
      pivotRow[j] = pivotRow[j] / pivot;
      clean = clean && settledCell(pivotRow[j]);
    }
    settled_[k] = clean;
    // Where the pivot row holds a zero, a settled row keeps its cell as it is, so only
    // column k and the span from the pivot row's first other non-zero need the work.
    std::size_t first = 0;
    while (first < columns_ && (first == k || pivotRow[first] == 0))
      ++first;
    for (std::size_t i = 0; i < rows_.size();) {
      if (i == k) {
        ++i;
        continue;
      }
      double* r = row(i);
      const double f = r[k];
      bool coefficients;
      if (settled_[i]) {
        if (f == 0) {
          ++i;
          continue;
        }
        reduceCells(r, pivotRow, f, first, columns_);
        if (first > k)
          reduceCells(r, pivotRow, f, k, k + 1);
        coefficients = hasCoefficient(r, first, last) || hasCoefficient(r, 0, last);
      } else {
        reduceCells(r, pivotRow, f, 0, columns_);
        coefficients = hasCoefficient(r, 0, last);
      }
      if (coefficients) {
        settled_[i] = 1;
        ++i;
        continue;
      }
      if (r[last] != 0)
        return false; // the rows contradict each other
      removeRow(i);
      --to;
    }
  }
  return true;
}

// Brings the column at position e into the basis in row leave; false when the
// elimination fails or the pivots run past the bound that ends any cycle.
bool Tableau::exchange(std::size_t leave, std::size_t e) {
  if (++pivots_ > pivotLimit_)
    return false;
  swapColumns(leave, e);
  return pivotColumns(leave, leave + 1);
}

// Phase 1: pivots on a negative cell of the first row with a negative RHS
// until every RHS is non-negative.
SolveResult Tableau::findFeasibleBasis() {
  const std::size_t last = columns_ - 1;
  bool havePrevious = false;
  std::size_t previousColumn = 0;
  std::size_t previousRow = 0;
  for (;;) {
    const std::size_t rowCount = rows_.size();
    std::size_t r = 0;
    while (r < rowCount && !(rhs(r) < 0))
      ++r;
    if (r == rowCount)
      return Solved;

    std::size_t e = rowCount;
    while (e < last && !(row(r)[e] < 0))
      ++e;
    if (e == last)
      return NoSolution;

    bool found = false;
    std::size_t leave = 0;
    double best = 0;
    for (std::size_t i = 0; i < rowCount; ++i) {
      const double cell = row(i)[e];
      if (cell == 0)
        continue;
      const double q = row(i)[last] / cell;
      if (q > 0 && (!found || q <= best)) {
        found = true;
        best = q;
        leave = i;
      }
    }
    if (!found)
      return NoSolution;

    if (havePrevious && previousColumn == e && previousRow == leave)
      return NumericFailure;
    havePrevious = true;
    previousColumn = e;
    previousRow = leave;
    if (!exchange(leave, e))
      return NumericFailure;
  }
}

// Only the non-basic columns and the cost are formed: the basic ones are 0 and unused.
void Tableau::reducedCosts() {
  const std::size_t last = columns_ - 1;
  const std::size_t rowCount = rows_.size();
  double* d = reduced_.data();
  for (std::size_t j = rowCount; j < last; ++j)
    d[j] = columnCosts_[j];
  d[last] = 0.0;
  // A basic variable of cost 0 only subtracts zeros; its row is passed over.
  for (std::size_t i = 0; i < rowCount; ++i) {
    const double c = columnCosts_[i];
    if (c == 0)
      continue;
    const double* r = row(i);
    for (std::size_t j = rowCount; j < last; ++j)
      d[j] = d[j] - c * r[j];
    d[last] = d[last] + c * r[last];
  }
}

// Phase 2: the primal simplex method with the most negative reduced cost.
SolveResult Tableau::minimizeCost() {
  const std::size_t last = columns_ - 1;
  reducedCosts();
  double z = reduced_[last];
  for (;;) {
    const std::size_t rowCount = rows_.size();
    const double* d = reduced_.data();
    std::size_t e = last;
    for (std::size_t j = rowCount; j < last; ++j)
      if (d[j] < 0 &&
          (e == last || d[j] < d[e] || (d[j] == d[e] && columnIds_[j] < columnIds_[e])))
        e = j;
    if (e == last)
      return Solved;

    bool found = false;
    std::size_t leave = 0;
    double best = 0;
    for (std::size_t i = 0; i < rowCount; ++i) {
      const double cell = row(i)[e];
      if (!(cell > 0))
        continue;
      const double q = row(i)[last] / cell;
      if (!(q >= 0))
        continue;
      if (!found || q < best || (q == best && columnIds_[i] > columnIds_[leave])) {
        found = true;
        best = q;
        leave = i;
      }
    }
    if (!found)
      return Solved;
    if (!exchange(leave, e))
      return NumericFailure;
    reducedCosts();
    const double next = reduced_[last];
    if (next > z)
      return NumericFailure;
    z = next;
  }
}

void Tableau::readShares(double* shares) const {
  const std::size_t rowCount = rows_.size();
  for (unsigned k = 0; k < n_; ++k) {
    shares[k] = 0;
    for (std::size_t p = 0; p + 1 < columns_; ++p)
      if (columnIds_[p] == k) {
        if (p < rowCount)
          shares[k] = rhs(p);
        break;
      }
  }
}

} // namespace

SolveResult solveComposition(unsigned n, unsigned m, const double* lower, const double* upper,
                             const double* passing, double* shares, const double* price,
                             const double* minShare, const double* maxShare) {
  if (n == 0)
    return NoSolution; // nothing to mix; the method needs at least one share column
  Tableau tableau(n, m, lower, upper, passing, price, minShare, maxShare);
  // Equality rows that contradict each other leave no composition at all.
  SolveResult result = tableau.pivotColumns(0, 0) ? tableau.findFeasibleBasis() : NoSolution;
  if (result == Solved)
    result = tableau.minimizeCost();
  tableau.readShares(shares);
  return result;
}
