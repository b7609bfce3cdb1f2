#pragma once

#include "Sieves.h"

#include <vector>

class Interaction;
class Receipt;

// One receipt's composition problem as plain values copied from its documents,
// in the solver's fractions: a copy can be solved away from the window's thread.
struct CompositionInput {
  int entries = 0;
  std::vector<double> passing; // entries × SieveCount, entry by entry
  std::vector<double> price, minShare, maxShare;
  Grading normLower{}, normUpper{}; // as the norm has them, in either order
  double formFactor = 0.8;
};

enum class CompositionStatus { Solved, Widened, NoSolution, NumericFailure };

struct CompositionOutcome {
  CompositionStatus status = CompositionStatus::NoSolution;
  double formFactor = 0;      // the factor of the last corridor tried
  std::vector<double> shares; // fractions, meaningful when Solved or Widened
};

// The copy of a receipt with entries and a norm.
CompositionInput compositionInput(const Receipt& receipt);
// The cheapest shares inside the form-factor corridor, the corridor widened
// step by step while no composition fits.
CompositionOutcome optimizeComposition(const CompositionInput& input);

// The receipt view's "Optimisation of the composition": the above on the
// receipt, with at most one message; the shares change only when a
// composition was found. The receipt's form factor is never touched. The
// outcome is NoSolution, shares empty, for a receipt without entries or a norm.
CompositionOutcome optimizeComposition(Receipt& receipt, Interaction& interaction);
