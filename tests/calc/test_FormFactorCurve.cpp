#include "CompositionProblem.h"
#include "FormFactorCurve.h"
#include "GlpkReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using Curve = FormFactorCurve;

// GLPK's optimum at factor f; none where it finds no composition.
std::optional<double> glpkCost(const AnalysisInput& input, double f) {
  const ReferenceAnswer answer = solveWithGlpk(problemAtFactor(input.problem, f));
  if (answer.verdict != ReferenceAnswer::Optimal)
    return std::nullopt;
  return answer.cost * 100 / (input.bitumen + 100);
}

double near(double cost) { return 1e-7 * (1 + std::fabs(cost)); }

double solverCost(const AnalysisInput& input, double f) {
  const CompositionOutcome solved = solveAtFormFactor(input.problem, f);
  EXPECT_EQ(solved.status, CompositionStatus::Solved) << "f " << f;
  return mixCost(input, solved.shares);
}

} // namespace

// On seeded problems: each corner costs what the solver gives at its factor,
// bit for bit; costs never rise; a quarter, a half and three quarters of the
// way between two corners the solver's cost lies on the straight line between
// them, so no corner is missed; and GLPK finds the same optimum at every
// corner and in between, but where the solver's own answer misses GLPK's
// (near the least factor of a few programmes, where the corridor is all but
// closed: seed 29 is one). The point at the receipt's own factor is the
// analysis's, and so is the least factor of a receipt not made at its own.
TEST(FormFactorCurveAgainstGlpk, CornersAndStretchesOnRandomProblems) {
  int curves = 0, corners = 0, checked = 0, solverOff = 0;
  const auto againstGlpk = [&](const AnalysisInput& input, double f, double cost) {
    const auto reference = glpkCost(input, f);
    ASSERT_TRUE(reference) << "f " << f;
    ++checked;
    if (std::fabs(*reference - cost) > near(cost))
      ++solverOff;
  };
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    const CompositionProblem problem = randomProblem(seed, 2 + static_cast<unsigned>(seed % 10));
    AnalysisInput input = analysisInputOf(problem, seed % 2 ? 0.8 : 1.0);
    input.bitumen = 5;
    const Curve curve = formFactorCurve(input);
    if (curve.points.size() < 2)
      continue;
    ++curves;
    corners += static_cast<int>(curve.points.size()) - 2;
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
      const CurvePoint& p = curve.points[i];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(solverCost(input, p.at)),
                std::bit_cast<std::uint64_t>(p.cost))
          << "seed " << seed;
      againstGlpk(input, p.at, p.cost);
      if (i == 0)
        continue;
      const CurvePoint& q = curve.points[i - 1];
      EXPECT_LE(p.cost, q.cost + near(q.cost)) << "seed " << seed;
      for (const double t : {0.25, 0.5, 0.75}) {
        const double f = q.at + (p.at - q.at) * t;
        const double line = q.cost + (p.cost - q.cost) * t;
        EXPECT_NEAR(solverCost(input, f), line, near(line))
            << "seed " << seed << " between " << q.at << " and " << p.at;
        againstGlpk(input, f, line);
      }
    }
    const CompositionAnalysis analysis = analyzeComposition(input);
    if (analysis.status == CompositionAnalysis::Status::Solved) {
      ASSERT_TRUE(curve.current);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(curve.current->cost),
                std::bit_cast<std::uint64_t>(analysis.cost))
          << "seed " << seed;
      EXPECT_FALSE(curve.currentWidened);
    } else if (analysis.possibleFromFormFactor) {
      EXPECT_EQ(curve.leastFormFactor, analysis.possibleFromFormFactor) << "seed " << seed;
    }
  }
  EXPECT_GT(curves, 100);
  EXPECT_GT(corners, 50);
  EXPECT_LT(solverOff * 100, checked) << solverOff << " of " << checked;
}

namespace {

// Stone that passes only from sieve 7 and an expensive sand of 50 % at
// sieve 5 and 100 % from sieve 6. The cheapest mix takes as little
// sand as the two lower bounds allow, and which of them holds changes where
// 0.4 - 0.2 f = (13.25 + 35 (1 - f)) / 100, at f = 0.55: between any two
// points of a grid of tenths, and no point a halving of 0.1..1 meets.
AnalysisInput cornerAtFiftyFive() {
  AnalysisInput input;
  input.hasNorm = true;
  input.ids = {"stone", "sand"};
  input.names = {"stone", "sand"};
  CompositionInput& in = input.problem;
  in.entries = 2;
  in.passing.assign(2 * SieveCount, 0);
  for (int s = 0; s < SieveCount; ++s) {
    const double stone = s >= 7 ? 1 : 0;
    const double sand = s >= 6 ? 1 : s == 5 ? 0.5 : 0;
    in.passing[static_cast<std::size_t>(s)] = stone;
    in.passing[static_cast<std::size_t>(SieveCount + s)] = sand;
    in.normLower[s] = s >= 7 ? 1 : 0;
    in.normUpper[s] = s >= 7 ? 1 : 0;
  }
  in.normLower[5] = 0.10;
  in.normUpper[5] = 0.30;
  in.normLower[6] = 0.1325;
  in.normUpper[6] = 0.8325;
  in.price = {100, 300};
  in.minShare = {0, 0};
  in.maxShare = {1, 1};
  in.formFactor = 0.8;
  return input;
}

} // namespace

TEST(FormFactorCurveCorners, ACornerBetweenTheTenthsIsFoundWhereItIs) {
  const AnalysisInput input = cornerAtFiftyFive();
  const Curve curve = formFactorCurve(input);
  ASSERT_EQ(curve.status, Curve::Status::Solved);
  const auto corner = std::find_if(curve.points.begin(), curve.points.end(),
                                   [](const CurvePoint& p) { return std::fabs(p.at - 0.55) < 1e-9; });
  ASSERT_NE(corner, curve.points.end());
  // Sand 0.4 - 0.2 f at the corner: 29 %, the cost 100 + 200 * 0.29.
  EXPECT_NEAR(corner->cost, 158, 1e-9);
  EXPECT_NEAR(corner->shares[1], 29, 1e-9);
  // The least factor, the corner and 1: nothing more, nothing less.
  EXPECT_EQ(curve.points.size(), 3u);
  ASSERT_TRUE(curve.knee);
  EXPECT_EQ(*curve.knee, 1u);
  ASSERT_TRUE(curve.current);
  EXPECT_EQ(curve.current->at, 0.8);
  EXPECT_NEAR(curve.current->cost, 100 + 200 * (0.4 - 0.16), 1e-9);
  // Past 1 only the widening's own factors from 0.8: 1.1, 1.2, 1.3, 1.4.
  ASSERT_EQ(curve.beyond.size(), 4u);
  EXPECT_EQ(curve.beyond[0].at, 0.8 + 0.1 + 0.1 + 0.1);
}

// A receipt the widening cannot reach says so; one it reaches only past 1 has
// no line, its widened point marked as the current one.
TEST(FormFactorCurveCorners, ReceiptsMadeOnlyPastOneOrNever) {
  AnalysisInput input = cornerAtFiftyFive();
  // Sieve 5 asks at least 28 % while the sand at sieve 6 may give at most 50 %.
  input.problem.normLower[5] = 0.28;
  input.problem.normUpper[5] = 0.30;
  input.problem.normLower[6] = 0.30;
  input.problem.normUpper[6] = 0.52;
  const Curve past = formFactorCurve(input);
  ASSERT_EQ(past.status, Curve::Status::Solved);
  ASSERT_TRUE(past.leastFormFactor);
  EXPECT_GT(*past.leastFormFactor, 1);
  EXPECT_TRUE(past.points.empty());
  ASSERT_FALSE(past.beyond.empty());
  ASSERT_TRUE(past.current);
  EXPECT_TRUE(past.currentWidened);

  input.problem.normUpper[6] = 0.40;
  const Curve never = formFactorCurve(input);
  EXPECT_EQ(never.status, Curve::Status::Impossible);
  EXPECT_TRUE(never.points.empty());
  EXPECT_TRUE(never.beyond.empty());
  EXPECT_FALSE(never.current);
}
