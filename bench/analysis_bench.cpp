// Median time of the analysis of a receipt's composition (sensitivity when it can
// be made, the explanation when it cannot) beside the solver's own time on the
// same 25-material problems in the same run, one thread.
//   analysis_bench [problems]

#include "CompositionAnalysis.h"
#include "CompositionProblem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The best of five calls, in seconds: the first warms the caches, a stray load loses.
template <class F>
double best(F&& f) {
  double least = 1e30;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    f();
    least = std::min(least, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return least;
}

AnalysisInput inputOf(const CompositionProblem& p) { return analysisInputOf(p, 0.8); }

} // namespace

int main(int argc, char** argv) {
  const int problems = argc > 1 ? std::atoi(argv[1]) : 400;
  std::vector<double> solver[2], analysis[2]; // [solved, impossible]
  for (int seed = 1; seed <= problems; ++seed) {
    const AnalysisInput input = inputOf(randomProblem(static_cast<std::uint64_t>(seed), 25));
    CompositionAnalysis a;
    const double tAnalysis = best([&] { a = analyzeComposition(input); });
    const double tSolver = best([&] { (void)optimizeComposition(input.problem); });
    const int kind = a.status == CompositionAnalysis::Status::Solved ? 0 : 1;
    solver[kind].push_back(tSolver);
    analysis[kind].push_back(tAnalysis);
  }
  std::printf("25 materials, %d problems, one thread, median ms\n", problems);
  std::printf("%-12s %8s %10s %10s\n", "", "problems", "solver", "analysis");
  const char* names[2] = {"solved", "impossible"};
  for (int kind = 0; kind < 2; ++kind)
    std::printf("%-12s %8zu %10.4f %10.4f\n", names[kind], solver[kind].size(),
                median(solver[kind]) * 1e3, median(analysis[kind]) * 1e3);
  return 0;
}
