#include "LinearModel.h"

#include "CompositionProblem.h"

#include <algorithm>
#include <cmath>

namespace {

// Values closer than this are one value, in the bounds of a sieve and the limits of a share.
constexpr double Tolerance = 1e-10;

bool sameValue(double a, double b) { return !(std::fabs(a - b) > Tolerance); }

bool onAnEdge(double bound) { return bound <= 0 || bound >= 1; }

// The sieves graded: from the last whose upper bound is 0 (nothing passes
// there, so nothing finer is asked) to the first whose lower bound is 1
// (everything passes, so nothing coarser is asked).
std::pair<unsigned, unsigned> gradedSieves(const CompositionProblem& p) {
  unsigned finest = 0, coarsest = p.m - 1;
  for (unsigned s = p.m; s-- > 0;)
    if (p.upper[s] == 0) {
      finest = s;
      break;
    }
  for (unsigned s = 0; s < p.m; ++s)
    if (p.lower[s] == 1) {
      coarsest = s;
      break;
    }
  return {finest, coarsest};
}

bool anyMaterialPasses(const CompositionProblem& p, unsigned s) {
  for (unsigned k = 0; k < p.n; ++k)
    if (p.passingAt(k, s) > Tolerance)
      return true;
  return false;
}

// The mix passing sieve s: its coefficients are what each material passes there.
ModelConstraint mixAtSieve(const CompositionProblem& p, unsigned s) {
  ModelConstraint c{"sieve " + std::to_string(s), {}, {}, {}};
  for (unsigned k = 0; k < p.n; ++k)
    c.coefficients.push_back(p.passingAt(k, s));
  const double low = p.lower[s], high = p.upper[s];
  if (sameValue(low, high)) {
    // A corridor without width asks one value, whatever the sieve.
    c.least = c.most = high;
    return c;
  }
  if (!anyMaterialPasses(p, s))
    return c;
  if (low > 0)
    c.least = low;
  if (high < 1)
    c.most = high;
  return c;
}

ModelConstraint shareOf(const CompositionProblem& p, unsigned k) {
  ModelConstraint c{"share " + std::to_string(k), std::vector<double>(p.n, 0.0), {}, {}};
  c.coefficients[k] = 1;
  const double least = p.minShare[k], most = p.maxShare[k];
  if (sameValue(least, most))
    return c;
  if (!onAnEdge(least))
    c.least = least;
  if (!onAnEdge(most))
    c.most = most;
  return c;
}

void keepImposed(LinearModel& model, ModelConstraint c) {
  if (c.least || c.most)
    model.constraints.push_back(std::move(c));
}

} // namespace

double ModelConstraint::valueAt(const std::vector<double>& shares) const {
  double sum = 0;
  for (std::size_t k = 0; k < coefficients.size(); ++k)
    sum += coefficients[k] * shares[k];
  return sum;
}

std::pair<double, double> definedCorridor(double f, double normA, double normB) {
  const double lo = std::min(normA, normB), hi = std::max(normA, normB);
  const double inwards = (hi - lo) * 0.5 * (1 - f);
  return {onAnEdge(lo) ? lo : lo + inwards, onAnEdge(hi) ? hi : hi - inwards};
}

LinearModel linearModel(const CompositionProblem& p) {
  LinearModel model;
  model.cost = p.price;
  const auto [finest, coarsest] = gradedSieves(p);
  for (unsigned s = finest; s <= coarsest; ++s)
    keepImposed(model, mixAtSieve(p, s));
  for (unsigned k = 0; k < p.n; ++k)
    keepImposed(model, shareOf(p, k));
  model.constraints.push_back({"sum", std::vector<double>(p.n, 1.0), 1.0, 1.0});
  return model;
}
