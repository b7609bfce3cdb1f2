#pragma once

#include "FormFactorCurve.h"
#include "Sieves.h"

#include <span>

#include <optional>
#include <vector>

// How near a mix can come to a target grading inside the receipt's corridor
// (at its own form factor) and share limits. The deviation of a mix is the
// largest gap, in percentage points, between its passing and the target's over
// the sieves of the norm's series; a target has a value for each of them (one
// of another length is none: nothing is closest, the front is Impossible).

// The mix of least deviation, the cheapest of those; with a cost cap (per tonne
// of mix) the least deviation among mixes that cost no more. None where no mix
// fits the corridor (or the cap).
std::optional<CurvePoint> closestToTarget(const AnalysisInput& input,
                                          std::span<const double> target,
                                          std::optional<double> costCap = std::nullopt);

// The least cost against the deviation allowed, from the least deviation any mix
// reaches to the deviation of the cheapest mix: convex, piecewise linear, never
// rising as more deviation is allowed, its corners exact (ConvexBreakpoints.h).
struct DeviationFront {
  // NoGrading as FormFactorCurve's: the input's missingGrading says which sieve.
  enum class Status { Solved, Impossible, NoNorm, Empty, NoGrading };
  Status status = Status::Empty;
  std::vector<CurvePoint> points; // at = deviation, ascending
  std::optional<std::size_t> knee;
  // The optimisation's mix at the receipt's own factor, at its deviation.
  std::optional<CurvePoint> cheapest;
  bool targetInCorridor = false; // every sieve of the target inside the corridor
};
DeviationFront deviationFront(const AnalysisInput& input, std::span<const double> target);

// The deviation of shares (fractions) from a target, in percentage points.
double deviationOf(const CompositionInput& input, const std::vector<double>& shares,
                   std::span<const double> target);
