#pragma once

enum SolveResult : int {
  Solved = 0,         // shares inside every limit at the least cost
  NoSolution = 1,     // no composition satisfies the limits
  NumericFailure = 2, // the method broke down; the shares mean nothing
};

// Cells below this magnitude are taken for exact zeros.
inline constexpr double ZeroTolerance = 1e-10;

// The cheapest shares of n materials whose mix passes between lower[s] and
// upper[s] at each of m sieves, each share between minShare[k] and maxShare[k].
// Everything is in fractions; passing holds n rows of m values (passing[k * m + s]).
// shares[k] is written on every outcome, but means something only with Solved.
// A pure function: no state, no exceptions, nothing kept after the return.
SolveResult solveComposition(unsigned n, unsigned m, const double* lower, const double* upper,
                             const double* passing, double* shares, const double* price,
                             const double* minShare, const double* maxShare);
