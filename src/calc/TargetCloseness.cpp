#include "TargetCloseness.h"

#include "CompositionProgramme.h"
#include "Corridor.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

using LP = LinearProgramme;

// Deviations closer than this (percentage points) are one.
constexpr double LeastWidth = 1e-9;
constexpr double RelativeTolerance = 1e-9;

struct Corridor {
  std::array<double, MaxSieveCount> lower{}, upper{};
  int sieves = 0;
};

Corridor corridorOf(const CompositionInput& in) {
  Corridor c;
  c.sieves = in.series.count();
  for (int s = 0; s < c.sieves; ++s)
    std::tie(c.lower[s], c.upper[s]) =
        corridor(in.formFactor, std::min(in.normLower[s], in.normUpper[s]),
                 std::max(in.normLower[s], in.normUpper[s]), 1.0);
  return c;
}

// The solver's programme at the receipt's corridor with one more column, the
// deviation t, that bounds the gap at every sieve: |mix - target| <= t.
class TargetProgramme {
public:
  TargetProgramme(const AnalysisInput& input, std::span<const double> target)
      : input_(input), corridor_(corridorOf(input.problem)) {
    const CompositionInput& in = input.problem;
    const ProgrammeArrays arrays{
        in.entries,        corridor_.sieves, corridor_.lower.data(), corridor_.upper.data(),
        in.passing.data(), in.price.data(),  in.minShare.data(),     in.maxShare.data()};
    buildCostProgramme(model_, arrays);
    deviation_ = model_.lp.addColumn(0, LP::Infinity, 0);
    for (int s = 0; s < corridor_.sieves; ++s) {
      std::vector<std::pair<int, double>> row;
      for (int k = 0; k < in.entries; ++k)
        row.emplace_back(k, arrays.passingAt(k, s));
      auto below = row, above = row;
      below.emplace_back(deviation_, -0.01);
      above.emplace_back(deviation_, 0.01);
      model_.lp.addRow(below, -LP::Infinity, target[s] * 0.01);
      model_.lp.addRow(above, target[s] * 0.01, LP::Infinity);
    }
  }

  void capCost(double cap) {
    std::vector<std::pair<int, double>> row;
    for (int k = 0; k < input_.problem.entries; ++k)
      row.emplace_back(k, input_.problem.price[static_cast<std::size_t>(k)]);
    model_.lp.addRow(row, -LP::Infinity, cap / mixScale());
  }

  // The least deviation any mix within the limits reaches.
  std::optional<double> leastDeviation() {
    for (int k = 0; k < input_.problem.entries; ++k)
      model_.lp.setCost(k, 0);
    model_.lp.setCost(deviation_, 1);
    const bool solved = model_.lp.solve() == LP::Status::Optimal;
    for (int k = 0; k < input_.problem.entries; ++k)
      model_.lp.setCost(k, input_.problem.price[static_cast<std::size_t>(k)]);
    model_.lp.setCost(deviation_, 0);
    if (!solved)
      return std::nullopt;
    return model_.lp.columnValue(deviation_);
  }

  // The cheapest mix of at most that deviation.
  std::optional<CurvePoint> cheapestWithin(double deviation) {
    model_.lp.setColumnBounds(deviation_, 0, deviation);
    if (model_.lp.solve() != LP::Status::Optimal)
      return std::nullopt;
    std::vector<double> shares;
    for (int k = 0; k < input_.problem.entries; ++k)
      shares.push_back(model_.lp.columnValue(k));
    CurvePoint p;
    p.at = deviation;
    p.cost = mixCost(input_, shares);
    for (const double x : shares)
      p.shares.push_back(x * 100);
    return p;
  }

  const Corridor& corridor() const { return corridor_; }

private:
  double mixScale() const { return 100.0 / (input_.bitumen + 100.0); }

  const AnalysisInput& input_;
  Corridor corridor_;
  CostProgramme model_;
  int deviation_ = -1;
};

// The least deviation may lie a rounding short of what GLPK then takes as a bound.
std::optional<CurvePoint> closestOf(TargetProgramme& programme, double least) {
  for (double step = 0; step < 1e-4; step = step == 0 ? 1e-12 : step * 10)
    if (auto p = programme.cheapestWithin(least + step)) {
      p->at = least;
      return p;
    }
  return std::nullopt;
}

bool inCorridor(const Corridor& c, std::span<const double> target) {
  for (int s = 0; s < c.sieves; ++s)
    if (target[s] < c.lower[s] * 100 || target[s] > c.upper[s] * 100)
      return false;
  return true;
}

// A target of another series than the norm's has no meaning for it: nothing comes near it.
bool fits(const AnalysisInput& input, std::span<const double> target) {
  return target.size() == static_cast<std::size_t>(input.problem.series.count());
}

} // namespace

double deviationOf(const CompositionInput& in, const std::vector<double>& shares,
                   std::span<const double> target) {
  double largest = 0;
  const auto m = static_cast<std::size_t>(in.series.count());
  for (std::size_t s = 0; s < m; ++s) {
    double mix = 0;
    for (std::size_t k = 0; k < shares.size(); ++k)
      mix += shares[k] * in.passing[k * m + s];
    largest = std::max(largest, std::fabs(mix * 100 - target[s]));
  }
  return largest;
}

std::optional<CurvePoint> closestToTarget(const AnalysisInput& input,
                                          std::span<const double> target,
                                          std::optional<double> costCap) {
  if (!input.hasNorm || input.problem.entries == 0 || !fits(input, target))
    return std::nullopt;
  TargetProgramme programme(input, target);
  if (costCap)
    programme.capCost(*costCap);
  const auto least = programme.leastDeviation();
  if (!least)
    return std::nullopt;
  return closestOf(programme, *least);
}

DeviationFront deviationFront(const AnalysisInput& input, std::span<const double> target) {
  DeviationFront out;
  if (input.ids.empty())
    return out;
  if (!input.hasNorm || input.problem.entries == 0) {
    out.status = DeviationFront::Status::NoNorm;
    return out;
  }
  if (!input.missingGrading.empty()) {
    out.status = DeviationFront::Status::NoGrading;
    return out;
  }
  out.status = DeviationFront::Status::Impossible;
  if (!fits(input, target))
    return out;
  TargetProgramme programme(input, target);
  out.targetInCorridor = inCorridor(programme.corridor(), target);
  const CompositionOutcome cheapest = solveAtFormFactor(input.problem, input.problem.formFactor);
  const auto least = programme.leastDeviation();
  if (cheapest.status != CompositionStatus::Solved || !least)
    return out;
  const CurvePoint own =
      curvePoint(input, cheapest, deviationOf(input.problem, cheapest.shares, target));
  out.cheapest = own;
  const auto first = closestOf(programme, *least);
  if (!first)
    return out;
  out.status = DeviationFront::Status::Solved;
  const double end = std::max(own.at, first->at);
  const auto last = end - first->at > LeastWidth ? programme.cheapestWithin(end) : std::nullopt;
  if (!last) {
    out.points.push_back(*first);
    return out;
  }
  TracedCurve traced = traceCorners(
      *first, *last, [&](double d) { return programme.cheapestWithin(d); }, LeastWidth,
      RelativeTolerance);
  out.points = std::move(traced.points);
  out.knee = traced.knee;
  return out;
}
