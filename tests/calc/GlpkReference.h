#pragma once

#include "CompositionProblem.h"

// The same linear programme handed to GLPK's simplex with default settings.
struct ReferenceAnswer {
  enum Verdict { Optimal, Infeasible, Other } verdict = Other;
  double cost = 0;
};

ReferenceAnswer solveWithGlpk(const CompositionProblem& problem);
