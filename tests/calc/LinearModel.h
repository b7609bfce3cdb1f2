#pragma once

#include "CompositionProblem.h"

#include <vector>

// One constraint of the linear programme the solver is meant to solve, written
// independently of the solver from the rules of its model: a grading sieve, a
// share limit or the sum of the shares.
struct ModelRow {
  enum Kind { Sieve, Share, Sum } kind;
  unsigned index; // sieve or material
  bool hasLower = false;
  bool hasUpper = false;
  double lower = 0;
  double upper = 0;

  double coefficient(const CompositionProblem& problem, unsigned k) const;
  double value(const CompositionProblem& problem, const std::vector<double>& shares) const;
};

std::vector<ModelRow> modelRows(const CompositionProblem& problem);
