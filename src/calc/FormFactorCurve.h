#pragma once

#include "CompositionAnalysis.h"

#include <functional>
#include <optional>
#include <vector>

// One point of a price curve: where it stands, what the cheapest mix costs
// there (per tonne of mix, as the analysis tells the cost) and its shares
// (percent of the mineral part, as the receipt's cells hold them).
struct CurvePoint {
  double at = 0; // the form factor, or the deviation for a target's front
  double cost = 0;
  std::vector<double> shares;
  bool fallback = false; // the fallback solver found the shares
};

// The corners of a convex cost curve between two solved points, both ends
// included, and its knee (ConvexBreakpoints.h); solve gives the point at a
// place or none. Costs within relativeTolerance of the ends' are one.
struct TracedCurve {
  std::vector<CurvePoint> points;
  std::optional<std::size_t> knee;
};
TracedCurve traceCorners(const CurvePoint& first, const CurvePoint& last,
                         const std::function<std::optional<CurvePoint>(double)>& solve,
                         double leastWidth, double relativeTolerance);

// The optimum cost against the form factor: convex, piecewise linear and never
// rising as the factor grows, since a larger factor only widens the corridor.
struct FormFactorCurve {
  // NoGrading: a material gives no value at a sieve of the norm (the input's
  // missingGrading says which); nothing is worked out on a stand-in value.
  enum class Status { Solved, Impossible, NoNorm, Empty, NoGrading };
  Status status = Status::Empty;
  std::optional<double> leastFormFactor; // where the receipt can first be made
  // The corners from the least factor up to 1, factor ascending, both ends
  // included; empty when the least factor is past 1.
  std::vector<CurvePoint> points;
  // The widening's own factors past 1 from the receipt's factor, where a mix fits.
  std::vector<CurvePoint> beyond;
  std::optional<std::size_t> knee; // into points
  // What the optimisation gives from the receipt's factor, widened or not.
  std::optional<CurvePoint> current;
  bool currentWidened = false;
};

// What the window and the tool say instead of a curve (UTF-8), or nullptr when solved.
const char* curveMessage(FormFactorCurve::Status status);

// Every cost is the solver's at that factor (solveAtFormFactor), so the point
// at the receipt's factor is the optimisation's, bit for bit.
FormFactorCurve formFactorCurve(const AnalysisInput& input);

// The point of an outcome with shares, placed at `at`.
CurvePoint curvePoint(const AnalysisInput& input, const CompositionOutcome& outcome, double at);

// The cost per tonne of mix of shares (fractions), summed as the analysis sums it.
double mixCost(const AnalysisInput& input, const std::vector<double>& shares);
