// Time of a receipt's whole price curve (the optimum cost against the form
// factor, corners exact, from the least factor to 1 and the widening's points
// past it) and of the front against the middle of its norm, one thread, for 25
// and 50 materials: the solver's seeded blend problems, whose norms lie about a
// mix of their materials (the library generator's receipts mostly cannot be
// made at all). Median and slowest of the curves that have a line, in ms, with
// the corners found. The curve should take at most 50 ms for 25
// materials and 150 ms for 50.
//   tradeoff_bench [problems]

#include "CompositionProblem.h"
#include "BenchStatistics.h"
#include "FormFactorCurve.h"
#include "TargetCloseness.h"
#include "TargetGrading.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Times {
  std::vector<double> curve, front;
  std::vector<double> corners;
};

template <class F>
double seconds(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void measure(const AnalysisInput& input, const Grading& target, Times& t) {
  FormFactorCurve curve;
  const double tCurve = seconds([&] { curve = formFactorCurve(input); });
  if (curve.points.size() < 2)
    return;
  const double tFront = seconds([&] { (void)deviationFront(input, target); });
  t.curve.push_back(tCurve);
  t.front.push_back(tFront);
  t.corners.push_back(static_cast<double>(curve.points.size()));
}

void report(const char* name, unsigned materials, const Times& t) {
  std::printf("%-10s %4u %8zu %10.3f %10.3f %10.3f %10.3f %8.0f %8.0f\n", name, materials,
              t.curve.size(), median(t.curve) * 1e3, slowest(t.curve) * 1e3,
              median(t.front) * 1e3, slowest(t.front) * 1e3, median(t.corners),
              slowest(t.corners));
}

Grading middleOf(const CompositionInput& in) {
  Grading lower{}, upper{};
  for (int s = 0; s < SieveCount; ++s) {
    lower[s] = in.normLower[s] * 100;
    upper[s] = in.normUpper[s] * 100;
  }
  return envelopeMiddle(lower, upper);
}

void seeded(unsigned materials, int problems) {
  Times t;
  for (int seed = 1; seed <= problems; ++seed) {
    const AnalysisInput input =
        analysisInputOf(randomProblem(static_cast<std::uint64_t>(seed), materials), 0.8);
    measure(input, middleOf(input.problem), t);
  }
  report("seeded", materials, t);
  releaseAnalysisMemory();
}

} // namespace

int main(int argc, char** argv) {
  const int problems = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::printf("one thread, ms; corners: points of the line, ends included\n");
  std::printf("%-10s %4s %8s %10s %10s %10s %10s %8s %8s\n", "", "n", "curves", "curve",
              "slowest", "front", "slowest", "corners", "most");
  for (const unsigned n : {25u, 50u}) {
    seeded(n, problems);
  }
  return 0;
}
