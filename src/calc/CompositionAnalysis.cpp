#include "CompositionAnalysis.h"

#include "Corridor.h"
#include "Cp1251.h"
#include "LinearProgramme.h"
#include "Material.h"
#include "Receipt.h"
#include "SimplexSolver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace {

using Analysis = CompositionAnalysis;
using LP = LinearProgramme;

// The optimisation widens up to this factor (OptimizeComposition.cpp).
constexpr double WideningLimit = 1.5;
// A violation or a dual smaller than this is rounding, not a fact to tell.
constexpr double Negligible = 1e-9;
// GLPK keeps its bounds to about this: a limit given less is kept.
constexpr double Kept = 1e-7;
constexpr double Point = 0.01; // one percentage point as a fraction

// One constraint of the solver's programme, as the solver builds it from the
// corridor (the rules of tests/calc/LinearModel.cpp): a sieve row or a share limit.
struct ModelLimit {
  Analysis::Kind kind;
  int index; // sieve or entry
  bool hasLower = false, hasUpper = false;
  double lower = 0, upper = 0;
  double shift = 0; // how the bounds move with the form factor: w of Corridor.cpp
};

bool differ(double a, double b) { return std::fabs(a - b) > ZeroTolerance; }

struct Envelope {
  Grading lower{}, upper{};
};

Envelope orderedNorm(const CompositionInput& in) {
  Envelope e;
  for (int s = 0; s < SieveCount; ++s) {
    e.lower[s] = std::min(in.normLower[s], in.normUpper[s]);
    e.upper[s] = std::max(in.normLower[s], in.normUpper[s]);
  }
  return e;
}

Envelope corridorAt(const Envelope& norm, double f) {
  Envelope c;
  for (int s = 0; s < SieveCount; ++s)
    std::tie(c.lower[s], c.upper[s]) = corridor(f, norm.lower[s], norm.upper[s], 1.0);
  return c;
}

double passingAt(const CompositionInput& in, int k, int s) {
  return in.passing[static_cast<std::size_t>(k * SieveCount + s)];
}

std::vector<ModelLimit> modelLimits(const CompositionInput& in, const Envelope& norm, double f) {
  const Envelope c = corridorAt(norm, f);
  std::vector<ModelLimit> limits;
  int first = 0, last = SieveCount - 1;
  for (int s = 0; s < SieveCount; ++s)
    if (c.upper[s] == 0)
      first = s;
  for (int s = SieveCount; s-- > 0;)
    if (c.lower[s] == 1)
      last = s;
  for (int s = first; s <= last; ++s) {
    ModelLimit row{Analysis::Kind::Sieve, s};
    row.shift = (norm.upper[s] - norm.lower[s]) * 0.5;
    if (!differ(c.lower[s], c.upper[s])) {
      row.hasLower = row.hasUpper = true;
      row.lower = row.upper = c.upper[s];
      row.shift = 0;
    } else {
      bool used = false;
      for (int k = 0; k < in.entries; ++k)
        used = used || passingAt(in, k, s) > ZeroTolerance;
      if (!used)
        continue;
      row.hasLower = c.lower[s] > 0;
      row.hasUpper = c.upper[s] < 1;
      row.lower = c.lower[s];
      row.upper = c.upper[s];
    }
    if (row.hasLower || row.hasUpper)
      limits.push_back(row);
  }
  for (int k = 0; k < in.entries; ++k) {
    const auto u = static_cast<std::size_t>(k);
    if (!differ(in.maxShare[u], in.minShare[u]))
      continue;
    ModelLimit row{Analysis::Kind::Share, k};
    row.hasLower = in.minShare[u] > 0 && in.minShare[u] < 1;
    row.hasUpper = in.maxShare[u] > 0 && in.maxShare[u] < 1;
    row.lower = in.minShare[u];
    row.upper = in.maxShare[u];
    if (row.hasLower || row.hasUpper)
      limits.push_back(row);
  }
  return limits;
}

std::vector<std::pair<int, double>> coefficients(const CompositionInput& in,
                                                 const ModelLimit& limit) {
  if (limit.kind == Analysis::Kind::Share)
    return {{limit.index, 1.0}};
  std::vector<std::pair<int, double>> row;
  for (int k = 0; k < in.entries; ++k)
    row.emplace_back(k, passingAt(in, k, limit.index));
  return row;
}

int addSumRow(LP& lp, int entries) {
  std::vector<std::pair<int, double>> ones;
  for (int k = 0; k < entries; ++k)
    ones.emplace_back(k, 1.0);
  return lp.addRow(ones, 1.0, 1.0);
}

double mixScale(const AnalysisInput& input) { return 100.0 / (input.bitumen + 100.0); }

Analysis::Limit limitOf(const ModelLimit& m, Analysis::Side side) {
  Analysis::Limit l;
  l.kind = m.kind;
  (m.kind == Analysis::Kind::Sieve ? l.sieve : l.material) = m.index;
  l.side = side;
  l.value = (side == Analysis::Side::Lower ? m.lower : m.upper) * 100;
  return l;
}

// The solver's programme at the receipt's corridor. Share limits are column
// bounds, unless they cross: GLPK takes no such bounds, so they become rows.
struct CostModel {
  LP lp;
  std::vector<ModelLimit> limits;
  std::vector<int> rowOf;    // limit → its row, or -1 for a column's bounds
  std::vector<int> secondOf; // the upper side's row of a limit split in two, or -1
};

void buildCostModel(CostModel& model, const CompositionInput& in, const Envelope& norm) {
  model.limits = modelLimits(in, norm, in.formFactor);
  std::vector<double> low(static_cast<std::size_t>(in.entries), 0.0);
  std::vector<double> high(low.size(), LP::Infinity);
  for (const ModelLimit& m : model.limits) {
    if (m.kind == Analysis::Kind::Share && !(m.hasLower && m.hasUpper && m.lower > m.upper)) {
      if (m.hasLower)
        low[static_cast<std::size_t>(m.index)] = m.lower;
      if (m.hasUpper)
        high[static_cast<std::size_t>(m.index)] = m.upper;
    }
  }
  for (int k = 0; k < in.entries; ++k)
    model.lp.addColumn(low[static_cast<std::size_t>(k)], high[static_cast<std::size_t>(k)],
                       in.price[static_cast<std::size_t>(k)]);
  for (const ModelLimit& m : model.limits) {
    const bool crossing = m.hasLower && m.hasUpper && m.lower > m.upper;
    int row = -1, second = -1;
    if (m.kind == Analysis::Kind::Sieve || crossing) {
      const double lo = m.hasLower ? m.lower : -LP::Infinity;
      const double hi = m.hasUpper ? m.upper : LP::Infinity;
      if (crossing) {
        row = model.lp.addRow(coefficients(in, m), lo, LP::Infinity);
        second = model.lp.addRow(coefficients(in, m), -LP::Infinity, hi);
      } else {
        row = model.lp.addRow(coefficients(in, m), lo, hi);
      }
    }
    model.rowOf.push_back(row);
    model.secondOf.push_back(second);
  }
  addSumRow(model.lp, in.entries);
}

// The side of a limit that holds the optimum, with the cost's derivative in it;
// none for a limit that does not hold or is held at one value (both sides then
// are tried by re-solving).
std::optional<std::pair<Analysis::Side, double>> heldSide(const CostModel& model, std::size_t i) {
  const ModelLimit& m = model.limits[i];
  using Place = LP::Place;
  Place place;
  double dual;
  if (model.rowOf[i] < 0) {
    place = model.lp.columnPlace(m.index);
    dual = model.lp.columnDual(m.index);
    // The column's own zero is no limit of the user's.
    if (place == Place::AtLower && !m.hasLower)
      return std::nullopt;
  } else {
    place = model.lp.rowPlace(model.rowOf[i]);
    dual = model.lp.rowDual(model.rowOf[i]);
    if (model.secondOf[i] >= 0 && place == Place::Basic) {
      place = model.lp.rowPlace(model.secondOf[i]);
      dual = model.lp.rowDual(model.secondOf[i]);
    }
  }
  if (place == Place::Basic || place == Place::Free)
    return std::nullopt;
  if (place == Place::Fixed)
    return std::nullopt;
  return std::pair{place == Place::AtLower ? Analysis::Side::Lower : Analysis::Side::Upper, dual};
}

// The optimum once more with one bound moved a point outwards, then put back.
double savingOfLoosening(CostModel& model, std::size_t i, Analysis::Side side, double optimum) {
  const ModelLimit& m = model.limits[i];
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

std::optional<double> bounded(double x) {
  if (std::isinf(x))
    return std::nullopt;
  return x;
}

void priceRange(const CostModel& model, int k, double price, Analysis::MaterialRow& row) {
  const double d = model.lp.columnDual(k);
  row.reducedCost = d;
  switch (model.lp.columnPlace(k)) {
  case LP::Place::Basic: {
    const auto [low, high] = model.lp.basicCostRange(k);
    row.priceLow = bounded(low);
    row.priceHigh = bounded(high);
    break;
  }
  case LP::Place::AtLower:
    row.priceLow = price - d;
    break;
  case LP::Place::AtUpper:
    row.priceHigh = price - d;
    break;
  case LP::Place::Free:
  case LP::Place::Fixed:
    break;
  }
}

double dualTolerance(const CompositionInput& in) {
  double largest = 1;
  for (const double p : in.price)
    largest = std::max(largest, std::fabs(p));
  return Negligible * largest;
}

// Returns false when GLPK finds no optimum, the shares then left to the caller.
bool sensitivity(const AnalysisInput& input, const Envelope& norm, Analysis& out) {
  const CompositionInput& in = input.problem;
  CostModel model;
  buildCostModel(model, in, norm);
  if (model.lp.solve() != LP::Status::Optimal)
    return false;
  const double optimum = model.lp.objective();
  const double scale = mixScale(input);
  out.cost = optimum * scale;
  for (int k = 0; k < in.entries; ++k) {
    Analysis::MaterialRow& row = out.materials[static_cast<std::size_t>(k)];
    if (out.solverFailed)
      row.share = model.lp.columnValue(k) * 100;
    priceRange(model, k, row.price, row);
  }
  const double tolerance = dualTolerance(in);
  std::vector<std::pair<std::size_t, Analysis::Side>> held;
  for (std::size_t i = 0; i < model.limits.size(); ++i) {
    const ModelLimit& m = model.limits[i];
    if (m.kind == Analysis::Kind::Sieve && m.hasLower && m.hasUpper && m.lower == m.upper) {
      // At 0 or 100 % the grading ends there: the solver's rows beyond it would
      // come back with a loosened bound, so that is no one-point question.
      if (m.lower > 0 && m.lower < 1) {
        held.emplace_back(i, Analysis::Side::Lower);
        held.emplace_back(i, Analysis::Side::Upper);
      }
    } else if (const auto side = heldSide(model, i); side && std::fabs(side->second) > tolerance) {
      held.emplace_back(i, side->first);
    }
  }
  // The re-solves move the basis, so everything read from the optimum is read first.
  for (const auto& [i, side] : held) {
    Analysis::BindingLimit limit;
    static_cast<Analysis::Limit&>(limit) = limitOf(model.limits[i], side);
    limit.saving = savingOfLoosening(model, i, side, optimum) * scale;
    if (limit.saving > tolerance)
      out.limits.push_back(limit);
  }
  return true;
}

// The nearest mix: every limit may give at a cost of one per fraction it
// gives; the least total given first, then the cheapest such mix.
struct ElasticRow {
  std::size_t limit;
  Analysis::Side side;
  int row, slack;
};

void explain(const AnalysisInput& input, const Envelope& norm, Analysis& out) {
  const CompositionInput& in = input.problem;
  const std::vector<ModelLimit> limits = modelLimits(in, norm, in.formFactor);
  LP lp;
  for (int k = 0; k < in.entries; ++k)
    lp.addColumn(0, LP::Infinity, 0);
  std::vector<ElasticRow> rows;
  std::vector<std::pair<int, double>> slacks;
  for (std::size_t i = 0; i < limits.size(); ++i) {
    for (const Analysis::Side side : {Analysis::Side::Lower, Analysis::Side::Upper}) {
      const bool lower = side == Analysis::Side::Lower;
      if (!(lower ? limits[i].hasLower : limits[i].hasUpper))
        continue;
      const int slack = lp.addColumn(0, LP::Infinity, 1);
      auto row = coefficients(in, limits[i]);
      row.emplace_back(slack, lower ? 1.0 : -1.0);
      const int r = lower ? lp.addRow(row, limits[i].lower, LP::Infinity)
                          : lp.addRow(row, -LP::Infinity, limits[i].upper);
      rows.push_back({i, side, r, slack});
      slacks.emplace_back(slack, 1.0);
    }
  }
  addSumRow(lp, in.entries);
  if (lp.solve() != LP::Status::Optimal)
    return;
  const double least = lp.objective();
  std::vector<double> duals;
  for (const ElasticRow& r : rows)
    duals.push_back(lp.rowDual(r.row));
  lp.addRow(slacks, -LP::Infinity, least + Negligible * 1e-3);
  for (int k = 0; k < in.entries; ++k)
    lp.setCost(k, in.price[static_cast<std::size_t>(k)]);
  for (const ElasticRow& r : rows)
    lp.setCost(r.slack, 0);
  if (lp.solve() != LP::Status::Optimal)
    return;

  Grading mix{};
  for (int k = 0; k < in.entries; ++k) {
    const double x = lp.columnValue(k);
    out.materials[static_cast<std::size_t>(k)].share = x * 100;
    for (int s = 0; s < SieveCount; ++s)
      mix[s] += x * passingAt(in, k, s) * 100;
  }
  out.nearestMix = mix;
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
    } else if (std::fabs(duals[j]) > Negligible) {
      v.reachable = v.value;
      out.blocking.push_back(v);
    }
  }
}

// The least form factor at which a composition fits: the corridor's bounds
// move linearly with the factor, so the factor is one more variable.
void leastFormFactor(const AnalysisInput& input, const Envelope& norm, Analysis& out) {
  const CompositionInput& in = input.problem;
  const std::vector<ModelLimit> limits = modelLimits(in, norm, in.formFactor);
  LP lp;
  for (int k = 0; k < in.entries; ++k)
    lp.addColumn(0, LP::Infinity, 0);
  const int f = lp.addColumn(in.formFactor, std::max(in.formFactor, WideningLimit), 1);
  std::vector<std::pair<int, int>> sieveRows; // row, sieve
  for (const ModelLimit& m : limits) {
    const auto row = coefficients(in, m);
    if (m.kind == Analysis::Kind::Share) {
      if (m.hasLower)
        lp.addRow(row, m.lower, LP::Infinity);
      if (m.hasUpper)
        lp.addRow(row, -LP::Infinity, m.upper);
      continue;
    }
    // Bounds on an edge stay where they are whatever the factor.
    const auto moving = [&](double bound) { return bound > 0 && bound < 1 ? m.shift : 0.0; };
    const double lowShift = moving(norm.lower[static_cast<std::size_t>(m.index)]);
    const double highShift = moving(norm.upper[static_cast<std::size_t>(m.index)]);
    // lower(f) = lo + w(1 - f) and upper(f) = hi - w(1 - f), as Corridor.cpp has them.
    if (m.hasLower) {
      auto r = row;
      r.emplace_back(f, lowShift);
      sieveRows.emplace_back(lp.addRow(r, m.lower + lowShift * in.formFactor, LP::Infinity),
                             m.index);
    }
    if (m.hasUpper) {
      auto r = row;
      r.emplace_back(f, -highShift);
      sieveRows.emplace_back(lp.addRow(r, -LP::Infinity, m.upper - highShift * in.formFactor),
                             m.index);
    }
  }
  addSumRow(lp, in.entries);
  if (lp.solve() != LP::Status::Optimal)
    return;
  out.possibleFromFormFactor = lp.columnValue(f);
  for (const auto& [row, sieve] : sieveRows)
    if (std::fabs(lp.rowDual(row)) > Negligible &&
        std::find(out.wideningSieves.begin(), out.wideningSieves.end(), sieve) ==
            out.wideningSieves.end())
      out.wideningSieves.push_back(sieve);
  std::sort(out.wideningSieves.begin(), out.wideningSieves.end());
}

} // namespace

void releaseAnalysisMemory() { LinearProgramme::releaseThreadMemory(); }

AnalysisInput analysisInput(const Receipt& receipt) {
  AnalysisInput input;
  input.hasNorm = static_cast<bool>(receipt.norm());
  input.bitumen = receipt.bitumen();
  for (const MaterialEntry& entry : receipt.entries()) {
    input.ids.push_back(entry.material->id());
    input.names.push_back(entry.material->name());
  }
  if (input.hasNorm && receipt.entryCount() > 0)
    input.problem = compositionInput(receipt);
  input.problem.formFactor = receipt.formFactor();
  return input;
}

CompositionAnalysis analyzeComposition(const AnalysisInput& input) {
  Analysis out;
  const CompositionInput& in = input.problem;
  out.formFactor = in.formFactor;
  if (input.ids.empty()) {
    out.status = Analysis::Status::Empty;
    return out;
  }
  if (!input.hasNorm || in.entries == 0) {
    out.status = Analysis::Status::NoNorm;
    return out;
  }
  const auto n = static_cast<std::size_t>(in.entries);
  std::vector<double> shares(n);
  const Envelope norm = orderedNorm(in);
  const Envelope c = corridorAt(norm, in.formFactor);
  const SolveResult result = solveComposition(
      static_cast<unsigned>(n), SieveCount, c.lower.data(), c.upper.data(), in.passing.data(),
      shares.data(), in.price.data(), in.minShare.data(), in.maxShare.data());
  out.materials.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    out.materials[k].id = input.ids[k];
    out.materials[k].name = input.names[k];
    out.materials[k].price = in.price[k];
    out.materials[k].share = shares[k] * 100;
  }
  out.solverFailed = result == NumericFailure;
  if (result != NoSolution) {
    out.status = Analysis::Status::Solved;
    if (sensitivity(input, norm, out))
      return out;
    if (result == Solved) {
      // GLPK disagrees at the edge of feasibility: the solver's shares stand, unpriced.
      double sum = 0;
      for (std::size_t k = 0; k < n; ++k)
        sum += in.price[k] * shares[k];
      out.cost = sum * mixScale(input);
      return out;
    }
  }
  out.status = Analysis::Status::Impossible;
  for (Analysis::MaterialRow& row : out.materials) {
    row.priceLow = row.priceHigh = std::nullopt;
    row.reducedCost = 0;
  }
  explain(input, norm, out);
  leastFormFactor(input, norm, out);
  const CompositionOutcome outcome = optimizeComposition(in);
  if (outcome.status == CompositionStatus::Widened)
    out.optimizedFormFactor = outcome.formFactor;
  return out;
}
