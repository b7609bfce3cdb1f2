#include "FormFactorCurve.h"

#include "ConvexBreakpoints.h"

#include <algorithm>
#include <cmath>

namespace {

// The least factor a receipt may hold, as its setter clamps it.
constexpr double LeastHeldFactor = 0.1;
// A stretch of factors narrower than this holds no corner worth telling.
constexpr double LeastWidth = 1e-12;
// The solver's costs agree to about this, relative to the costs themselves.
constexpr double RelativeTolerance = 1e-10;

std::optional<CurvePoint> solvedAt(const AnalysisInput& input, double f) {
  const CompositionOutcome outcome = solveAtFormFactor(input.problem, f);
  if (outcome.status != CompositionStatus::Solved)
    return std::nullopt;
  return curvePoint(input, outcome, f);
}

// GLPK's least factor may lie a rounding short of where the solver finds a
// mix: the first factor a little above it that the solver solves.
std::optional<CurvePoint> firstSolved(const AnalysisInput& input, double least) {
  for (double step = 0; step < 1e-3; step = step == 0 ? 1e-12 : step * 10)
    if (auto p = solvedAt(input, least + step))
      return p;
  return std::nullopt;
}

// The least factor as the analysis finds it: from the receipt's factor when it
// cannot be made there, else from the least factor the receipt may hold.
std::optional<double> leastFactor(const AnalysisInput& input, bool solvedAtOwn) {
  const CompositionInput& in = input.problem;
  const double from = solvedAtOwn ? std::min(in.formFactor, LeastHeldFactor) : in.formFactor;
  const auto least = leastFormFactor(in, from);
  if (!least)
    return std::nullopt;
  return least->factor;
}

void traceLine(const AnalysisInput& input, double least, FormFactorCurve& out) {
  const std::optional<CurvePoint> first = firstSolved(input, least);
  const std::optional<CurvePoint> last = solvedAt(input, 1.0);
  if (!first || !last)
    return;
  if (first->at >= 1.0) {
    out.points.push_back(*last);
    return;
  }
  TracedCurve traced = traceCorners(
      *first, *last, [&](double f) { return solvedAt(input, f); }, LeastWidth, RelativeTolerance);
  out.points = std::move(traced.points);
  out.knee = traced.knee;
}

void traceBeyond(const AnalysisInput& input, FormFactorCurve& out) {
  for (const double f : wideningFactors(input.problem.formFactor))
    if (f > 1.0)
      if (auto p = solvedAt(input, f))
        out.beyond.push_back(std::move(*p));
}

} // namespace

CurvePoint curvePoint(const AnalysisInput& input, const CompositionOutcome& outcome, double at) {
  CurvePoint p;
  p.at = at;
  p.cost = mixCost(input, outcome.shares);
  p.fallback = outcome.fallback;
  for (const double x : outcome.shares)
    p.shares.push_back(x * 100);
  return p;
}

TracedCurve traceCorners(const CurvePoint& first, const CurvePoint& last,
                         const std::function<std::optional<CurvePoint>(double)>& solve,
                         double leastWidth, double relativeTolerance) {
  std::vector<CurvePoint> solved{first, last};
  const auto evaluate = [&](double x) -> std::optional<ConvexSample> {
    auto p = solve(x);
    if (!p)
      return std::nullopt;
    solved.push_back(std::move(*p));
    return ConvexSample{x, solved.back().cost, static_cast<int>(solved.size() - 1)};
  };
  ConvexBreakpointLimits limits;
  limits.tolerance = relativeTolerance * (1 + std::fabs(first.cost) + std::fabs(last.cost));
  limits.leastWidth = leastWidth;
  const auto corners = convexBreakpoints({{first.at, first.cost, 0}, {last.at, last.cost, 1}},
                                         evaluate, limits);
  TracedCurve out;
  std::vector<ConvexSample> plain;
  for (const ConvexSample& c : corners) {
    out.points.push_back(solved[static_cast<std::size_t>(c.tag)]);
    plain.push_back({c.x, c.y, -1});
  }
  out.knee = kneeOf(plain);
  return out;
}

const char* curveMessage(FormFactorCurve::Status status) {
  switch (status) {
  case FormFactorCurve::Status::Empty:
    return "В рецепте нет материалов.";
  case FormFactorCurve::Status::NoNorm:
    return "Для рецепта не выбран ГОСТ.";
  case FormFactorCurve::Status::Impossible:
    return "Рецепт не составить ни при каком формфакторе до 1.5.";
  case FormFactorCurve::Status::Solved:
  case FormFactorCurve::Status::NoGrading: // the input's own text says why
    break;
  }
  return nullptr;
}

double mixCost(const AnalysisInput& input, const std::vector<double>& shares) {
  double sum = 0;
  for (std::size_t k = 0; k < shares.size(); ++k)
    sum += input.problem.price[k] * shares[k];
  return sum * (100.0 / (input.bitumen + 100.0));
}

FormFactorCurve formFactorCurve(const AnalysisInput& input) {
  FormFactorCurve out;
  if (input.ids.empty())
    return out;
  if (!input.hasNorm || input.problem.entries == 0) {
    out.status = FormFactorCurve::Status::NoNorm;
    return out;
  }
  if (!input.missingGrading.empty()) {
    out.status = FormFactorCurve::Status::NoGrading;
    return out;
  }
  const CompositionOutcome optimised = optimizeComposition(input.problem);
  const bool found = optimised.status == CompositionStatus::Solved ||
                     optimised.status == CompositionStatus::Widened;
  if (found) {
    out.current = curvePoint(input, optimised, optimised.formFactor);
    out.currentWidened = optimised.status == CompositionStatus::Widened;
  }
  out.leastFormFactor = leastFactor(input, optimised.status == CompositionStatus::Solved);
  if (out.leastFormFactor && *out.leastFormFactor <= 1.0)
    traceLine(input, *out.leastFormFactor, out);
  traceBeyond(input, out);
  const bool any = !out.points.empty() || !out.beyond.empty();
  out.status = any ? FormFactorCurve::Status::Solved : FormFactorCurve::Status::Impossible;
  return out;
}
