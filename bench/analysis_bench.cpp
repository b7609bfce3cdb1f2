// Time of the analysis of a receipt's composition (sensitivity when it can be
// made, the explanation when it cannot) beside the solver's own time on the same
// problems in the same run, one thread: 25 and 50 materials, each problem also
// with a twin of its first material (the same grading and price under another
// name), whose ties the analysis must tell. Median and slowest, in ms.
//   analysis_bench [problems]

#include "CompositionAnalysis.h"
#include "BenchStatistics.h"
#include "CompositionProblem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

struct Times {
  std::vector<double> solver, analysis;
};

void report(const char* name, const Times& t) {
  std::printf("%-12s %8zu %10.4f %10.4f %10.4f\n", name, t.analysis.size(), median(t.solver) * 1e3,
              median(t.analysis) * 1e3, slowest(t.analysis) * 1e3);
}

void run(unsigned materials, int problems) {
  Times times[3]; // solved, solved with a tie, impossible
  for (int seed = 1; seed <= problems; ++seed) {
    const AnalysisInput plain =
        analysisInputOf(randomProblem(static_cast<std::uint64_t>(seed), materials), 0.8);
    for (const AnalysisInput& input : {plain, withFirstAgain(plain, "twin")}) {
      CompositionAnalysis a;
      const double tAnalysis = best([&] { a = analyzeComposition(input); });
      const double tSolver = best([&] { (void)optimizeComposition(input.problem); });
      const bool tie =
          std::any_of(a.materials.begin(), a.materials.end(),
                      [](const CompositionAnalysis::MaterialRow& m) { return m.tied; });
      const int kind = a.status != CompositionAnalysis::Status::Solved ? 2 : tie ? 1 : 0;
      times[kind].solver.push_back(tSolver);
      times[kind].analysis.push_back(tAnalysis);
    }
  }
  std::printf("%u materials, %d problems and their twins, one thread, ms\n", materials, problems);
  std::printf("%-12s %8s %10s %10s %10s\n", "", "problems", "solver", "analysis", "slowest");
  report("solved", times[0]);
  report("tied", times[1]);
  report("impossible", times[2]);
}

} // namespace

int main(int argc, char** argv) {
  const int problems = argc > 1 ? std::atoi(argv[1]) : 400;
  run(25, problems);
  run(50, problems);
  releaseAnalysisMemory();
  return 0;
}
