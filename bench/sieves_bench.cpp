// The solver and the analysis on the thirteen sieves of the newer standards'
// series against the eleven of the default, on seeded blend problems of the
// same numbers of materials: median time per call of each and the ratio,
// which is to stay within 1.2.
//
// Run: build-dir/bench/sieves_bench [problems]

#include "BenchStatistics.h"
#include "CompositionAnalysis.h"
#include "CompositionProblem.h"
#include "SieveSet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per call of f, the best of five batches of about a millisecond each.
template <class F>
double bestSecondsPerCall(F&& f) {
  int calls = 1;
  for (;;) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
      f();
    if (std::chrono::duration<double>(Clock::now() - start).count() > 1e-3 || calls >= (1 << 20))
      break;
    calls *= 2;
  }
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
      f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / calls);
  }
  return best;
}

struct Figures {
  double solve = 0;   // median seconds per solveComposition
  double analyse = 0; // median seconds per analyzeComposition
};

volatile double sink = 0;

Figures time(unsigned n, unsigned m, const SieveSet& series, int problems) {
  std::vector<double> solves, analyses;
  for (int i = 0; i < problems; ++i) {
    const CompositionProblem p = randomProblem(7919u * n + static_cast<unsigned>(i), n, m);
    std::vector<double> shares(n);
    solves.push_back(bestSecondsPerCall([&] {
      sink = solveComposition(p.n, p.m, p.lower.data(), p.upper.data(), p.passing.data(),
                              shares.data(), p.price.data(), p.minShare.data(), p.maxShare.data());
    }));
    const AnalysisInput input = analysisInputOf(p, 0.8, series);
    analyses.push_back(bestSecondsPerCall([&] { sink = analyzeComposition(input).cost; }));
  }
  releaseAnalysisMemory();
  return {median(solves), median(analyses)};
}

} // namespace

int main(int argc, char** argv) {
  const int problems = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const SieveSet& newer = standardSieveSets()[1].sieves;
  std::printf("median time per call over %d seeded problems per size\n\n", problems);
  std::printf("%10s %14s %14s %7s %16s %16s %7s\n", "materials", "solve 11, us", "solve 13, us",
              "ratio", "analyse 11, us", "analyse 13, us", "ratio");
  for (const unsigned n : {3u, 5u, 10u, 25u}) {
    const Figures eleven = time(n, 11, SieveSet(), problems);
    const Figures thirteen = time(n, 13, newer, problems);
    std::printf("%10u %14.2f %14.2f %7.2f %16.2f %16.2f %7.2f\n", n, eleven.solve * 1e6,
                thirteen.solve * 1e6, thirteen.solve / eleven.solve, eleven.analyse * 1e6,
                thirteen.analyse * 1e6, thirteen.analyse / eleven.analyse);
  }
  return 0;
}
