#include "CompositionProblem.h"
#include "Corridor.h"
#include "TargetCloseness.h"

#include <glpk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace {

// A blend of a few materials with rising gradings, a norm about a mix of them,
// sane share limits and a target near the norm's middle or off it.
struct Blend {
  AnalysisInput input;
  Grading target{};
};

Blend randomBlend(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Blend b;
  AnalysisInput& input = b.input;
  CompositionInput& in = input.problem;
  input.hasNorm = true;
  input.bitumen = 6;
  in.entries = 2 + static_cast<int>(seed % 5);
  const auto n = static_cast<std::size_t>(in.entries);
  in.passing.resize(n * SieveCount);
  for (std::size_t k = 0; k < n; ++k) {
    std::array<double, SieveCount> g{};
    for (double& x : g)
      x = unit(random);
    std::sort(g.begin(), g.end());
    g[SieveCount - 1] = 1;
    std::copy(g.begin(), g.end(), in.passing.begin() + static_cast<std::ptrdiff_t>(k * SieveCount));
    in.price.push_back(100 + 900 * unit(random));
    in.minShare.push_back(unit(random) < 0.3 ? 0.05 : 0);
    in.maxShare.push_back(unit(random) < 0.3 ? 0.6 : 1);
    input.ids.push_back("m" + std::to_string(k));
    input.names.push_back("m" + std::to_string(k));
  }
  for (int s = 0; s < SieveCount; ++s) {
    double mix = 0;
    for (std::size_t k = 0; k < n; ++k)
      mix += in.passing[k * SieveCount + static_cast<std::size_t>(s)] / static_cast<double>(n);
    const double width = 0.02 + 0.2 * unit(random);
    in.normLower[s] = std::max(0.0, mix - width);
    in.normUpper[s] = std::min(1.0, mix + width * unit(random) * 2);
    b.target[s] = 100 * (in.normLower[s] + (in.normUpper[s] - in.normLower[s]) * unit(random));
  }
  std::sort(b.target.begin(), b.target.end());
  in.formFactor = seed % 3 ? 1.0 : 0.8;
  return b;
}

// The programme of the definition, apart from the program's: shares within
// their limits adding up to 1, the mix inside the corridor at every sieve, and
// t at least the gap to the target at every sieve. Minimises t, or, with the
// deviation bounded, the cost per tonne of mix; none when GLPK finds no optimum.
std::optional<double> definitionOptimum(const Blend& b, std::optional<double> cap,
                                        std::optional<double> bound) {
  const CompositionInput& in = b.input.problem;
  const double scale = 100 / (b.input.bitumen + 100);
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, GLP_MIN);
  const int n = in.entries;
  glp_add_cols(lp, n + 1);
  for (int k = 0; k < n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    glp_set_col_bnds(lp, k + 1, GLP_DB, in.minShare[u], in.maxShare[u]);
    glp_set_obj_coef(lp, k + 1, bound ? in.price[u] * scale : 0);
  }
  const int t = n + 1;
  if (bound)
    glp_set_col_bnds(lp, t, GLP_DB, 0, *bound);
  else
    glp_set_col_bnds(lp, t, GLP_LO, 0, 0);
  glp_set_obj_coef(lp, t, bound ? 0 : 1);
  std::vector<int> index(1);
  std::vector<double> value(1);
  const auto row = [&](int type, double lo, double hi, const std::vector<double>& a) {
    const int r = glp_add_rows(lp, 1);
    index.assign(1, 0);
    value.assign(1, 0);
    for (int j = 0; j < static_cast<int>(a.size()); ++j) {
      index.push_back(j + 1);
      value.push_back(a[static_cast<std::size_t>(j)]);
    }
    glp_set_row_bnds(lp, r, type, lo, hi);
    glp_set_mat_row(lp, r, static_cast<int>(a.size()), index.data(), value.data());
  };
  for (int s = 0; s < SieveCount; ++s) {
    std::vector<double> a;
    for (int k = 0; k < n; ++k)
      a.push_back(100 * in.passing[static_cast<std::size_t>(k * SieveCount + s)]);
    const auto [lo, hi] = corridor(in.formFactor, in.normLower[s], in.normUpper[s], 1.0);
    row(lo == hi ? GLP_FX : GLP_DB, 100 * lo, 100 * hi, a);
    a.push_back(-1); // 100 P x - t <= target
    row(GLP_UP, 0, b.target[s], a);
    a.back() = 1; // 100 P x + t >= target
    row(GLP_LO, b.target[s], 0, a);
  }
  row(GLP_FX, 1, 1, std::vector<double>(static_cast<std::size_t>(n), 1.0));
  if (cap) {
    std::vector<double> a;
    for (int k = 0; k < n; ++k)
      a.push_back(in.price[static_cast<std::size_t>(k)] * scale);
    row(GLP_UP, 0, *cap, a);
  }
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  std::optional<double> optimum;
  if (glp_simplex(lp, &parm) == 0 && glp_get_status(lp) == GLP_OPT)
    optimum = glp_get_obj_val(lp);
  glp_delete_prob(lp);
  return optimum;
}

bool withinLimits(const Blend& b, const CurvePoint& p) {
  const CompositionInput& in = b.input.problem;
  const CompositionProblem at = problemAtFactor(in, in.formFactor);
  std::vector<double> shares;
  for (const double x : p.shares)
    shares.push_back(x / 100);
  return worstViolation(at, shares) < 1e-8;
}

} // namespace

// The least deviation, with and without a cost cap, is the definition's, and
// the mix given reaches it inside every limit and under the cap.
TEST(ClosestToTarget, AgainstTheProgrammeOfTheDefinition) {
  int compared = 0, capped = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    const Blend b = randomBlend(seed);
    const auto closest = closestToTarget(b.input, b.target);
    const auto reference = definitionOptimum(b, std::nullopt, std::nullopt);
    ASSERT_EQ(closest.has_value(), reference.has_value()) << "seed " << seed;
    if (!closest)
      continue;
    ++compared;
    EXPECT_NEAR(closest->at, *reference, 1e-7) << "seed " << seed;
    std::vector<double> shares;
    for (const double x : closest->shares)
      shares.push_back(x / 100);
    EXPECT_NEAR(deviationOf(b.input.problem, shares, b.target), *reference, 1e-7) << "seed " << seed;
    EXPECT_TRUE(withinLimits(b, *closest)) << "seed " << seed;

    const CompositionOutcome cheapest = solveAtFormFactor(b.input.problem, b.input.problem.formFactor);
    ASSERT_EQ(cheapest.status, CompositionStatus::Solved) << "seed " << seed;
    const double cap = (mixCost(b.input, cheapest.shares) + closest->cost) / 2;
    const auto underCap = closestToTarget(b.input, b.target, cap);
    const auto cappedReference = definitionOptimum(b, cap, std::nullopt);
    ASSERT_TRUE(underCap && cappedReference) << "seed " << seed;
    ++capped;
    EXPECT_NEAR(underCap->at, *cappedReference, 1e-7) << "seed " << seed;
    EXPECT_GE(underCap->at, closest->at - 1e-9) << "seed " << seed;
    EXPECT_LE(underCap->cost, cap + 1e-7 * cap) << "seed " << seed;
  }
  EXPECT_GT(compared, 100);
  EXPECT_GT(capped, 100);
}

// Each corner of the front costs the definition's least cost at its deviation,
// costs never rise, and between corners the definition's optimum lies on the
// line; the front runs from the least deviation to the cheapest mix's.
TEST(DeviationFrontAgainstDefinition, CornersStretchesAndEnds) {
  int fronts = 0, corners = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const Blend b = randomBlend(seed);
    const DeviationFront front = deviationFront(b.input, b.target);
    if (front.status != DeviationFront::Status::Solved)
      continue;
    ++fronts;
    corners += static_cast<int>(front.points.size()) - 2;
    ASSERT_TRUE(front.cheapest);
    EXPECT_NEAR(front.points.front().at, *definitionOptimum(b, std::nullopt, std::nullopt), 1e-7);
    EXPECT_NEAR(front.points.back().at, std::max(front.cheapest->at, front.points.front().at),
                1e-12);
    EXPECT_NEAR(front.points.back().cost, front.cheapest->cost, 1e-6) << "seed " << seed;
    for (std::size_t i = 0; i < front.points.size(); ++i) {
      const CurvePoint& p = front.points[i];
      const auto reference = definitionOptimum(b, std::nullopt, p.at + 1e-12);
      ASSERT_TRUE(reference) << "seed " << seed;
      EXPECT_NEAR(p.cost, *reference, 1e-6) << "seed " << seed << " deviation " << p.at;
      EXPECT_TRUE(withinLimits(b, p)) << "seed " << seed;
      if (i == 0)
        continue;
      const CurvePoint& q = front.points[i - 1];
      EXPECT_LE(p.cost, q.cost + 1e-7) << "seed " << seed;
      const double middle = (p.at + q.at) / 2;
      const auto between = definitionOptimum(b, std::nullopt, middle);
      ASSERT_TRUE(between);
      EXPECT_NEAR(*between, (p.cost + q.cost) / 2, 1e-6) << "seed " << seed;
    }
  }
  EXPECT_GT(fronts, 100);
  EXPECT_GT(corners, 100);
}

// A target the corridor keeps a mix away from: the front still runs, from
// the nearest the corridor lets a mix come, and says the target lies outside.
TEST(DeviationFrontAgainstDefinition, ATargetOutsideTheCorridorTellsHowNearAMixComes) {
  Blend b = randomBlend(7);
  b.target.fill(100);
  const DeviationFront front = deviationFront(b.input, b.target);
  ASSERT_EQ(front.status, DeviationFront::Status::Solved);
  EXPECT_FALSE(front.targetInCorridor);
  EXPECT_NEAR(front.points.front().at, *definitionOptimum(b, std::nullopt, std::nullopt), 1e-7);
  EXPECT_GT(front.points.front().at, 1);
}
