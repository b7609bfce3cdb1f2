#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CompositionProblem;

// The optimisation's linear programme written from its definition, never from
// the code that builds it, so a fault in that code's rules shows as a
// disagreement. In the definition's words: the mix passing a sieve is the
// share-weighted sum of what its materials pass there and lies inside the
// norm's corridor at the form factor; every share lies between its limits; the
// shares add up to the whole; the mix costs the price-weighted sum of its
// shares. Where the definition imposes nothing (a corridor bound on an edge, a
// sieve outside the graded range or that no material passes, share limits that
// do not differ or lie on 0 or 1) there is no constraint.
struct ModelConstraint {
  std::string what;                  // "sieve 3", "share 2", "sum"
  std::vector<double> coefficients;  // one per share
  std::optional<double> least, most; // the bounds of the weighted sum

  double valueAt(const std::vector<double>& shares) const;
};

struct LinearModel {
  std::vector<double> cost; // per share
  std::vector<ModelConstraint> constraints;
};

// The corridor of factor f about a norm's two bounds at one sieve, in
// fractions: the bounds taken in order, each moved towards the middle by half
// of (1 - f) of the width, unless it lies on the edge 0 or 1.
std::pair<double, double> definedCorridor(double f, double normA, double normB);

// The programme of a problem as the solver takes it: the envelope in its lower
// and upper bounds, fractions throughout.
LinearModel linearModel(const CompositionProblem& problem);
