// Median time per solve of solveComposition and of GLPK's simplex on the same
// seeded blend problems, for several numbers of materials, and their ratio.
//
// Each problem is timed on its own (the best of a few batches of calls, GLPK
// building a fresh problem every call); the table gives the median over the
// problems of each size.

#include "CompositionProblem.h"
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

// Seconds per call of f, the best of several batches of about a millisecond each.
template <class F> double secondsPerCall(F&& f) {
  int calls = 1;
  for (;;) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
      f();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed > 1e-3 || calls >= (1 << 20))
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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t h = values.size() / 2;
  return values.size() % 2 ? values[h] : (values[h - 1] + values[h]) / 2;
}

} // namespace

int main(int argc, char** argv) {
  int problems = 200;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--problems=", 11) == 0)
      problems = std::max(1, std::atoi(argv[i] + 11));

  std::printf("median time per solve over %d seeded problems per size; solver build: %s\n\n",
              problems, simplexAvxUsable() ? "AVX" : "baseline");
  std::printf("%10s %12s %12s %8s %8s\n", "materials", "ours, us", "GLPK, us", "ratio", "solved");
  for (const unsigned n : {2u, 5u, 10u, 25u, 50u}) {
    std::vector<double> ours, glpk;
    int solved = 0;
    for (int i = 0; i < problems; ++i) {
      const CompositionProblem problem = randomProblem(1000003u * n + static_cast<unsigned>(i), n);
      std::vector<double> shares(n);
      solved += problem.solve(shares) == Solved;
      const CompositionProblem& p = problem;
      ours.push_back(secondsPerCall([&] {
        benchmark::DoNotOptimize(solveComposition(p.n, p.m, p.lower.data(), p.upper.data(),
                                                  p.passing.data(), shares.data(), p.price.data(),
                                                  p.minShare.data(), p.maxShare.data()));
        benchmark::ClobberMemory();
      }));
      glpk.push_back(secondsPerCall([&] { benchmark::DoNotOptimize(solveWithGlpk(problem)); }));
    }
    const double a = median(ours) * 1e6;
    const double b = median(glpk) * 1e6;
    std::printf("%10u %12.2f %12.2f %8.1f %7d%%\n", n, a, b, b / a, solved * 100 / problems);
  }
  return 0;
}
