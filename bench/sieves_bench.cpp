// The solver and the analysis on the thirteen sieves of the newer standards'
// series against the eleven of the default, on seeded blend problems of the
// same numbers of materials: median time per call of each and the ratio,
// which is to stay within 1.2.
//
// Then the load of a library of materials all on the default series against
// the same number on thirteen sieves (each record two lines and two values
// longer), to stay within 1.1 per document, and the heap each document
// keeps after the load (glibc's count of bytes in use), on either series.
//
// Run: build-dir/bench/sieves_bench [problems]
//      build-dir/bench/sieves_bench --load     (the load only)

#include "BenchStatistics.h"
#include "CompositionAnalysis.h"
#include "CompositionProblem.h"
#include "SieveSet.h"
#include "Storages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <unistd.h>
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

struct LoadFigures {
  double seconds = 0;          // the best of five
  double bytesPerDocument = 0; // heap in use after the load, less before it
};

// A library of count materials on the series: its load and the heap it keeps.
LoadFigures loadOf(const SieveSet& series, int count) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("korvell-sieves-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / MaterialStorage::FileName).string();
  {
    MaterialStorage materials;
    materials.load(path);
    for (int i = 0; i < count; ++i) {
      Material& m = *materials.lookupTyped(materials.create("m" + std::to_string(i)));
      m.setSieves(series);
      for (int s = 0; s < series.count(); ++s)
        m.setMeasuredPassing(s, std::min(100.0, (i % 7) + 9.5 * s));
      m.setPrice(100 + i % 1000);
    }
    materials.save();
  }
  LoadFigures figures{1e30, 0};
  for (int round = 0; round < 5; ++round) {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    const auto start = Clock::now();
    MaterialStorage materials;
    materials.load(path, LoadMode::Check);
    figures.seconds =
        std::min(figures.seconds, std::chrono::duration<double>(Clock::now() - start).count());
    figures.bytesPerDocument =
        static_cast<double>(mallinfo2().uordblks - before) / static_cast<double>(count);
  }
  fs::remove_all(folder);
  return figures;
}

void compareLoads(const SieveSet& newer) {
  const int count = 100000;
  const LoadFigures eleven = loadOf(SieveSet(), count);
  const LoadFigures thirteen = loadOf(newer, count);
  std::printf("load of %d materials: default series %.1f ms, thirteen sieves %.1f ms, ratio %.2f"
              " (%s <= 1.1)\n",
              count, eleven.seconds * 1e3, thirteen.seconds * 1e3,
              thirteen.seconds / eleven.seconds,
              thirteen.seconds <= 1.1 * eleven.seconds ? "met" : "MISSED");
  std::printf("heap per material after the load: default series %.0f B, thirteen sieves %.0f B\n",
              eleven.bytesPerDocument, thirteen.bytesPerDocument);
}

} // namespace

int main(int argc, char** argv) {
  const SieveSet& newer = standardSieveSets()[1].sieves;
  if (argc == 2 && std::string(argv[1]) == "--load") {
    compareLoads(newer);
    return 0;
  }
  const int problems = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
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
  std::printf("\n");
  compareLoads(newer);
  return 0;
}
