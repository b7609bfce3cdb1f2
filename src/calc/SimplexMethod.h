#pragma once

#include "SimplexSolver.h"

// The solver's method, built for the baseline instruction set and, on x86-64, once
// more each for AVX and AVX-512; solveComposition picks the widest this processor
// runs. All give the same bits.
#define KORVELL_SIMPLEX_SOLVE_ARGS                                                                 \
  unsigned n, unsigned m, const double *lower, const double *upper, const double *passing,         \
      double *shares, const double *price, const double *minShare, const double *maxShare

namespace simplex_baseline {
SolveResult solve(KORVELL_SIMPLEX_SOLVE_ARGS);
}
#if defined(KORVELL_SIMPLEX_AVX)
namespace simplex_avx {
SolveResult solve(KORVELL_SIMPLEX_SOLVE_ARGS);
}
namespace simplex_avx512 {
SolveResult solve(KORVELL_SIMPLEX_SOLVE_ARGS);
}
#endif

// Whether this processor and system run the AVX build, and the AVX-512 one.
bool simplexAvxUsable();
bool simplexAvx512Usable();
