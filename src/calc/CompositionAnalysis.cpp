#include "CompositionAnalysis.h"

#include "Corridor.h"
#include "FallbackSolver.h"
#include "LinearProgramme.h"
#include "Material.h"
#include "PriceRanging.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "SimplexSolver.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

using Analysis = CompositionAnalysis;
using LP = LinearProgramme;

// The least form factor is looked for up to this, the optimisation's own limit.
constexpr double WideningLimit = 1.5;
// A violation or a dual smaller than this is rounding, not a fact to tell.
constexpr double Negligible = 1e-9;
// GLPK keeps its bounds to about this: a limit given less is kept.
constexpr double Kept = 1e-7;
constexpr double Point = 0.01; // one percentage point as a fraction

struct Envelope {
  std::array<double, MaxSieveCount> lower{}, upper{};
};

Envelope orderedNorm(const CompositionInput& in) {
  Envelope e;
  for (int s = 0; s < in.series.count(); ++s) {
    e.lower[s] = std::min(in.normLower[s], in.normUpper[s]);
    e.upper[s] = std::max(in.normLower[s], in.normUpper[s]);
  }
  return e;
}

Envelope corridorAt(const Envelope& norm, double f, int sieves) {
  Envelope c;
  for (int s = 0; s < sieves; ++s)
    std::tie(c.lower[s], c.upper[s]) = corridor(f, norm.lower[s], norm.upper[s], 1.0);
  return c;
}

// The solver's arguments at a corridor, read in place from the input and the corridor.
ProgrammeArrays arraysAt(const CompositionInput& in, const Envelope& c) {
  return {in.entries,        in.series.count(), c.lower.data(),     c.upper.data(),
          in.passing.data(), in.price.data(),   in.minShare.data(), in.maxShare.data()};
}

double mixScale(const AnalysisInput& input) { return 100.0 / (input.bitumen + 100.0); }

double largestPrice(const CompositionInput& in) {
  double largest = 1;
  for (const double p : in.price)
    largest = std::max(largest, std::fabs(p));
  return largest;
}

double dualTolerance(const CompositionInput& in) { return Negligible * largestPrice(in); }

Analysis::Limit limitOf(const ProgrammeLimit& m, Analysis::Side side) {
  Analysis::Limit l;
  l.kind = m.kind;
  (m.kind == Analysis::Kind::Sieve ? l.sieve : l.material) = m.index;
  l.side = side;
  l.value = (side == Analysis::Side::Lower ? m.lower : m.upper) * 100;
  return l;
}

// One row per material: a receipt may list a material twice, and it has one price.
void groupMaterials(const AnalysisInput& input, Analysis& out) {
  const CompositionInput& in = input.problem;
  for (int k = 0; k < in.entries; ++k) {
    const auto u = static_cast<std::size_t>(k);
    const auto same =
        std::find_if(out.materials.begin(), out.materials.end(),
                     [&](const Analysis::MaterialRow& m) { return m.id == input.ids[u]; });
    if (same != out.materials.end()) {
      same->entries.push_back(k);
      out.materialOfEntry.push_back(static_cast<int>(same - out.materials.begin()));
      continue;
    }
    Analysis::MaterialRow row;
    row.id = input.ids[u];
    row.name = input.names[u];
    row.price = in.price[u];
    row.entries = {k};
    out.materialOfEntry.push_back(static_cast<int>(out.materials.size()));
    out.materials.push_back(row);
  }
}

// Each row's share as the optimisation writes its entries' shares, added in entry order.
void setShares(Analysis& out, const std::vector<double>& shares) {
  for (Analysis::MaterialRow& row : out.materials) {
    // From the first entry's own value: a single entry's share is its bits, -0 included.
    row.share = shares[static_cast<std::size_t>(row.entries[0])] * 100;
    for (std::size_t i = 1; i < row.entries.size(); ++i)
      row.share += shares[static_cast<std::size_t>(row.entries[i])] * 100;
  }
}

std::optional<double> bounded(double x) {
  if (std::isinf(x))
    return std::nullopt;
  return x;
}

bool allOf(const std::vector<int>& entries, const std::vector<bool>& flags) {
  return std::all_of(entries.begin(), entries.end(),
                     [&](int k) { return flags[static_cast<std::size_t>(k)]; });
}

// The range of each material's price over which the shown shares stay optimal.
// An end within the tolerance of today's price is today's price: a tie.
void priceRanges(PriceRanging& ranging, const HeldBounds& held, double tolerance, Analysis& out) {
  for (Analysis::MaterialRow& row : out.materials) {
    const auto range = ranging.range(row.entries);
    if (!range)
      continue;
    const auto snapped = [&](double t) { return std::fabs(t) <= tolerance ? 0.0 : t; };
    const double low = snapped(range->first), high = snapped(range->second);
    row.ranged = true;
    row.priceLow = bounded(row.price + low);
    row.priceHigh = bounded(row.price + high);
    row.tied = low == 0 || high == 0;
    if (allOf(row.entries, held.entryLow) && row.priceLow)
      row.reducedCost = row.price - *row.priceLow;
    else if (allOf(row.entries, held.entryHigh) && row.priceHigh)
      row.reducedCost = row.price - *row.priceHigh;
  }
}

// The optimum once more with one bound moved a point outwards, then put back.
double savingOfLoosening(CostProgramme& model, std::size_t i, Analysis::Side side, double optimum) {
  const ProgrammeLimit& m = model.limits[i];
  const bool lower = side == Analysis::Side::Lower;
  double lo = m.hasLower ? m.lower : (m.kind == Analysis::Kind::Share ? 0.0 : -LP::Infinity);
  double hi = m.hasUpper ? m.upper : LP::Infinity;
  const bool split = model.secondOf[i] >= 0;
  const auto apply = [&](double a, double b) {
    if (model.rowOf[i] < 0)
      model.lp.setColumnBounds(m.index, a, b);
    else if (!split)
      model.lp.setRowBounds(model.rowOf[i], a, b);
    else if (lower)
      model.lp.setRowBounds(model.rowOf[i], a, LP::Infinity);
    else
      model.lp.setRowBounds(model.secondOf[i], -LP::Infinity, b);
  };
  // A share never goes below nothing, however far its limit is loosened.
  if (lower)
    apply(m.kind == Analysis::Kind::Share ? std::max(0.0, lo - Point) : lo - Point, hi);
  else
    apply(lo, hi + Point);
  double saving = 0;
  if (model.lp.solve() == LP::Status::Optimal)
    saving = std::max(0.0, optimum - model.lp.objective());
  apply(lo, hi);
  return saving;
}

// The sides of limits that the shown shares keep: only those can save by loosening,
// since a bound the shares stand off leaves them optimal when moved.
std::vector<std::pair<std::size_t, Analysis::Side>> keptSides(const CostProgramme& model,
                                                              const HeldBounds& held) {
  std::vector<std::pair<std::size_t, Analysis::Side>> kept;
  for (std::size_t i = 0; i < model.limits.size(); ++i) {
    const ProgrammeLimit& m = model.limits[i];
    // At 0 or 100 % the grading ends there: the solver's rows beyond it would
    // come back with a loosened bound, so that is no one-point question.
    if (m.kind == Analysis::Kind::Sieve && m.fixed() && !(m.lower > 0 && m.lower < 1))
      continue;
    if (held.lower[i])
      kept.emplace_back(i, Analysis::Side::Lower);
    if (held.upper[i])
      kept.emplace_back(i, Analysis::Side::Upper);
  }
  return kept;
}

// What loosening each kept limit by a point saves, re-solved by GLPK from its optimum.
void savings(const AnalysisInput& input, const ProgrammeArrays& arrays, const HeldBounds& held,
             Analysis& out) {
  CostProgramme model;
  buildCostProgramme(model, arrays);
  // GLPK may see no composition at the very edge of feasibility: the shares stand, unpriced.
  if (model.lp.solve() != LP::Status::Optimal)
    return;
  out.limitsPriced = true;
  const double optimum = model.lp.objective();
  const double tolerance = dualTolerance(input.problem);
  for (const auto& [i, side] : keptSides(model, held)) {
    Analysis::BindingLimit limit;
    static_cast<Analysis::Limit&>(limit) = limitOf(model.limits[i], side);
    limit.saving = savingOfLoosening(model, i, side, optimum) * mixScale(input);
    if (limit.saving > tolerance)
      out.limits.push_back(limit);
  }
}

void explainOptimum(const AnalysisInput& input, const Envelope& c,
                    const std::vector<double>& shares, Analysis& out) {
  const CompositionInput& in = input.problem;
  const ProgrammeArrays arrays = arraysAt(in, c);
  const std::vector<ProgrammeLimit> limits = programmeLimits(arrays);
  const HeldBounds held = heldBounds(arrays, limits, shares);
  double sum = 0;
  for (std::size_t k = 0; k < shares.size(); ++k)
    sum += in.price[k] * shares[k];
  out.cost = sum * mixScale(input);
  PriceRanging ranging(arrays, limits, held);
  priceRanges(ranging, held, dualTolerance(in), out);
  savings(input, arrays, held, out);
}

// The nearest mix: every limit may give at a cost of one per fraction it
// gives; the least total given first, then the cheapest such mix.
struct ElasticRow {
  std::size_t limit;
  Analysis::Side side;
  int row, slack;
};

std::vector<ElasticRow> buildElastic(LP& lp, const ProgrammeArrays& arrays,
                                     const std::vector<ProgrammeLimit>& limits) {
  for (int k = 0; k < arrays.n; ++k)
    lp.addColumn(0, LP::Infinity, 0);
  std::vector<ElasticRow> rows;
  for (std::size_t i = 0; i < limits.size(); ++i) {
    for (const Analysis::Side side : {Analysis::Side::Lower, Analysis::Side::Upper}) {
      const bool lower = side == Analysis::Side::Lower;
      if (!(lower ? limits[i].hasLower : limits[i].hasUpper))
        continue;
      const int slack = lp.addColumn(0, LP::Infinity, 1);
      auto row = limitCoefficients(arrays, limits[i]);
      row.emplace_back(slack, lower ? 1.0 : -1.0);
      const int r = lower ? lp.addRow(row, limits[i].lower, LP::Infinity)
                          : lp.addRow(row, -LP::Infinity, limits[i].upper);
      rows.push_back({i, side, r, slack});
    }
  }
  addSumRow(lp, arrays.n);
  return rows;
}

// Whether a limit the nearest mix keeps does stop it going nearer: loosened by a
// point, the least total given falls. A limit every mix keeps anyway (a sieve
// that every material passes whole) has a multiplier by degeneracy and no effect.
class BlockingTest {
public:
  BlockingTest(const ProgrammeArrays& arrays, const std::vector<ProgrammeLimit>& limits)
      : limits_(limits), rows_(buildElastic(lp_, arrays, limits)) {
    solved_ = lp_.solve() == LP::Status::Optimal;
    least_ = solved_ ? lp_.objective() : 0;
  }

  bool blocks(const ElasticRow& r) {
    if (!solved_)
      return true;
    const ProgrammeLimit& m = limits_[r.limit];
    const bool lower = r.side == Analysis::Side::Lower;
    const auto bounds = [&](double shift) {
      if (lower)
        lp_.setRowBounds(r.row, m.lower - shift, LP::Infinity);
      else
        lp_.setRowBounds(r.row, -LP::Infinity, m.upper + shift);
    };
    bounds(Point);
    const bool falls =
        lp_.solve() == LP::Status::Optimal && lp_.objective() < least_ - Negligible * Point;
    bounds(0);
    return falls;
  }

private:
  LP lp_;
  const std::vector<ProgrammeLimit>& limits_;
  std::vector<ElasticRow> rows_;
  bool solved_ = false;
  double least_ = 0;
};

void explain(const AnalysisInput& input, const Envelope& c, Analysis& out) {
  const CompositionInput& in = input.problem;
  const ProgrammeArrays arrays = arraysAt(in, c);
  const std::vector<ProgrammeLimit> limits = programmeLimits(arrays);
  LP lp;
  const std::vector<ElasticRow> rows = buildElastic(lp, arrays, limits);
  if (lp.solve() != LP::Status::Optimal)
    return;
  const double least = lp.objective();
  std::vector<double> duals;
  std::vector<std::pair<int, double>> slacks;
  for (const ElasticRow& r : rows) {
    duals.push_back(lp.rowDual(r.row));
    slacks.emplace_back(r.slack, 1.0);
  }
  lp.addRow(slacks, -LP::Infinity, least + Negligible * 1e-3);
  for (int k = 0; k < in.entries; ++k)
    lp.setCost(k, in.price[static_cast<std::size_t>(k)]);
  for (const ElasticRow& r : rows)
    lp.setCost(r.slack, 0);
  if (lp.solve() != LP::Status::Optimal)
    return;

  SieveGrading mix;
  mix.count = in.series.count();
  std::vector<double> shares(static_cast<std::size_t>(in.entries));
  for (int k = 0; k < in.entries; ++k) {
    const double x = lp.columnValue(k);
    shares[static_cast<std::size_t>(k)] = x;
    for (int s = 0; s < mix.count; ++s)
      mix.values[static_cast<std::size_t>(s)] += x * arrays.passingAt(k, s) * 100;
  }
  setShares(out, shares);
  out.nearestGrading = mix;
  if (in.series.isDefault()) {
    Grading eleven{};
    std::copy_n(mix.values.begin(), SieveCount, eleven.begin());
    out.nearestMix = eleven;
  }
  BlockingTest blocking(arrays, limits);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const ElasticRow& r = rows[j];
    Analysis::Violation v;
    static_cast<Analysis::Limit&>(v) = limitOf(limits[r.limit], r.side);
    const double given = lp.columnValue(r.slack);
    const double limit = v.value / 100;
    v.reachable = (r.side == Analysis::Side::Lower ? limit - given : limit + given) * 100;
    if (given > Kept) {
      v.missing = given * 100;
      out.violations.push_back(v);
    } else if (std::fabs(duals[j]) > Negligible && blocking.blocks(r)) {
      v.reachable = v.value;
      out.blocking.push_back(v);
    }
  }
}

// The least form factor at which a composition fits: the corridor's bounds
// move linearly with the factor, so the factor is one more variable.
std::optional<LeastFormFactor> leastFactorFrom(const CompositionInput& in, double from) {
  const Envelope norm = orderedNorm(in);
  const Envelope c = corridorAt(norm, from, in.series.count());
  const ProgrammeArrays arrays = arraysAt(in, c);
  const std::vector<ProgrammeLimit> limits = programmeLimits(arrays);
  LP lp;
  for (int k = 0; k < in.entries; ++k)
    lp.addColumn(0, LP::Infinity, 0);
  const int f = lp.addColumn(from, std::max(from, WideningLimit), 1);
  std::vector<std::pair<int, int>> sieveRows; // row, sieve, of the bounds the factor moves
  for (const ProgrammeLimit& m : limits) {
    const auto row = limitCoefficients(arrays, m);
    if (m.kind == Analysis::Kind::Share) {
      if (m.hasLower)
        lp.addRow(row, m.lower, LP::Infinity);
      if (m.hasUpper)
        lp.addRow(row, -LP::Infinity, m.upper);
      continue;
    }
    // How the bounds move with the factor: w of Corridor.cpp; none for a
    // corridor without width, nor for a bound on an edge.
    const auto s = static_cast<std::size_t>(m.index);
    const double shift = m.fixed() ? 0.0 : (norm.upper[s] - norm.lower[s]) * 0.5;
    const auto moving = [&](double bound) { return bound > 0 && bound < 1 ? shift : 0.0; };
    const double lowShift = moving(norm.lower[s]);
    const double highShift = moving(norm.upper[s]);
    // lower(f) = lo + w(1 - f) and upper(f) = hi - w(1 - f), as Corridor.cpp has them.
    // A bound the factor does not move requires no factor, whatever its multiplier.
    if (m.hasLower) {
      auto r = row;
      r.emplace_back(f, lowShift);
      const int added = lp.addRow(r, m.lower + lowShift * from, LP::Infinity);
      if (lowShift != 0)
        sieveRows.emplace_back(added, m.index);
    }
    if (m.hasUpper) {
      auto r = row;
      r.emplace_back(f, -highShift);
      const int added = lp.addRow(r, -LP::Infinity, m.upper - highShift * from);
      if (highShift != 0)
        sieveRows.emplace_back(added, m.index);
    }
  }
  addSumRow(lp, in.entries);
  if (lp.solve() != LP::Status::Optimal)
    return std::nullopt;
  LeastFormFactor least;
  least.factor = lp.columnValue(f);
  for (const auto& [row, sieve] : sieveRows)
    if (std::fabs(lp.rowDual(row)) > Negligible &&
        std::find(least.sieves.begin(), least.sieves.end(), sieve) == least.sieves.end())
      least.sieves.push_back(sieve);
  std::sort(least.sieves.begin(), least.sieves.end());
  return least;
}

void leastFormFactor(const CompositionInput& in, Analysis& out) {
  if (const auto least = leastFactorFrom(in, in.formFactor)) {
    out.possibleFromFormFactor = least->factor;
    out.wideningSieves = least->sieves;
  }
}

// The first factor of a widening from start that is at least `least`, or none.
std::optional<double> firstReaching(double start, double least) {
  for (const double f : wideningFactors(start))
    if (f >= least)
      return f;
  return std::nullopt;
}

// A factor a receipt may hold (the cell's two places, 0.10 to 1.00) whose
// widening passes the least factor soonest, the largest of those that do, and
// from which the optimisation then does solve: the way to the composition when
// the receipt's own widening steps over it.
std::optional<double> reachingFactor(const CompositionInput& in, double least) {
  std::vector<std::pair<double, double>> candidates; // (factor reached in hundredths, start)
  for (int hundredths = 100; hundredths >= 10; --hundredths) {
    const double start = hundredths / 100.0;
    if (const auto reached = firstReaching(start, least))
      candidates.emplace_back(std::round(*reached * 100), start);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The solver may disagree at the very edge: a few starts are tried, no more.
  for (std::size_t i = 0; i < std::min<std::size_t>(3, candidates.size()); ++i) {
    CompositionInput from = in;
    from.formFactor = candidates[i].second;
    const CompositionStatus status = optimizeComposition(from).status;
    if (status == CompositionStatus::Widened || status == CompositionStatus::Solved)
      return candidates[i].second;
  }
  return std::nullopt;
}

// What the optimisation does from the receipt's factor, told with the least factor.
void widening(const CompositionInput& in, Analysis& out) {
  const CompositionOutcome outcome = optimizeComposition(in);
  out.optimization = outcome.status;
  out.lastWideningFactor = wideningFactors(in.formFactor).back();
  if (outcome.status == CompositionStatus::Widened)
    out.optimizedFormFactor = outcome.formFactor;
  else if (out.possibleFromFormFactor)
    out.reachingFormFactor = reachingFactor(in, *out.possibleFromFormFactor);
}

// The shares the optimisation writes at the receipt's own corridor, the
// fallback's where the solver breaks down; none where there is no composition.
std::optional<std::vector<double>> shownShares(const CompositionInput& in, const Envelope& c,
                                               Analysis& out) {
  const auto n = static_cast<unsigned>(in.entries);
  const auto m = static_cast<unsigned>(in.series.count());
  std::vector<double> shares(n);
  SolveResult result =
      solveComposition(n, m, c.lower.data(), c.upper.data(), in.passing.data(), shares.data(),
                       in.price.data(), in.minShare.data(), in.maxShare.data());
  if (result == NumericFailure) {
    out.solverFailed = true;
    result = solveCompositionByFallback(n, m, c.lower.data(), c.upper.data(), in.passing.data(),
                                        shares.data(), in.price.data(), in.minShare.data(),
                                        in.maxShare.data());
  }
  setShares(out, shares);
  if (result != Solved)
    return std::nullopt;
  return shares;
}

} // namespace

std::optional<LeastFormFactor> leastFormFactor(const CompositionInput& in, double from) {
  return leastFactorFrom(in, from);
}

const CompositionAnalysis::MaterialRow& CompositionAnalysis::materialOf(int entry) const {
  return materials[static_cast<std::size_t>(materialOfEntry[static_cast<std::size_t>(entry)])];
}

void releaseAnalysisMemory() { LinearProgramme::releaseThreadMemory(); }

AnalysisInput analysisInput(const Receipt& receipt) {
  AnalysisInput input;
  input.hasNorm = static_cast<bool>(receipt.norm());
  input.bitumen = receipt.bitumen();
  for (const MaterialEntry& entry : receipt.entries()) {
    input.ids.push_back(entry.material->id());
    input.names.push_back(entry.material->name());
  }
  if (input.hasNorm && receipt.entryCount() > 0) {
    input.problem = compositionInput(receipt);
    input.missingGrading = missingGradingText(receipt);
  }
  input.problem.formFactor = receipt.formFactor();
  return input;
}

CompositionAnalysis analyzeComposition(const AnalysisInput& input) {
  Analysis out;
  const CompositionInput& in = input.problem;
  out.formFactor = in.formFactor;
  out.series = in.series;
  if (input.ids.empty()) {
    out.status = Analysis::Status::Empty;
    return out;
  }
  if (!input.hasNorm || in.entries == 0) {
    out.status = Analysis::Status::NoNorm;
    return out;
  }
  if (!input.missingGrading.empty()) {
    out.status = Analysis::Status::NoGrading;
    out.missingGrading = input.missingGrading;
    return out;
  }
  groupMaterials(input, out);
  const Envelope norm = orderedNorm(in);
  const Envelope c = corridorAt(norm, in.formFactor, in.series.count());
  if (const auto shares = shownShares(in, c, out)) {
    out.status = Analysis::Status::Solved;
    explainOptimum(input, c, *shares, out);
    return out;
  }
  out.status = Analysis::Status::Impossible;
  explain(input, c, out);
  leastFormFactor(in, out);
  widening(in, out);
  return out;
}
