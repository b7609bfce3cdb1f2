#include "CompositionProblem.h"
#include "GlpkReference.h"
#include "SimplexSolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A problem on the 11 sieves with an open envelope (0 to 1) and open share limits,
// its materials' gradings set sieve by sieve by the tests.
CompositionProblem openProblem(std::vector<double> price) {
  CompositionProblem p;
  p.n = static_cast<unsigned>(price.size());
  p.m = 11;
  p.lower.assign(p.m, 0.0);
  p.upper.assign(p.m, 1.0);
  p.passing.assign(p.n * p.m, 1.0);
  p.price = std::move(price);
  p.minShare.assign(p.n, 0.0);
  p.maxShare.assign(p.n, 1.0);
  return p;
}

void setPassing(CompositionProblem& p, unsigned k, unsigned from, unsigned to, double value) {
  for (unsigned s = from; s <= to; ++s)
    p.passing[k * p.m + s] = value;
}

// Material 0 (price 100) passes 0.2 and material 1 (price 200) 0.8 of sieves 0 to 5,
// both everything above; only sieve 5 is bounded, to 0.3 .. 0.6.
CompositionProblem twoMaterials() {
  CompositionProblem p = openProblem({100, 200});
  setPassing(p, 0, 0, 5, 0.2);
  setPassing(p, 1, 0, 5, 0.8);
  p.lower[5] = 0.3;
  p.upper[5] = 0.6;
  return p;
}

struct Outcome {
  SolveResult result;
  std::vector<double> shares;
};

Outcome solve(const CompositionProblem& p) {
  Outcome out;
  out.result = p.solve(out.shares);
  return out;
}

} // namespace

TEST(SimplexSolver, CheaperMaterialUsedAsFarAsTheLowerBoundAllows) {
  const Outcome out = solve(twoMaterials());
  ASSERT_EQ(out.result, Solved);
  EXPECT_NEAR(out.shares[0], 5.0 / 6, 1e-15);
  EXPECT_NEAR(out.shares[1], 1.0 / 6, 1e-15);
  EXPECT_NEAR(cost(twoMaterials(), out.shares), 116.66666666666667, 1e-12);
}

TEST(SimplexSolver, SingleMaterialOutsideTheEnvelopeHasNoSolutionButItsShareIsWritten) {
  CompositionProblem p = openProblem({100});
  setPassing(p, 0, 0, 5, 0.5);
  p.lower[5] = 0.6;
  p.upper[5] = 0.8;
  const Outcome out = solve(p);
  EXPECT_EQ(out.result, NoSolution);
  EXPECT_EQ(out.shares[0], 1);
}

// Cases where a bound or limit must make no row: the answer is that of the open problem.
TEST(SimplexSolver, BoundsThatImposeNothing) {
  struct Case {
    const char* what;
    void (*change)(CompositionProblem&);
  };
  const Case cases[] = {
      {"positive lower bound at a sieve nothing passes",
       [](CompositionProblem& p) {
         setPassing(p, 0, 0, 0, 1e-10);
         setPassing(p, 1, 0, 0, 0.0);
         p.lower[0] = 0.5;
         p.upper[0] = 0.9;
       }},
      {"maximum share of exactly 0", [](CompositionProblem& p) { p.maxShare[0] = 0; }},
      {"minimum share of exactly 1 and maximum of 1",
       [](CompositionProblem& p) { p.minShare[1] = 1; }},
      {"share limits within 1e-10 of each other",
       [](CompositionProblem& p) {
         p.minShare[0] = 0.5;
         p.maxShare[0] = 0.5 + 0.5e-10;
       }},
      {"upper bound of exactly 1 with lower of exactly 0 at sieve 4",
       [](CompositionProblem& p) {
         p.lower[4] = 0;
         p.upper[4] = 1;
       }},
  };
  const Outcome open = solve(openProblem({100, 200}));
  ASSERT_EQ(open.result, Solved);
  ASSERT_EQ(open.shares, (std::vector<double>{1, 0}));
  for (const Case& c : cases) {
    CompositionProblem p = openProblem({100, 200});
    c.change(p);
    const Outcome out = solve(p);
    EXPECT_EQ(out.result, Solved) << c.what;
    EXPECT_EQ(out.shares, open.shares) << c.what;
  }
}

TEST(SimplexSolver, ShareLimitsInsideTheOpenRangeHold) {
  CompositionProblem p = openProblem({100, 200, 300});
  p.minShare = {0, 0.25, 0};
  p.maxShare = {0.6, 1, 1};
  const Outcome out = solve(p);
  ASSERT_EQ(out.result, Solved);
  EXPECT_NEAR(out.shares[0], 0.6, 1e-15);
  EXPECT_NEAR(out.shares[1], 0.4, 1e-15);
  EXPECT_EQ(out.shares[2], 0);
}

TEST(SimplexSolver, MinimumSharesAddingUpToMoreThanOneHaveNoSolution) {
  CompositionProblem p = openProblem({100, 200, 300});
  p.minShare = {0.5, 0.3, 0.4};
  EXPECT_EQ(solve(p).result, NoSolution);
}

// Envelope 0..0 at sieves 0 and 1 and 1..1 at sieves 9 and 10: only sieves 1 to 9 make
// rows, 1 and 9 as fixed gradings. The cheap material would break fixed values at
// sieves 0 and 10; a third material that breaks sieve 1 is held at zero.
TEST(SimplexSolver, OnlySievesFromTheLastZeroUpperToTheFirstUnitLowerTakePart) {
  CompositionProblem p = openProblem({100, 200, 50});
  setPassing(p, 0, 0, 0, 0.3);
  setPassing(p, 0, 1, 8, 0.0);
  setPassing(p, 0, 10, 10, 0.5);
  setPassing(p, 1, 0, 8, 0.0);
  setPassing(p, 2, 0, 8, 0.1);
  p.lower[0] = p.upper[0] = p.lower[1] = p.upper[1] = 0;
  p.lower[9] = p.upper[9] = p.lower[10] = p.upper[10] = 1;
  const Outcome out = solve(p);
  ASSERT_EQ(out.result, Solved);
  EXPECT_EQ(out.shares, (std::vector<double>{1, 0, 0}));

  setPassing(p, 0, 9, 9, 0.9); // now the cheap material breaks the fixed value at sieve 9
  const Outcome broken = solve(p);
  ASSERT_EQ(broken.result, Solved);
  EXPECT_EQ(broken.shares, (std::vector<double>{0, 1, 0}));
}

TEST(SimplexSolver, FixedGradingThatRepeatsTheSumRowChangesNothing) {
  const Outcome plain = solve(twoMaterials());
  CompositionProblem p = twoMaterials();
  p.lower[10] = p.upper[10] = 1;
  const Outcome repeated = solve(p);
  EXPECT_EQ(repeated.result, plain.result);
  EXPECT_EQ(repeated.shares, plain.shares);
}

TEST(SimplexSolver, BoundsWithin1e10AreAFixedGradingAtTheUpperBound) {
  CompositionProblem p = twoMaterials();
  p.lower[5] = 0.5 - 0.4e-10;
  p.upper[5] = 0.5 + 0.4e-10;
  const Outcome out = solve(p);
  ASSERT_EQ(out.result, Solved);
  const double mixAtSieve5 = 0.2 * out.shares[0] + 0.8 * out.shares[1];
  EXPECT_NEAR(mixAtSieve5, p.upper[5], 1e-16);
}

TEST(SimplexSolver, ContradictingEqualityRowsHaveNoSolution) {
  CompositionProblem p = openProblem({100});
  setPassing(p, 0, 0, 5, 0.5);
  p.lower[3] = p.upper[3] = 0.4;
  EXPECT_EQ(solve(p).result, NoSolution);

  // Two materials cannot meet two fixed values that need different mixes.
  CompositionProblem two = twoMaterials();
  two.lower[2] = two.upper[2] = 0.5; // needs half and half
  two.lower[3] = two.upper[3] = 0.3; // needs 5/6 of the first
  EXPECT_EQ(solve(two).result, NoSolution);
}

// The method gives up on some feasible problems, as it is meant to: phase 1 stops when
// it would pivot straight back, phase 2 when rounding lifts the cost by an ulp. These
// pin that behaviour (a tolerance here would change which answers users get).
TEST(SimplexSolver, NumericFailureOnFeasibleProblems) {
  struct Case {
    const char* what;
    CompositionProblem problem;
  };
  std::vector<Case> cases;

  // Equal prices: a degenerate pivot recomputes the cost 100 as 100.00000000000001.
  CompositionProblem tie = openProblem({100, 100, 100});
  setPassing(tie, 0, 0, 5, 0.2);
  setPassing(tie, 1, 0, 5, 0.5);
  setPassing(tie, 2, 0, 5, 0.8);
  tie.lower[5] = 0.3;
  tie.upper[5] = 0.6;
  cases.push_back({"phase 2, cost rises by rounding", tie});

  // Four materials and lower bounds only, in percent as a receipt holds them.
  CompositionProblem four = openProblem({260, 220, 480, 550});
  const double percent[4][11] = {{0, 0, 0, 1, 2, 4, 7, 13, 24, 38, 56},
                                 {0, 0, 0, 0, 0, 0, 0, 0, 1, 5, 22},
                                 {83, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
                                 {0, 0, 2, 12, 49, 87, 98, 100, 100, 100, 100}};
  const double lowerPercent[11] = {0, 0, 0, 0, 9, 13, 19, 19, 35, 46, 63};
  for (unsigned s = 0; s < 11; ++s) {
    for (unsigned k = 0; k < 4; ++k)
      four.passing[k * 11 + s] = percent[k][s] * 0.01;
    four.lower[s] = lowerPercent[s] * 0.01;
  }
  cases.push_back({"phase 1, the same pivot twice", four});

  for (const Case& c : cases) {
    EXPECT_EQ(solve(c.problem).result, NumericFailure) << c.what;
    EXPECT_EQ(solveWithGlpk(c.problem).verdict, ReferenceAnswer::Optimal) << c.what;
  }
}

TEST(SimplexSolver, NoMaterialsIsNoSolution) {
  CompositionProblem p = openProblem({});
  EXPECT_EQ(solve(p).result, NoSolution);
}
