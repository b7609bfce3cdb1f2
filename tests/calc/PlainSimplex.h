#pragma once

#include "SimplexSolver.h"

// The solver's method written out step by step with no shortcut at all: every
// row reduced in every pass, every reduced cost formed. The fast solver skips
// work that cannot change a bit of the result, so both must agree exactly.
SolveResult plainSolveComposition(unsigned n, unsigned m, const double* lower, const double* upper,
                                  const double* passing, double* shares, const double* price,
                                  const double* minShare, const double* maxShare);
