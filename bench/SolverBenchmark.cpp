// Median time per solve of solveComposition and of GLPK's simplex on the same
// seeded blend problems, for several numbers of materials, and their ratios. GLPK
// solves two forms of each problem: the tests' model of its definition (every side
// of a limit a row of its own) and the solver's own programme as the fallback hands
// it over (CompositionProgramme: two-sided rows, share limits as column bounds),
// which is the smaller one and the closer comparison.
//
// Each problem is timed on its own (the best of a few batches of calls, the batches
// of the three solvers taking turns, GLPK building a fresh problem every call); the
// table gives the median over the problems of each size.

#include "BenchStatistics.h"
#include "CompositionProblem.h"
#include "FallbackSolver.h"
#include "GlpkReference.h"
#include "SimplexMethod.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Calls of f that take about a millisecond.
template <class F>
int batchSize(F&& f) {
  int calls = 1;
  for (;;) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
      f();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed > 1e-3 || calls >= (1 << 20))
      return calls;
    calls *= 2;
  }
}

template <class F>
double secondsPerCall(F&& f, int calls) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i)
    f();
  return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

struct Times {
  double ours = 1e30;
  double glpk = 1e30;      // the tests' model
  double programme = 1e30; // the solver's own programme
};

// Seconds per call of each, the best of several batches of about a millisecond; the
// batches take turns, so that a load from elsewhere on the machine falls on all alike.
template <class F, class G, class H>
Times bestOfEach(F&& ours, G&& glpk, H&& programme) {
  const int oursCalls = batchSize(ours);
  const int glpkCalls = batchSize(glpk);
  const int programmeCalls = batchSize(programme);
  Times best;
  for (int round = 0; round < 5; ++round) {
    best.ours = std::min(best.ours, secondsPerCall(ours, oursCalls));
    best.glpk = std::min(best.glpk, secondsPerCall(glpk, glpkCalls));
    best.programme = std::min(best.programme, secondsPerCall(programme, programmeCalls));
  }
  return best;
}

} // namespace

int main(int argc, char** argv) {
  int problems = 200;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--problems=", 11) == 0)
      problems = std::max(1, std::atoi(argv[i] + 11));

  std::printf("median time per solve over %d seeded problems per size; solver build: %s\n\n",
              problems,
              simplexAvx512Usable() ? "AVX-512"
              : simplexAvxUsable()  ? "AVX"
                                    : "baseline");
  std::printf("%10s %10s %16s %8s %18s %8s %8s\n", "materials", "ours, us", "GLPK model, us",
              "ratio", "GLPK programme, us", "ratio", "solved");
  for (const unsigned n : {2u, 5u, 10u, 25u, 50u, 100u}) {
    std::vector<double> ours, glpk, programme;
    int solved = 0;
    for (int i = 0; i < problems; ++i) {
      const CompositionProblem problem = randomProblem(1000003u * n + static_cast<unsigned>(i), n);
      std::vector<double> shares(n);
      solved += problem.solve(shares) == Solved;
      const CompositionProblem& p = problem;
      const auto solveBy = [&](auto solver) {
        benchmark::DoNotOptimize(solver(p.n, p.m, p.lower.data(), p.upper.data(), p.passing.data(),
                                        shares.data(), p.price.data(), p.minShare.data(),
                                        p.maxShare.data()));
        benchmark::ClobberMemory();
      };
      const Times t = bestOfEach([&] { solveBy(solveComposition); },
                                 [&] { benchmark::DoNotOptimize(solveWithGlpk(problem)); },
                                 [&] { solveBy(solveCompositionByFallback); });
      ours.push_back(t.ours);
      glpk.push_back(t.glpk);
      programme.push_back(t.programme);
    }
    const double a = median(ours) * 1e6;
    const double b = median(glpk) * 1e6;
    const double c = median(programme) * 1e6;
    std::printf("%10u %10.2f %16.2f %8.1f %18.2f %8.1f %7d%%\n", n, a, b, b / a, c, c / a,
                solved * 100 / problems);
  }
  return 0;
}
