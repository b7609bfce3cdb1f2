#pragma once

#include "SimplexSolver.h"

// The solver's programme, the same rows from the same arguments, solved by
// GLPK's simplex with LinearProgramme's fixed options: the answer the
// optimisation takes where the solver's own method breaks down (it gives up on
// a few feasible programmes, by its definition). Solved with the optimum's
// shares, NoSolution when GLPK proves there is none, NumericFailure when GLPK
// fails too. Deterministic: the same arguments give the same bits on every
// thread. GLPK keeps memory for the calling thread (LinearProgramme::releaseThreadMemory).
SolveResult solveCompositionByFallback(unsigned n, unsigned m, const double* lower,
                                       const double* upper, const double* passing, double* shares,
                                       const double* price, const double* minShare,
                                       const double* maxShare);
