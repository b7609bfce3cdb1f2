#pragma once

#include "SieveSet.h"

#include <array>

#include <string>
#include <vector>

class Interaction;
class Receipt;

// One receipt's composition problem as plain values copied from its documents,
// in the solver's fractions: a copy can be solved away from the window's thread.
struct CompositionInput {
  int entries = 0;
  SieveSet series;             // the norm's, the default eleven unless set
  std::vector<double> passing; // entries × series.count(), entry by entry
  std::vector<double> price, minShare, maxShare;
  // As the norm has them, in either order: the first series.count() hold bounds.
  std::array<double, MaxSieveCount> normLower{}, normUpper{};
  double formFactor = 0.8;
};

enum class CompositionStatus { Solved, Widened, NoSolution, NumericFailure };

struct CompositionOutcome {
  CompositionStatus status = CompositionStatus::NoSolution;
  double formFactor = 0;      // the factor of the last corridor tried
  std::vector<double> shares; // fractions, meaningful when Solved or Widened
  // The shares are the fallback's (FallbackSolver.h): the solver's own method broke
  // down on the corridor they were found in.
  bool fallback = false;
};

// The factors the widening tries from a receipt's factor, in order: the factor
// itself, then 0.1 more each time, added unrounded, while at most 1.5. The
// optimisation walks this list and the analysis reads it, so both name the same bits.
std::vector<double> wideningFactors(double formFactor);

// The sentence that tells the fallback found the shares (UTF-8).
const char* fallbackNote();
// An outcome's message as the window and the tool word it: text, followed by a
// note when the fallback found the shares (the note alone for an empty text).
std::string withFallbackNote(const std::string& text, const CompositionOutcome& outcome);

// The copy of a receipt with entries and a norm, on the norm's series: each
// material's grading carried to it where measured on another (carryGrading);
// missingGradingText (ReceiptSeries.h) says whether every sieve has a value.
CompositionInput compositionInput(const Receipt& receipt);

// The cheapest shares inside the form-factor corridor, the corridor widened
// step by step while no composition fits. Where the solver's method breaks down
// on a corridor, the fallback solves it: its composition is taken (fallback
// set), its proof that none exists widens on, and only its own failure is
// NumericFailure. Everywhere the solver succeeds, the outcome is the solver's.
CompositionOutcome optimizeComposition(const CompositionInput& input);

// The solve of optimizeComposition at one corridor, of form factor f, without
// widening: Solved, NoSolution or NumericFailure, the fallback's shares where
// the solver breaks down. At the receipt's factor it gives the optimisation's bits.
CompositionOutcome solveAtFormFactor(const CompositionInput& input, double f);

// The receipt view's "Optimisation of the composition": the above on the
// receipt, with at most one message; the shares change only when a
// composition was found. The receipt's form factor is never touched. The
// outcome is NoSolution, shares empty, for a receipt without entries or a norm.
CompositionOutcome optimizeComposition(Receipt& receipt, Interaction& interaction);
