// The method behind solveComposition. This file is compiled once for the baseline
// instruction set and once more each with AVX and AVX-512, into the namespace
// KORVELL_SIMPLEX_VARIANT; all give the same bits, as every vector element is rounded
// like the scalar operation.
#include "SimplexMethod.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The vector kernels this build's instruction set allows. KORVELL_SIMPLEX_SCALAR
// leaves them out, so that the scalar forms, which no x86-64 build would otherwise
// compile, are built and tested against the plain transcription too.
#if !defined(KORVELL_SIMPLEX_SCALAR)
#if defined(__AVX__)
#define SIMPLEX_AVX_KERNELS
#endif
#if defined(__AVX512F__)
#define SIMPLEX_AVX512_KERNELS
#endif
#if defined(__SSE2__)
#define SIMPLEX_SSE2_KERNELS
#endif
#endif

#if defined(SIMPLEX_SSE2_KERNELS)
#include <immintrin.h>
#endif

#ifndef KORVELL_SIMPLEX_VARIANT
#define KORVELL_SIMPLEX_VARIANT simplex_baseline
#endif
#include <memory_resource>
#include <utility>
#include <vector>

namespace KORVELL_SIMPLEX_VARIANT {
namespace {

// Rows are laid out in blocks of cells on aligned boundaries, so the elimination runs
// on whole vectors; each element is rounded exactly as the scalar operation rounds it.
constexpr std::size_t Block = 4;

double* alignedBlock(double* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t bytes = Block * sizeof(double);
  return reinterpret_cast<double*>((address + bytes - 1) / bytes * bytes);
}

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

// Of the cells in whole aligned blocks (begin and end multiples of Block): whether one
// is above the tolerance, whether one is not 0, and whether all are settled.
struct CellFacts {
  bool aboveTolerance;
  bool nonzero;
  bool settled;
};

CellFacts factsOf(const double* a, std::size_t begin, std::size_t end) {
#if defined(SIMPLEX_AVX_KERNELS)
  const __m256d tolerance = _mm256_set1_pd(ZeroTolerance);
  const __m256d infinity = _mm256_set1_pd(HUGE_VAL);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d zero = _mm256_setzero_pd();
  __m256d above = zero;
  __m256d nonzero = zero;
  __m256d unsettled = zero;
  for (std::size_t j = begin; j < end; j += 4) {
    const __m256d x = _mm256_load_pd(a + j);
    const __m256d magnitude = _mm256_andnot_pd(sign, x);
    const __m256d isZero = _mm256_cmp_pd(x, zero, _CMP_EQ_OQ);
    const __m256d ordinary = _mm256_and_pd(_mm256_cmp_pd(magnitude, tolerance, _CMP_GE_OQ),
                                           _mm256_cmp_pd(magnitude, infinity, _CMP_LT_OQ));
    above = _mm256_or_pd(above, _mm256_cmp_pd(x, tolerance, _CMP_GT_OQ));
    nonzero = _mm256_or_pd(nonzero, _mm256_cmp_pd(x, zero, _CMP_NEQ_UQ));
    unsettled = _mm256_or_pd(unsettled, _mm256_andnot_pd(_mm256_or_pd(ordinary, isZero), sign));
  }
  return {_mm256_movemask_pd(above) != 0, _mm256_movemask_pd(nonzero) != 0,
          _mm256_movemask_pd(unsettled) == 0};
#elif defined(SIMPLEX_SSE2_KERNELS)
  const __m128d tolerance = _mm_set1_pd(ZeroTolerance);
  const __m128d infinity = _mm_set1_pd(HUGE_VAL);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d zero = _mm_setzero_pd();
  __m128d above = zero;
  __m128d nonzero = zero;
  __m128d unsettled = zero;
  for (std::size_t j = begin; j < end; j += 2) {
    const __m128d x = _mm_load_pd(a + j);
    const __m128d magnitude = _mm_andnot_pd(sign, x);
    const __m128d isZero = _mm_cmpeq_pd(x, zero);
    const __m128d ordinary =
        _mm_and_pd(_mm_cmpge_pd(magnitude, tolerance), _mm_cmplt_pd(magnitude, infinity));
    above = _mm_or_pd(above, _mm_cmpgt_pd(x, tolerance));
    nonzero = _mm_or_pd(nonzero, _mm_cmpneq_pd(x, zero));
    unsettled = _mm_or_pd(unsettled, _mm_andnot_pd(_mm_or_pd(ordinary, isZero), sign));
  }
  return {_mm_movemask_pd(above) != 0, _mm_movemask_pd(nonzero) != 0,
          _mm_movemask_pd(unsettled) == 0};
#else
  CellFacts facts{false, false, true};
  for (std::size_t j = begin; j < end; ++j) {
    facts.aboveTolerance = facts.aboveTolerance || a[j] > ZeroTolerance;
    facts.nonzero = facts.nonzero || a[j] != 0;
    facts.settled = facts.settled && settledCell(a[j]);
  }
  return facts;
#endif
}

// The dense tableau in equality form, its basic columns in the leading
// positions. Rows are pointers into one block, so swapping or removing a row
// moves no numbers.
class Tableau {
public:
  Tableau(std::pmr::memory_resource* arena, unsigned n, unsigned m, const double* lower,
          const double* upper, const double* passing, const double* price, const double* minShare,
          const double* maxShare);

  bool pivotColumns(std::size_t from, std::size_t to);
  bool makeCanonical();
  SolveResult findFeasibleBasis();
  SolveResult minimizeCost();
  void readShares(double* shares) const;

private:
  double* row(std::size_t i) const { return rows_[i]; }
  double* reducedCost() { return alignedBlock(reduced_.data()); }
  double& rhs(std::size_t i) const { return rows_[i][columns_ - 1]; }
  void swapRows(std::size_t a, std::size_t b);
  void swapColumns(std::size_t a, std::size_t b);
  void removeRow(std::size_t i);
  void setSettled(std::size_t i, bool settled) {
    unsettledRows_ += std::size_t(settled_[i]) - std::size_t(settled);
    settled_[i] = settled;
  }
  bool findPivot(std::size_t k);
  std::size_t dividePivotRow(std::size_t k);
  void pivotCanonical(std::size_t k, std::size_t e, std::size_t count);
  static void reduceCells(double* a, const double* b, double f, std::size_t from, std::size_t to);
  static void reduceBlocks(double* __restrict a, const double* __restrict b, double f,
                           std::size_t begin, std::size_t end);
  static bool divideBlocks(double* __restrict a, double pivot, std::size_t begin, std::size_t end);
  static void subtractBlocks(double* __restrict d, const double* __restrict r, double c,
                             std::size_t begin, std::size_t end);
  static bool hasCoefficient(const double* r, std::size_t from, std::size_t to);
  void reducedCosts();
  // What a ratio test learns of the rows while it reads their cells of the entering column.
  // Only of use while every row is settled.
  struct Listing {
    std::size_t count = 0;     // rows with a non-zero factor, in spanRows_
    std::size_t leaveSlot = 0; // where the leaving row stands in spanRows_
  };
  void list(std::size_t i, double factor, Listing& listing);
  bool exchange(std::size_t leave, std::size_t e, Listing listing);

  unsigned n_;
  std::size_t columns_ = 0;
  std::size_t stride_ = 0; // columns_ rounded up to whole blocks; the spare cells stay 0
  std::pmr::vector<double> cells_;
  std::pmr::vector<double*> rows_;
  // A row whose every cell is settled and which holds a non-zero coefficient
  // is left untouched by a reduction with a zero factor, so that is skipped.
  std::pmr::vector<char> settled_;
  std::size_t unsettledRows_ = 0; // rows whose settled_ is 0
  // The settled rows that the canonical pass of an exchange reduces over the span of
  // the pivot row, gathered by the ratio test that chose the pivot.
  std::pmr::vector<double*> spanRows_;
  std::pmr::vector<double> spanFactors_; // each listed row's cell of the entering column
  std::pmr::vector<unsigned> columnIds_;
  std::pmr::vector<double> columnCosts_;
  std::pmr::vector<double> reduced_;
  std::size_t pivots_ = 0;
  std::size_t pivotLimit_ = 0;
  std::size_t identityRows_ = 0; // leading rows that hold their own slack at their own position
  // Every row i has its unit column at position i, so a pivot row is zero at the other
  // basic positions. Lost for good once a pivot search swaps anything.
  bool canonical_ = false;
};

Tableau::Tableau(std::pmr::memory_resource* arena, unsigned n, unsigned m, const double* lower,
                 const double* upper, const double* passing, const double* price,
                 const double* minShare, const double* maxShare)
    : n_(n), cells_(arena), rows_(arena), settled_(arena), spanRows_(arena), spanFactors_(arena),
      columnIds_(arena), columnCosts_(arena), reduced_(arena) {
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
  // The passing values sieve by sieve, each + 0.0 as the rows take it (a zero as +0),
  // so that a row copies them in one run and their facts are read a block at a time;
  // the padding of +0 up to whole blocks changes no fact.
  const std::size_t across = (std::size_t(n) + Block - 1) / Block * Block;
  std::pmr::vector<double> bySieveCells(std::size_t(m) * across + Block, 0.0, arena);
  double* const bySieve = alignedBlock(bySieveCells.data());
  for (unsigned k = 0; k < n; ++k) {
    const double* values = passing + std::size_t(k) * m;
    for (unsigned s = 0; s < m; ++s)
      bySieve[s * across + k] = values[s] + 0.0;
  }
  std::pmr::vector<CellFacts> sieveFacts(m, arena);
  for (unsigned s = 0; s < m; ++s)
    sieveFacts[s] = factsOf(bySieve + s * across, 0, across);

  // One row of the tableau before it exists: which coefficients, which RHS, a slack or not.
  enum class Coefs { MinusPassing, Passing, MinusOne, PlusOne, Sum };
  struct RowPlan {
    Coefs coefs;
    unsigned index; // sieve or material
    double rhs;
    bool slack;
  };
  // Room for every row there can be, so that making a row is a plain store.
  std::pmr::vector<RowPlan> plan(2 * std::size_t(m) + 2 * std::size_t(n) + 1, arena);
  RowPlan* made = plan.data();
  const auto add = [&](Coefs coefs, unsigned index, double rhs, bool slack) {
    *made++ = {coefs, index, rhs, slack};
  };
  for (int s = firstSieve; s <= lastSieve; ++s)
    if (differ(lower[s], upper[s]) && lower[s] > 0 && sieveFacts[s].aboveTolerance)
      add(Coefs::MinusPassing, unsigned(s), -lower[s], true);
  for (unsigned k = 0; k < n; ++k)
    if (differ(maxShare[k], minShare[k]) && minShare[k] > 0 && minShare[k] < 1)
      add(Coefs::MinusOne, k, -minShare[k], true);
  for (int s = firstSieve; s <= lastSieve; ++s)
    if (differ(lower[s], upper[s]) && upper[s] < 1 && sieveFacts[s].aboveTolerance)
      add(Coefs::Passing, unsigned(s), upper[s], true);
  for (int s = firstSieve; s <= lastSieve; ++s)
    if (!differ(lower[s], upper[s]))
      add(Coefs::Passing, unsigned(s), upper[s], false);
  for (unsigned k = 0; k < n; ++k)
    if (differ(maxShare[k], minShare[k]) && maxShare[k] > 0 && maxShare[k] < 1)
      add(Coefs::PlusOne, k, maxShare[k], true);
  add(Coefs::Sum, 0, 1.0, false);
  const std::size_t rowCount = static_cast<std::size_t>(made - plan.data());

  std::size_t slacks = 0;
  for (std::size_t i = 0; i < rowCount; ++i)
    slacks += plan[i].slack;
  while (identityRows_ < rowCount && plan[identityRows_].slack)
    ++identityRows_;
  columns_ = slacks + n + 1;
  stride_ = (columns_ + Block - 1) / Block * Block;
  cells_.assign(rowCount * stride_ + Block, 0.0);
  double* const first = alignedBlock(cells_.data());
  rows_.resize(rowCount);
  settled_.resize(rowCount);
  spanRows_.resize(rowCount);
  spanFactors_.resize(rowCount);
  reduced_.assign(stride_ + Block, 0.0);
  columnIds_.resize(columns_);
  columnCosts_.assign(stride_, 0.0); // the spare cells cost 0
  for (std::size_t j = 0; j < slacks; ++j)
    columnIds_[j] = static_cast<unsigned>(n + j);
  for (unsigned k = 0; k < n; ++k) {
    columnIds_[slacks + k] = k;
    columnCosts_[slacks + k] = price[k];
  }
  columnIds_[columns_ - 1] = static_cast<unsigned>(columns_);

  // A zero coefficient goes in as +0 (the sign of a zero coefficient is never read),
  // so that rows without cells near the tolerance start out settled.
  std::size_t slack = 0;
  for (std::size_t i = 0; i < rowCount; ++i) {
    const RowPlan& p = plan[i];
    double* cells = rows_[i] = first + i * stride_;
    double* shareCells = cells + slacks;
    const double* sieve = bySieve + p.index * across;
    // A row without a coefficient must meet the check of its first reduction. The slack
    // cells and the cells of 1 and -1 are settled; passing values need the check.
    bool clean = settledCell(p.rhs);
    switch (p.coefs) {
    case Coefs::MinusPassing:
      for (unsigned k = 0; k < n; ++k)
        shareCells[k] = -sieve[k] + 0.0;
      clean = clean && sieveFacts[p.index].settled;
      break;
    case Coefs::Passing:
      std::memcpy(shareCells, sieve, n * sizeof(double));
      clean = clean && sieveFacts[p.index].settled && (p.slack || sieveFacts[p.index].nonzero);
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
    settled_[i] = clean;
    unsettledRows_ += !clean;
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
  unsettledRows_ -= !settled_[i];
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
    canonical_ = false;
    if (fj == k)
      swapRows(fi, k);
    else
      swapColumns(fj, k);
  }
  return true;
}

void Tableau::reduceCells(double* a, const double* b, double f, std::size_t from, std::size_t to) {
  for (std::size_t j = from; j < to; ++j) {
    const double x = a[j] - f * b[j];
    a[j] = std::fabs(x) < ZeroTolerance ? 0.0 : x;
  }
}

// The same over whole aligned blocks, begin and end being multiples of Block.
void Tableau::reduceBlocks(double* __restrict a, const double* __restrict b, double f,
                           std::size_t begin, std::size_t end) {
#if defined(SIMPLEX_AVX_KERNELS)
  const __m256d factor = _mm256_set1_pd(f);
  const __m256d tolerance = _mm256_set1_pd(ZeroTolerance);
  const __m256d sign = _mm256_set1_pd(-0.0);
#if defined(SIMPLEX_AVX512_KERNELS)
  // Two blocks at a time as in reduceSpanPairs; an odd last block goes below.
  const __m512d pairFactor = _mm512_set1_pd(f);
  const __m512d pairTolerance = _mm512_set1_pd(ZeroTolerance);
  for (; begin + 8 <= end; begin += 8) {
    const __m512d x = _mm512_sub_pd(_mm512_loadu_pd(a + begin),
                                    _mm512_mul_pd(pairFactor, _mm512_loadu_pd(b + begin)));
    const __mmask8 kept = _mm512_cmp_pd_mask(_mm512_abs_pd(x), pairTolerance, _CMP_NLT_UQ);
    _mm512_storeu_pd(a + begin, _mm512_maskz_mov_pd(kept, x));
  }
#endif
  for (std::size_t j = begin; j < end; j += 4) {
    const __m256d x =
        _mm256_sub_pd(_mm256_load_pd(a + j), _mm256_mul_pd(factor, _mm256_load_pd(b + j)));
    const __m256d negligible = _mm256_cmp_pd(_mm256_andnot_pd(sign, x), tolerance, _CMP_LT_OQ);
    _mm256_store_pd(a + j, _mm256_andnot_pd(negligible, x));
  }
#elif defined(SIMPLEX_SSE2_KERNELS)
  const __m128d factor = _mm_set1_pd(f);
  const __m128d tolerance = _mm_set1_pd(ZeroTolerance);
  const __m128d sign = _mm_set1_pd(-0.0);
  for (std::size_t j = begin; j < end; j += 4) {
    const __m128d x = _mm_sub_pd(_mm_load_pd(a + j), _mm_mul_pd(factor, _mm_load_pd(b + j)));
    const __m128d y =
        _mm_sub_pd(_mm_load_pd(a + j + 2), _mm_mul_pd(factor, _mm_load_pd(b + j + 2)));
    _mm_store_pd(a + j, _mm_andnot_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, x), tolerance), x));
    _mm_store_pd(a + j + 2, _mm_andnot_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, y), tolerance), y));
  }
#else
  reduceCells(a, b, f, begin, end);
#endif
}

// Each quotient gets + 0.0, which turns a -0 into +0 and leaves every other value as it
// is: the sign of a zero coefficient is never read (only the RHS's is, and the caller
// puts the RHS back as the method has it), and a row without -0 stays settled. Answers
// whether every quotient is settled, read on the way.
bool Tableau::divideBlocks(double* __restrict a, double pivot, std::size_t begin, std::size_t end) {
#if defined(SIMPLEX_AVX_KERNELS)
  const __m256d p = _mm256_set1_pd(pivot);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d tolerance = _mm256_set1_pd(ZeroTolerance);
  const __m256d infinity = _mm256_set1_pd(HUGE_VAL);
  const __m256d sign = _mm256_set1_pd(-0.0);
  __m256d unsettled = zero;
  for (std::size_t j = begin; j < end; j += 4) {
    const __m256d x = _mm256_add_pd(_mm256_div_pd(_mm256_load_pd(a + j), p), zero);
    _mm256_store_pd(a + j, x);
    // Unsettled: below the tolerance but not 0, or infinite, or NaN (x holds no -0).
    const __m256d magnitude = _mm256_andnot_pd(sign, x);
    const __m256d small = _mm256_and_pd(_mm256_cmp_pd(magnitude, tolerance, _CMP_LT_OQ),
                                        _mm256_cmp_pd(x, zero, _CMP_NEQ_OQ));
    unsettled = _mm256_or_pd(unsettled,
                             _mm256_or_pd(small, _mm256_cmp_pd(magnitude, infinity, _CMP_NLT_UQ)));
  }
  return _mm256_movemask_pd(unsettled) == 0;
#elif defined(SIMPLEX_SSE2_KERNELS)
  const __m128d p = _mm_set1_pd(pivot);
  const __m128d zero = _mm_setzero_pd();
  const __m128d tolerance = _mm_set1_pd(ZeroTolerance);
  const __m128d infinity = _mm_set1_pd(HUGE_VAL);
  const __m128d sign = _mm_set1_pd(-0.0);
  __m128d unsettled = zero;
  for (std::size_t j = begin; j < end; j += 2) {
    const __m128d x = _mm_add_pd(_mm_div_pd(_mm_load_pd(a + j), p), zero);
    _mm_store_pd(a + j, x);
    // Unsettled: below the tolerance but not 0, or infinite, or NaN (x holds no -0).
    const __m128d magnitude = _mm_andnot_pd(sign, x);
    const __m128d small = _mm_and_pd(_mm_cmplt_pd(magnitude, tolerance), _mm_cmpneq_pd(x, zero));
    unsettled = _mm_or_pd(unsettled, _mm_or_pd(small, _mm_cmpnlt_pd(magnitude, infinity)));
  }
  return _mm_movemask_pd(unsettled) == 0;
#else
  bool settled = true;
  for (std::size_t j = begin; j < end; ++j) {
    a[j] = a[j] / pivot + 0.0;
    settled = settled && settledCell(a[j]);
  }
  return settled;
#endif
}

void Tableau::subtractBlocks(double* __restrict d, const double* __restrict r, double c,
                             std::size_t begin, std::size_t end) {
#if defined(SIMPLEX_AVX_KERNELS)
  const __m256d factor = _mm256_set1_pd(c);
  for (std::size_t j = begin; j < end; j += 4)
    _mm256_store_pd(
        d + j, _mm256_sub_pd(_mm256_load_pd(d + j), _mm256_mul_pd(factor, _mm256_load_pd(r + j))));
#elif defined(SIMPLEX_SSE2_KERNELS)
  const __m128d factor = _mm_set1_pd(c);
  for (std::size_t j = begin; j < end; j += 2)
    _mm_store_pd(d + j, _mm_sub_pd(_mm_load_pd(d + j), _mm_mul_pd(factor, _mm_load_pd(r + j))));
#else
  for (std::size_t j = begin; j < end; ++j)
    d[j] = d[j] - c * r[j];
#endif
}

bool Tableau::hasCoefficient(const double* r, std::size_t from, std::size_t to) {
  for (std::size_t j = from; j < to; ++j)
    if (r[j] != 0)
      return true;
  return false;
}

// Divides the pivot row k and answers the first column of the span that the reduction
// covers. Only column k and the blocks from the pivot row's first other non-zero onwards
// take part: elsewhere the pivot row holds zeros, which leave a settled row's cells as
// they are, and whose own sign after the division nothing ever reads.
std::size_t Tableau::dividePivotRow(std::size_t k) {
  double* pivotRow = row(k);
  const double pivot = pivotRow[k];
  std::size_t first = canonical_ ? rows_.size() : 0;
  while (first < columns_ && (first == k || pivotRow[first] == 0))
    ++first;
  const std::size_t begin = first / Block * Block;
  if (pivot == 1.0)
    return begin; // the division would change no bit
  const double rhs = pivotRow[columns_ - 1];
  // The check on the way differs from one after the fix-ups below only in the RHS, which
  // is checked again as it ends up, and in a spare cell, which fails only for a NaN
  // pivot, whose RHS is NaN as well.
  const bool blocksSettled = divideBlocks(pivotRow, pivot, begin, stride_);
  // The RHS is divided as the method has it, even outside the span: the sign of a zero
  // RHS is read (it can be a share), and the row's settled flag must know it.
  pivotRow[columns_ - 1] = rhs / pivot;
  for (std::size_t j = columns_; j < stride_; ++j)
    pivotRow[j] = 0.0; // the spare cells stay +0
  bool clean = settled_[k] != 0 && blocksSettled && settledCell(pivotRow[columns_ - 1]);
  if (k < begin) {
    pivotRow[k] = pivotRow[k] / pivot;
    clean = clean && settledCell(pivotRow[k]);
  }
  setSettled(k, clean);
  return begin;
}

// The cells of a listed row that the swap of columns k and e would have changed, as
// the reduction leaves them: column k gets the factor f and loses it again (f - f * 1
// is +0 for a settled, finite f), column e gets the +0 of the old basic column and
// then 0 - f * pivotRow[e]. Written after the blocks, which went over column e with
// the factor itself in it, and over column k with a +0, when the span holds them.
inline void settleSwappedCells(double* r, double f, double enteringCell, std::size_t k,
                               std::size_t e) {
  const double x = 0.0 - f * enteringCell;
  r[e] = std::fabs(x) < ZeroTolerance ? 0.0 : x;
  r[k] = 0.0;
}

#if defined(SIMPLEX_AVX_KERNELS)
// A canonical pass over listed rows with Blocks blocks of the pivot row's span held in
// registers; the same operations on the same cells as reduceBlocks. The factors were
// read before the pass, as a wider span is reduced a stretch of blocks at a time and
// an earlier stretch may hold the entering column.
template <std::size_t Blocks>
void reduceSpans(double* const* rows, const double* factors, std::size_t count,
                 const double* pivotRow, std::size_t begin) {
  // Unrolled, or the compiler keeps the blocks on the stack and loops over them.
  __m256d b[Blocks];
#pragma GCC unroll 16
  for (std::size_t t = 0; t < Blocks; ++t)
    b[t] = _mm256_load_pd(pivotRow + begin + 4 * t);
  const __m256d tolerance = _mm256_set1_pd(ZeroTolerance);
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (std::size_t c = 0; c < count; ++c) {
    double* const r = rows[c];
    const __m256d factor = _mm256_broadcast_sd(factors + c);
    // Hidden from the optimiser, so that it addresses the blocks from one register
    // instead of keeping an offset register per block.
    double* a = r + begin;
    asm("" : "+r"(a));
#pragma GCC unroll 16
    for (std::size_t t = 0; t < Blocks; ++t) {
      const __m256d x = _mm256_sub_pd(_mm256_load_pd(a + 4 * t), _mm256_mul_pd(factor, b[t]));
      const __m256d negligible = _mm256_cmp_pd(_mm256_andnot_pd(sign, x), tolerance, _CMP_LT_OQ);
      _mm256_store_pd(a + 4 * t, _mm256_andnot_pd(negligible, x));
    }
  }
}

#if defined(SIMPLEX_AVX512_KERNELS)
// reduceSpans two blocks to a vector, an odd last block on its own: the canonical pass
// is most of the solver's time, and processors with whole 512-bit units do it in half
// the operations. Rows are aligned to blocks only, so the wide loads are unaligned.
template <std::size_t Blocks>
void reduceSpanPairs(double* const* rows, const double* factors, std::size_t count,
                     const double* pivotRow, std::size_t begin) {
  constexpr std::size_t Pairs = Blocks / 2;
  constexpr bool OddBlock = Blocks % 2 != 0;
  __m512d b[Pairs + 1];
#pragma GCC unroll 16
  for (std::size_t t = 0; t < Pairs; ++t)
    b[t] = _mm512_loadu_pd(pivotRow + begin + 8 * t);
  const __m256d last = OddBlock ? _mm256_load_pd(pivotRow + begin + 8 * Pairs) : __m256d{};
  const __m512d tolerance = _mm512_set1_pd(ZeroTolerance);
  const __m256d tolerance4 = _mm256_set1_pd(ZeroTolerance);
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (std::size_t c = 0; c < count; ++c) {
    const __m512d factor = _mm512_set1_pd(factors[c]);
    double* a = rows[c] + begin;
    asm("" : "+r"(a)); // one register addresses every block, as in reduceSpans
#pragma GCC unroll 16
    for (std::size_t t = 0; t < Pairs; ++t) {
      const __m512d x = _mm512_sub_pd(_mm512_loadu_pd(a + 8 * t), _mm512_mul_pd(factor, b[t]));
      // Kept unless below the tolerance (a NaN is kept); the rest become +0.
      const __mmask8 kept = _mm512_cmp_pd_mask(_mm512_abs_pd(x), tolerance, _CMP_NLT_UQ);
      _mm512_storeu_pd(a + 8 * t, _mm512_maskz_mov_pd(kept, x));
    }
    if constexpr (OddBlock) {
      const __m256d x = _mm256_sub_pd(_mm256_load_pd(a + 8 * Pairs),
                                      _mm256_mul_pd(_mm256_broadcast_sd(factors + c), last));
      const __m256d negligible = _mm256_cmp_pd(_mm256_andnot_pd(sign, x), tolerance4, _CMP_LT_OQ);
      _mm256_store_pd(a + 8 * Pairs, _mm256_andnot_pd(negligible, x));
    }
  }
}
#endif

// The forms of a kernel for spans of 1 to 10 blocks, picked by the span at run time; up
// to 10 blocks leave enough registers for the rest of the loop. A wider span goes
// through them 10 blocks at a time.
template <class Form, std::size_t... B>
constexpr auto kernelForms(Form form, std::index_sequence<B...>) {
  return std::array{form(std::integral_constant<std::size_t, B + 1>())...};
}
#if defined(SIMPLEX_AVX512_KERNELS)
constexpr auto SpanKernels = kernelForms([](auto blocks) { return &reduceSpanPairs<blocks>; },
                                         std::make_index_sequence<10>());
#else
constexpr auto SpanKernels =
    kernelForms([](auto blocks) { return &reduceSpans<blocks>; }, std::make_index_sequence<10>());
#endif
#endif

// The canonical pass of an exchange of the basic column k with the column at position
// e, over the rows the ratio test listed; only the pivot row has had its two cells
// swapped. Every other row keeps the 1 at its own position (the pivot row holds a zero
// there), so no row can empty out or contradict, and the rows may be reduced in any
// order. A settled row whose factor is 0 holds +0 in both columns and is left as it is.
void Tableau::pivotCanonical(std::size_t k, std::size_t e, std::size_t count) {
  const std::size_t begin = dividePivotRow(k);
  const double* pivotRow = row(k);
  double* const* spans = spanRows_.data();
  const double* factors = spanFactors_.data();
#if defined(SIMPLEX_AVX_KERNELS)
  constexpr std::size_t Stretch = SpanKernels.size() * Block;
  for (std::size_t from = begin; from < stride_; from += Stretch) {
    const std::size_t blocks = std::min(stride_ - from, Stretch) / Block;
    SpanKernels[blocks - 1](spans, factors, count, pivotRow, from);
  }
#else
  for (std::size_t c = 0; c < count; ++c)
    reduceBlocks(spans[c], pivotRow, factors[c], begin, stride_);
#endif
  for (std::size_t c = 0; c < count; ++c)
    settleSwappedCells(spans[c], factors[c], pivotRow[e], k, e);
}

bool Tableau::pivotColumns(std::size_t from, std::size_t to) {
  const std::size_t last = columns_ - 1;
  if (to == 0)
    to = rows_.size();
  for (std::size_t k = from; k < to; ++k) {
    if (!findPivot(k))
      return false;
    double* pivotRow = row(k);
    // The pivot row is divided when first needed: a pass over a slack's own column
    // often has nothing to reduce.
    std::size_t begin = stride_;
    bool prepared = false;
    const auto prepare = [&] {
      prepared = true;
      begin = dividePivotRow(k);
    };

    for (std::size_t i = 0; i < rows_.size();) {
      if (i == k) {
        ++i;
        continue;
      }
      double* r = row(i);
      const double f = r[k];
      bool coefficients;
      if (settled_[i] && f == 0) {
        ++i;
        continue;
      }
      if (!prepared)
        prepare();
      if (settled_[i]) {
        reduceBlocks(r, pivotRow, f, begin, stride_);
        if (k < begin)
          reduceCells(r, pivotRow, f, k, k + 1);
        // A row that holds its own 1 at its own position has a coefficient for sure.
        coefficients = (i < last && r[i] != 0) || hasCoefficient(r, 0, last);
      } else {
        // Not known to be settled: every cell, as the method has it.
        reduceBlocks(r, pivotRow, f, 0, stride_);
        coefficients = hasCoefficient(r, 0, last);
      }
      if (coefficients) {
        setSettled(i, true);
        ++i;
        continue;
      }
      if (r[last] != 0)
        return false; // the rows contradict each other
      removeRow(i);
      --to;
    }
    if (!prepared)
      prepare(); // the pivot row itself is divided whether or not any row needed it
  }
  return true;
}

// The initial elimination. While every row is settled, the leading rows' own slack
// columns are already unit columns and their passes would change nothing.
bool Tableau::makeCanonical() {
  if (!pivotColumns(unsettledRows_ == 0 ? identityRows_ : 0, 0))
    return false;
  canonical_ = true;
  return true;
}

// Lists row i for the canonical pass of a pivot on the column now read, without a
// branch: a settled row whose factor is 0 is left as it is by that pass.
void Tableau::list(std::size_t i, double factor, Listing& listing) {
  // factor != 0 on the bits: every bit but the sign is 0 only for a zero of either sign.
  spanRows_[listing.count] = rows_[i];
  spanFactors_[listing.count] = factor;
  listing.count += (std::bit_cast<std::uint64_t>(factor) << 1) != 0;
}

// Brings the column at position e into the basis in row leave; false when the
// elimination fails or the pivots run past the bound that ends any cycle.
bool Tableau::exchange(std::size_t leave, std::size_t e, Listing listing) {
  if (++pivots_ > pivotLimit_)
    return false;
  double* const pivotRow = row(leave);
  const double pivot = pivotRow[e];
  // The short way needs the canonical form, every row settled, and a pivot cell that
  // the search would keep and that divided by itself gives 1 (finite, not negligible).
  if (!canonical_ || unsettledRows_ != 0 || !(std::fabs(pivot) >= ZeroTolerance) ||
      !(pivot / pivot == 1.0)) {
    swapColumns(leave, e);
    return pivotColumns(leave, leave + 1);
  }
  // The pivot row itself is no row to reduce; the order of the others does not matter.
  double** const spans = spanRows_.data();
  spans[listing.leaveSlot] = spans[listing.count - 1];
  spanFactors_[listing.leaveSlot] = spanFactors_[listing.count - 1];
  std::swap(pivotRow[leave], pivotRow[e]);
  std::swap(columnIds_[leave], columnIds_[e]);
  std::swap(columnCosts_[leave], columnCosts_[e]);
  pivotCanonical(leave, e, listing.count - 1);
  return true;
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
    Listing listing;
    for (std::size_t i = 0; i < rowCount; ++i) {
      const double* cells = row(i);
      const double cell = cells[e];
      const double b = cells[last];
      const std::size_t slot = listing.count;
      list(i, cell, listing);
      // A quotient above 0 needs a cell and a RHS of one sign, neither 0 nor NaN;
      // the other rows are not divided, which changes no quotient that counts.
      if (!((cell > 0 && b > 0) || (cell < 0 && b < 0)))
        continue;
      const double q = b / cell;
      if (q > 0 && (!found || q <= best)) {
        found = true;
        best = q;
        leave = i;
        listing.leaveSlot = slot;
      }
    }
    if (!found)
      return NoSolution;

    if (havePrevious && previousColumn == e && previousRow == leave)
      return NumericFailure;
    havePrevious = true;
    previousColumn = e;
    previousRow = leave;
    if (!exchange(leave, e, listing))
      return NumericFailure;
  }
}

#if defined(SIMPLEX_AVX_KERNELS)
// The reduced costs over a span of Blocks blocks held in registers while the rows are
// subtracted, in row order as subtractBlocks does it; the cost comes with them where
// withCost says so (the stretch that holds it, when a wide span goes by stretches).
template <std::size_t Blocks>
void reduceCosts(double* d, const double* costs, double* const* rows, std::size_t rowCount,
                 std::size_t begin, std::size_t last, bool withCost) {
  __m256d sums[Blocks];
#pragma GCC unroll 16
  for (std::size_t t = 0; t < Blocks; ++t)
    sums[t] = _mm256_loadu_pd(costs + begin + 4 * t);
  double cost = 0.0;
  for (std::size_t i = 0; i < rowCount; ++i) {
    const double c = costs[i];
    if (c == 0)
      continue; // subtracts only zeros
    const __m256d factor = _mm256_set1_pd(c);
    const double* r = rows[i];
    if (withCost)
      cost = cost + c * r[last];
    r += begin;
    asm("" : "+r"(r)); // one register addresses every block, as in reduceSpans
#pragma GCC unroll 16
    for (std::size_t t = 0; t < Blocks; ++t)
      sums[t] = _mm256_sub_pd(sums[t], _mm256_mul_pd(factor, _mm256_load_pd(r + 4 * t)));
  }
#pragma GCC unroll 16
  for (std::size_t t = 0; t < Blocks; ++t)
    _mm256_store_pd(d + begin + 4 * t, sums[t]);
  if (withCost)
    d[last] = cost;
}

constexpr auto CostKernels =
    kernelForms([](auto blocks) { return &reduceCosts<blocks>; }, std::make_index_sequence<10>());
#endif

// Only the non-basic columns (from the block that holds position R) and the cost are
// formed: the basic ones are 0 and unused.
void Tableau::reducedCosts() {
  const std::size_t last = columns_ - 1;
  const std::size_t rowCount = rows_.size();
  const std::size_t begin = rowCount / Block * Block;
  double* d = reducedCost();
#if defined(SIMPLEX_AVX_KERNELS)
  // A wide span goes ten blocks at a time, as in pivotCanonical.
  constexpr std::size_t Stretch = CostKernels.size() * Block;
  for (std::size_t from = begin; from < stride_; from += Stretch) {
    const std::size_t blocks = std::min(stride_ - from, Stretch) / Block;
    CostKernels[blocks - 1](d, columnCosts_.data(), rows_.data(), rowCount, from, last,
                            from + Stretch >= stride_);
  }
  return;
#endif
  for (std::size_t j = begin; j < stride_; ++j)
    d[j] = columnCosts_[j];
  double cost = 0.0;
  // A basic variable of cost 0 only subtracts zeros; its row is passed over.
  for (std::size_t i = 0; i < rowCount; ++i) {
    const double c = columnCosts_[i];
    if (c == 0)
      continue;
    const double* r = row(i);
    subtractBlocks(d, r, c, begin, stride_);
    cost = cost + c * r[last];
  }
  d[last] = cost;
}

// Phase 2: the primal simplex method with the most negative reduced cost.
SolveResult Tableau::minimizeCost() {
  const std::size_t last = columns_ - 1;
  reducedCosts();
  double z = reducedCost()[last];
  for (;;) {
    const std::size_t rowCount = rows_.size();
    const double* d = reducedCost();
    std::size_t e = last;
    for (std::size_t j = rowCount; j < last; ++j)
      if (d[j] < 0 && (e == last || d[j] < d[e] || (d[j] == d[e] && columnIds_[j] < columnIds_[e])))
        e = j;
    if (e == last)
      return Solved;

    bool found = false;
    std::size_t leave = 0;
    double best = 0;
    Listing listing;
    for (std::size_t i = 0; i < rowCount; ++i) {
      const double cell = row(i)[e];
      const std::size_t slot = listing.count;
      list(i, cell, listing);
      if (!(cell > 0))
        continue;
      const double q = row(i)[last] / cell;
      if (!(q >= 0))
        continue;
      if (!found || q < best || (q == best && columnIds_[i] > columnIds_[leave])) {
        found = true;
        best = q;
        leave = i;
        listing.leaveSlot = slot;
      }
    }
    if (!found)
      return Solved;
    if (!exchange(leave, e, listing))
      return NumericFailure;
    reducedCosts();
    const double next = reducedCost()[last];
    if (next > z)
      return NumericFailure;
    z = next;
  }
}

void Tableau::readShares(double* shares) const {
  const std::size_t rowCount = rows_.size();
  for (std::size_t p = 0; p + 1 < columns_; ++p)
    if (columnIds_[p] < n_)
      shares[columnIds_[p]] = p < rowCount ? rhs(p) : 0.0;
}

} // namespace

SolveResult solve(unsigned n, unsigned m, const double* lower, const double* upper,
                  const double* passing, double* shares, const double* price,
                  const double* minShare, const double* maxShare) {
  if (n == 0)
    return NoSolution; // nothing to mix; the method needs at least one share column
  // All working arrays of the call in one buffer on the stack, room for the usual
  // programme of 100 materials (about 70 KB); a larger one spills over into the heap,
  // whose fresh pages cost more than the solve. Everything goes at the return.
  alignas(64) std::byte local[160 * 1024];
  std::pmr::monotonic_buffer_resource arena(local, sizeof local);
  Tableau tableau(&arena, n, m, lower, upper, passing, price, minShare, maxShare);
  // Equality rows that contradict each other leave no composition at all.
  SolveResult result = tableau.makeCanonical() ? tableau.findFeasibleBasis() : NoSolution;
  if (result == Solved)
    result = tableau.minimizeCost();
  tableau.readShares(shares);
  return result;
}

} // namespace KORVELL_SIMPLEX_VARIANT
