#pragma once

#include "CompositionAnalysis.h"
#include "SimplexSolver.h"

#include <cstdint>
#include <string>
#include <vector>

// The arrays of one call of solveComposition, in fractions.
struct CompositionProblem {
  unsigned n = 0;
  unsigned m = 0;
  std::vector<double> lower, upper;
  std::vector<double> passing; // n rows of m values
  std::vector<double> price, minShare, maxShare;

  double passingAt(unsigned k, unsigned s) const { return passing[k * m + s]; }
  SolveResult solve(std::vector<double>& shares) const;
  std::string describe() const;
};

// Reproducible blend problems of n materials on m sieves, feasible and not:
// graded materials and powders, envelopes around a mix of them or beside it,
// fixed-grading sieves, bounds of exactly 0 and 1, share limits.
CompositionProblem randomProblem(std::uint64_t seed, unsigned n, unsigned m = 11);

// The largest amount by which shares break a constraint of the programme as
// defined (LinearModel.h), or fall below nothing.
double worstViolation(const CompositionProblem& problem, const std::vector<double>& shares);

double cost(const CompositionProblem& problem, const std::vector<double>& shares);

// The arrays the optimisation hands the solver at form factor f: the corridor
// of the input's norm as defined (definedCorridor), not as the code forms it.
CompositionProblem problemAtFactor(const CompositionInput& in, double f);

// A seeded problem as a receipt would give it for analysis: its corridor taken
// for the norm, at formFactor (1 gives the corridor itself, bit for bit); on
// the series given, which has the problem's m sieves.
AnalysisInput analysisInputOf(const CompositionProblem& p, double formFactor,
                              const SieveSet& series = SieveSet());

// The input with its first material listed once more, under the id given (its
// own for the same material twice, another for a twin), without share limits.
AnalysisInput withFirstAgain(AnalysisInput input, const std::string& id);

// The analysis panel's lines in UTF-8.
std::vector<std::string> utf8Lines(const CompositionAnalysis& analysis);
