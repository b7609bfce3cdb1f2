#include "CompositionProblem.h"
#include "GlpkReference.h"
#include "PlainSimplex.h"
#include "SimplexMethod.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint64_t Problems = 6000;

unsigned materialsOf(std::uint64_t seed) { return 1 + static_cast<unsigned>(seed % 25); }

} // namespace

// Thousands of seeded random blend problems solved by both: the verdicts agree,
// the costs agree, and every composition found keeps its limits.
TEST(SolverAgainstGlpk, RandomBlendProblems) {
  int solved = 0;
  int infeasible = 0;
  int failed = 0;
  for (std::uint64_t seed = 1; seed <= Problems; ++seed) {
    const CompositionProblem problem = randomProblem(seed, materialsOf(seed));
    std::vector<double> shares;
    const SolveResult result = problem.solve(shares);
    const ReferenceAnswer reference = solveWithGlpk(problem);
    ASSERT_NE(reference.verdict, ReferenceAnswer::Other) << "seed " << seed;
    // The method gives up now and then (see NumericFailureOnFeasibleProblems); that
    // is no verdict, so there is nothing to compare.
    if (result == NumericFailure) {
      ++failed;
      continue;
    }
    ASSERT_EQ(result == Solved, reference.verdict == ReferenceAnswer::Optimal)
        << "seed " << seed << "\n"
        << problem.describe();
    if (result != Solved) {
      ++infeasible;
      continue;
    }
    ++solved;
    const double ours = cost(problem, shares);
    EXPECT_LE(std::fabs(ours - reference.cost), 1e-9 * std::fabs(reference.cost))
        << "seed " << seed << " ours " << ours << " glpk " << reference.cost;
    EXPECT_LE(worstViolation(problem, shares), 1e-9) << "seed " << seed;
  }
  // Both outcomes must be well represented, or the comparison proves little.
  EXPECT_GT(solved, 1500);
  EXPECT_GT(infeasible, 1500);
  EXPECT_LT(failed, static_cast<int>(Problems / 200))
      << "more breakdowns than the method is known for";
}

// The optimisation of a receipt judged by the programme's definition at the
// form factor it ends at: its corridor is the tests' own (definedCorridor), so
// a fault in the code's corridor or in the widening shows. Seeded problems,
// their envelopes taken for the norm, at factors below, at and above 1.
TEST(OptimisationAgainstGlpk, TheCorridorOfEachFormFactor) {
  const double factors[] = {0.6, 0.8, 1.0, 1.2};
  int solved = 0, widened = 0, none = 0;
  for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
    const CompositionProblem problem = randomProblem(seed, materialsOf(seed));
    const CompositionInput input = analysisInputOf(problem, factors[seed % 4]).problem;
    const CompositionOutcome outcome = optimizeComposition(input);
    if (outcome.status == CompositionStatus::NumericFailure)
      continue;
    if (outcome.status == CompositionStatus::NoSolution) {
      ++none;
      for (const double f : wideningFactors(input.formFactor))
        EXPECT_NE(solveWithGlpk(problemAtFactor(input, f)).verdict, ReferenceAnswer::Optimal)
            << "seed " << seed << " at " << f;
      continue;
    }
    ++(outcome.status == CompositionStatus::Solved ? solved : widened);
    const CompositionProblem defined = problemAtFactor(input, outcome.formFactor);
    const ReferenceAnswer reference = solveWithGlpk(defined);
    ASSERT_EQ(reference.verdict, ReferenceAnswer::Optimal) << "seed " << seed;
    const double ours = cost(defined, outcome.shares);
    EXPECT_LE(std::fabs(ours - reference.cost), 1e-9 * std::fabs(reference.cost))
        << "seed " << seed << " ours " << ours << " glpk " << reference.cost;
    EXPECT_LE(worstViolation(defined, outcome.shares), 1e-9) << "seed " << seed;
  }
  EXPECT_GT(solved, 400);
  EXPECT_GT(widened, 100);
  EXPECT_GT(none, 400);
}

namespace {

struct Variant {
  const char* name;
  SolveResult (*solve)(KORVELL_SIMPLEX_SOLVE_ARGS);
};

std::vector<Variant> methodBuilds() {
  std::vector<Variant> variants{{"baseline", simplex_baseline::solve}};
#if defined(KORVELL_SIMPLEX_AVX)
  if (simplexAvxUsable())
    variants.push_back({"AVX", simplex_avx::solve});
  if (simplexAvx512Usable())
    variants.push_back({"AVX-512", simplex_avx512::solve});
#endif
  return variants;
}

// Solves the seeded problem of n materials with every build and with the plain
// transcription; every third seed gets cells around the tolerance and negative zeros.
void expectSameBits(std::uint64_t seed, unsigned n, const std::vector<Variant>& variants) {
  CompositionProblem p = randomProblem(seed, n);
  if (seed % 3 == 0) {
    const double specks[] = {1e-11, 0.99e-10, 1e-10, 1.01e-10, -0.0, 3e-12};
    for (std::size_t i = seed % 7; i < p.passing.size(); i += 5)
      p.passing[i] = specks[i % 6];
    p.minShare[0] = seed % 2 ? 1e-11 : p.minShare[0];
  }
  std::vector<double> plain(p.n);
  const SolveResult plainResult =
      plainSolveComposition(p.n, p.m, p.lower.data(), p.upper.data(), p.passing.data(),
                            plain.data(), p.price.data(), p.minShare.data(), p.maxShare.data());
  for (const Variant& v : variants) {
    std::vector<double> fast(p.n, -1.0);
    const SolveResult fastResult =
        v.solve(p.n, p.m, p.lower.data(), p.upper.data(), p.passing.data(), fast.data(),
                p.price.data(), p.minShare.data(), p.maxShare.data());
    ASSERT_EQ(fastResult, plainResult) << v.name << " seed " << seed;
    for (unsigned k = 0; k < p.n; ++k)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(fast[k]), std::bit_cast<std::uint64_t>(plain[k]))
          << v.name << " seed " << seed << " share " << k << ": " << fast[k] << " vs " << plain[k];
  }
}

} // namespace

// The solver skips work that cannot change a bit; the plain transcription of the
// method does all of it. Results and every bit of every share must be the same, for
// each build of the method, also with cells around the tolerance and negative zeros.
TEST(SolverAgainstPlainMethod, SameBitsOnRandomProblems) {
  const std::vector<Variant> variants = methodBuilds();
  for (std::uint64_t seed = 1; seed <= Problems; ++seed) {
    expectSameBits(seed, materialsOf(seed), variants);
    if (HasFatalFailure())
      return;
  }
}

// The bits of every share of thousands of seeded problems of 50 to 100 materials, as
// the solver gave them when this was recorded: the kernels may get faster, never
// different. (The problems come from splitmix64 and glibc's exp and log.)
TEST(SolverAgainstPlainMethod, SameBitsAsRecordedAt50To100Materials) {
  for (const Variant& v : methodBuilds()) {
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a over results and share bits
    const auto mix = [&](std::uint64_t x) {
      for (int b = 0; b < 8; ++b) {
        hash ^= (x >> (8 * b)) & 255;
        hash *= 1099511628211ull;
      }
    };
    for (unsigned n = 50; n <= 100; ++n)
      for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        const CompositionProblem p = randomProblem(7919 * n + seed, n);
        std::vector<double> shares(n, -1.0);
        mix(static_cast<std::uint64_t>(v.solve(p.n, p.m, p.lower.data(), p.upper.data(),
                                               p.passing.data(), shares.data(), p.price.data(),
                                               p.minShare.data(), p.maxShare.data())));
        for (const double x : shares)
          mix(std::bit_cast<std::uint64_t>(x));
      }
    EXPECT_EQ(hash, 0xc988edb93f53da55ull) << v.name;
  }
}

// More materials than that make pivot rows wider than the kernels keep in registers,
// so the rows are reduced a stretch of the span at a time: the same bits too.
TEST(SolverAgainstPlainMethod, SameBitsWithWidePivotRows) {
  const std::vector<Variant> variants = methodBuilds();
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    expectSameBits(seed, 26 + static_cast<unsigned>(seed % 75), variants);
    if (HasFatalFailure())
      return;
  }
}
