#include "SimplexMethod.h"

bool simplexAvxUsable() {
#if defined(KORVELL_SIMPLEX_AVX)
  static const bool usable = __builtin_cpu_supports("avx");
  return usable;
#else
  return false;
#endif
}

bool simplexAvx512Usable() {
#if defined(KORVELL_SIMPLEX_AVX)
  static const bool usable = __builtin_cpu_supports("avx512f");
  return usable;
#else
  return false;
#endif
}

SolveResult solveComposition(unsigned n, unsigned m, const double* lower, const double* upper,
                             const double* passing, double* shares, const double* price,
                             const double* minShare, const double* maxShare) {
#if defined(KORVELL_SIMPLEX_AVX)
  if (simplexAvx512Usable())
    return simplex_avx512::solve(n, m, lower, upper, passing, shares, price, minShare, maxShare);
  if (simplexAvxUsable())
    return simplex_avx::solve(n, m, lower, upper, passing, shares, price, minShare, maxShare);
#endif
  return simplex_baseline::solve(n, m, lower, upper, passing, shares, price, minShare, maxShare);
}
