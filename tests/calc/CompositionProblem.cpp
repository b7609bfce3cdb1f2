#include "CompositionProblem.h"

#include "Cp1251.h"
#include "LinearModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// splitmix64: the same numbers on every platform and library, unlike <random>'s distributions.
class Rng {
public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  double range(double a, double b) { return a + (b - a) * uniform(); }
  bool chance(double p) { return uniform() < p; }
  unsigned below(unsigned k) { return static_cast<unsigned>(next() % k); }

private:
  std::uint64_t state_;
};

void gradeMaterial(Rng& rng, double* passing, unsigned m) {
  if (rng.chance(0.15)) { // a mineral powder: mostly fines
    const double base = rng.range(0.6, 0.95);
    const double step = rng.range(0.05, 0.2);
    for (unsigned s = 0; s < m; ++s)
      passing[s] = std::min(1.0, base + s * step);
    return;
  }
  const double centre = rng.range(-1, 11);
  const double steepness = rng.range(0.5, 2.5);
  double previous = 0;
  for (unsigned s = 0; s < m; ++s) {
    double p = 1 / (1 + std::exp(-(s - centre) * steepness));
    if (p < 0.002)
      p = 0;
    if (p > 0.998)
      p = 1;
    previous = std::max(previous, p);
    passing[s] = previous;
  }
}

} // namespace

CompositionProblem randomProblem(std::uint64_t seed, unsigned n, unsigned m) {
  Rng rng(seed);
  CompositionProblem p;
  p.n = n;
  p.m = m;
  p.passing.resize(n * m);
  p.price.resize(n);
  for (unsigned k = 0; k < n; ++k) {
    gradeMaterial(rng, &p.passing[k * m], m);
    // Equal prices make ties in the choice of the entering column.
    p.price[k] = (k > 0 && rng.chance(0.1)) ? p.price[rng.below(k)] : rng.range(50, 1000);
  }

  // A composition that the envelope is drawn around, sometimes of few materials.
  std::vector<double> mix(n, 0.0);
  const bool sparse = rng.chance(0.3);
  double total = 0;
  for (unsigned k = 0; k < n; ++k) {
    if (sparse && k > 0 && rng.chance(0.7))
      continue;
    mix[k] = -std::log(1 - rng.uniform());
    total += mix[k];
  }
  if (total == 0) {
    mix[0] = 1;
    total = 1;
  }
  for (double& w : mix)
    w /= total;
  std::vector<double> grading(m, 0.0);
  for (unsigned s = 0; s < m; ++s)
    for (unsigned k = 0; k < n; ++k)
      grading[s] += mix[k] * p.passingAt(k, s);

  const bool aroundMix = rng.chance(0.7);
  const double shift = aroundMix ? 0.0 : rng.range(-0.3, 0.3);
  const bool withFixed = rng.chance(0.3);
  p.lower.resize(m);
  p.upper.resize(m);
  for (unsigned s = 0; s < m; ++s) {
    const double width = rng.range(0.01, 0.2);
    const double centre = grading[s] + shift;
    double lo = centre - rng.uniform() * width;
    double hi = centre + rng.uniform() * width;
    if (withFixed && rng.chance(0.15))
      lo = hi = aroundMix ? grading[s] : rng.uniform();
    if (rng.chance(0.1)) { // no limit at all here
      lo = 0;
      hi = 1;
    }
    p.lower[s] = std::clamp(lo, 0.0, 1.0);
    p.upper[s] = std::clamp(hi, 0.0, 1.0);
  }
  // Every material passes the top sieve whole: a 1 to 1 bound there repeats the sum row.
  if (grading[m - 1] == 1 && rng.chance(0.3))
    p.lower[m - 1] = p.upper[m - 1] = 1;
  if (rng.chance(0.05))
    p.upper[0] = 0;

  p.minShare.assign(n, 0.0);
  p.maxShare.assign(n, 1.0);
  if (rng.chance(0.5)) {
    for (unsigned k = 0; k < n; ++k) {
      const double pick = rng.uniform();
      if (pick < 0.3)
        p.minShare[k] = mix[k] * rng.uniform();
      else if (pick < 0.35)
        p.minShare[k] = rng.range(0, 0.5);
      const double top = rng.uniform();
      if (top < 0.3)
        p.maxShare[k] = mix[k] + rng.uniform() * (1 - mix[k]);
      else if (top < 0.35)
        p.maxShare[k] = p.minShare[k]; // limits that do not differ impose nothing
      else if (top < 0.4)
        p.maxShare[k] = 0;
    }
  }
  return p;
}

SolveResult CompositionProblem::solve(std::vector<double>& shares) const {
  shares.assign(n, -1.0);
  return solveComposition(n, m, lower.data(), upper.data(), passing.data(), shares.data(),
                          price.data(), minShare.data(), maxShare.data());
}

std::string CompositionProblem::describe() const {
  std::string out;
  char buffer[64];
  const auto list = [&](const char* name, const std::vector<double>& values) {
    out += name;
    for (const double v : values) {
      std::snprintf(buffer, sizeof buffer, " %.17g", v);
      out += buffer;
    }
    out += '\n';
  };
  list("lower", lower);
  list("upper", upper);
  list("passing", passing);
  list("price", price);
  list("minShare", minShare);
  list("maxShare", maxShare);
  return out;
}

double worstViolation(const CompositionProblem& problem, const std::vector<double>& shares) {
  double worst = 0;
  for (const double x : shares)
    worst = std::max(worst, -x);
  for (const ModelConstraint& c : linearModel(problem).constraints) {
    const double value = c.valueAt(shares);
    if (c.least)
      worst = std::max(worst, *c.least - value);
    if (c.most)
      worst = std::max(worst, value - *c.most);
  }
  return worst;
}

double cost(const CompositionProblem& problem, const std::vector<double>& shares) {
  double sum = 0;
  for (unsigned k = 0; k < problem.n; ++k)
    sum += problem.price[k] * shares[k];
  return sum;
}

AnalysisInput analysisInputOf(const CompositionProblem& p, double formFactor,
                              const SieveSet& series) {
  AnalysisInput input;
  input.hasNorm = true;
  CompositionInput& in = input.problem;
  in.series = series;
  in.entries = static_cast<int>(p.n);
  in.passing = p.passing;
  in.price = p.price;
  in.minShare = p.minShare;
  in.maxShare = p.maxShare;
  for (unsigned s = 0; s < p.m; ++s) {
    in.normLower[s] = p.lower[s];
    in.normUpper[s] = p.upper[s];
  }
  in.formFactor = formFactor;
  for (unsigned k = 0; k < p.n; ++k) {
    input.ids.push_back("m" + std::to_string(k));
    input.names.push_back(cp1251("Материал ") + std::to_string(k));
  }
  return input;
}

CompositionProblem problemAtFactor(const CompositionInput& in, double f) {
  CompositionProblem p;
  p.n = static_cast<unsigned>(in.entries);
  p.m = static_cast<unsigned>(in.series.count());
  p.passing = in.passing;
  p.price = in.price;
  p.minShare = in.minShare;
  p.maxShare = in.maxShare;
  for (int s = 0; s < in.series.count(); ++s) {
    const auto [lo, hi] = definedCorridor(f, in.normLower[s], in.normUpper[s]);
    p.lower.push_back(lo);
    p.upper.push_back(hi);
  }
  return p;
}

std::vector<std::string> utf8Lines(const CompositionAnalysis& analysis) {
  std::vector<std::string> lines;
  for (const std::string& line : analysisLines(analysis))
    lines.push_back(utf8FromCp1251(line));
  return lines;
}

AnalysisInput withFirstAgain(AnalysisInput input, const std::string& id) {
  CompositionInput& in = input.problem;
  in.passing.insert(in.passing.end(), in.passing.begin(), in.passing.begin() + in.series.count());
  in.price.push_back(in.price[0]);
  in.minShare.push_back(0);
  in.maxShare.push_back(1);
  ++in.entries;
  input.ids.push_back(id);
  input.names.push_back(input.names[0]);
  return input;
}
