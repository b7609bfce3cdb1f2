#include "OptimizeComposition.h"

#include "Corridor.h"
#include "Cp1251.h"
#include "FallbackSolver.h"
#include "Interaction.h"
#include "Material.h"
#include "Norm.h"
#include "NormDepartures.h"
#include "Receipt.h"
#include "ReceiptSeries.h"
#include "SieveGrading.h"
#include "SimplexSolver.h"

#include <string>
#include <tuple>

namespace {

constexpr double WideningStep = 0.1;
constexpr double WideningLimit = 1.5;

// The factor after f: repeated addition, unrounded: 0.8, 0.9, 1.0, 1.1, 1.2000000000000002...
double widened(double f) { return f + WideningStep; }

// The solver at one corridor, and the fallback where the solver breaks down.
// Bounds per sieve, the first input.series.count() of them meant.
using Bounds = std::array<double, MaxSieveCount>;

SolveResult solveCorridor(const CompositionInput& input, const Bounds& lower, const Bounds& upper,
                          CompositionOutcome& outcome) {
  const auto n = static_cast<unsigned>(input.entries);
  const auto m = static_cast<unsigned>(input.series.count());
  const SolveResult result = solveComposition(
      n, m, lower.data(), upper.data(), input.passing.data(), outcome.shares.data(),
      input.price.data(), input.minShare.data(), input.maxShare.data());
  if (result != NumericFailure)
    return result;
  std::vector<double> rescued(outcome.shares.size());
  const SolveResult again = solveCompositionByFallback(
      n, m, lower.data(), upper.data(), input.passing.data(), rescued.data(), input.price.data(),
      input.minShare.data(), input.maxShare.data());
  if (again == Solved) {
    outcome.shares = std::move(rescued);
    outcome.fallback = true;
  }
  return again;
}

} // namespace

std::vector<double> wideningFactors(double formFactor) {
  std::vector<double> factors{formFactor};
  // Written so that a factor that is no number ends the list too.
  for (double f = widened(formFactor); f <= WideningLimit; f = widened(f))
    factors.push_back(f);
  return factors;
}

const char* fallbackNote() {
  return "Основной метод прервался вычислительной ошибкой; состав найден резервным методом.";
}

std::string withFallbackNote(const std::string& text, const CompositionOutcome& outcome) {
  if (!outcome.fallback)
    return text;
  return text.empty() ? fallbackNote() : text + " " + fallbackNote();
}

CompositionInput compositionInput(const Receipt& receipt) {
  CompositionInput input;
  const Norm& norm = *receipt.norm();
  const SieveSet& sieves = norm.sieves();
  const auto m = static_cast<std::size_t>(sieves.count());
  input.entries = receipt.entryCount();
  input.series = sieves;
  const auto count = static_cast<std::size_t>(input.entries);
  input.passing.resize(count * m);
  input.price.resize(count);
  input.minShare.resize(count);
  input.maxShare.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const MaterialEntry& entry = receipt.entries()[k];
    const Material& material = *entry.material;
    if (material.sieves() == sieves) {
      const std::span<const double> passing = material.measuredPassing();
      for (std::size_t s = 0; s < m; ++s)
        input.passing[k * m + s] = passing[s] * 0.01;
    } else {
      const SieveGrading carried =
          carryGrading(material.sieves(), material.measuredPassing(), sieves).grading;
      for (std::size_t s = 0; s < m; ++s)
        input.passing[k * m + s] = carried.values[s] * 0.01;
    }
    input.price[k] = material.pricePerTonne();
    input.minShare[k] = entry.minShare * 0.01;
    input.maxShare[k] = entry.maxShare * 0.01;
  }
  for (std::size_t s = 0; s < m; ++s) {
    input.normLower[s] = norm.lowerBounds()[s] * 0.01;
    input.normUpper[s] = norm.upperBounds()[s] * 0.01;
  }
  input.formFactor = receipt.formFactor();
  return input;
}

namespace {

// The norm's bounds in order, as the corridor takes them.
std::pair<Bounds, Bounds> orderedNorm(const CompositionInput& input) {
  Bounds normLower{}, normUpper{};
  for (int s = 0; s < input.series.count(); ++s) {
    const double a = input.normLower[s];
    const double b = input.normUpper[s];
    normLower[s] = b < a ? b : a;
    normUpper[s] = b < a ? a : b;
  }
  return {normLower, normUpper};
}

SolveResult solveAt(const CompositionInput& input, const std::pair<Bounds, Bounds>& norm, double f,
                    CompositionOutcome& outcome) {
  Bounds lower{}, upper{};
  for (int s = 0; s < input.series.count(); ++s)
    std::tie(lower[s], upper[s]) = corridor(f, norm.first[s], norm.second[s], 1.0);
  outcome.formFactor = f;
  return solveCorridor(input, lower, upper, outcome);
}

} // namespace

CompositionOutcome solveAtFormFactor(const CompositionInput& input, double f) {
  CompositionOutcome outcome;
  outcome.shares.resize(static_cast<std::size_t>(input.entries));
  const SolveResult result = solveAt(input, orderedNorm(input), f, outcome);
  outcome.status = result == NoSolution       ? CompositionStatus::NoSolution
                   : result == NumericFailure ? CompositionStatus::NumericFailure
                                              : CompositionStatus::Solved;
  return outcome;
}

CompositionOutcome optimizeComposition(const CompositionInput& input) {
  const auto count = static_cast<std::size_t>(input.entries);
  const std::pair<Bounds, Bounds> norm = orderedNorm(input);
  CompositionOutcome outcome;
  outcome.shares.resize(count);
  const double f0 = input.formFactor;
  const std::vector<double> factors = wideningFactors(f0);
  SolveResult result = NoSolution;
  for (const double f : factors) {
    result = solveAt(input, norm, f, outcome);
    if (result != NoSolution)
      break;
  }
  // Without a composition the factor told is the first one past the limit, never tried.
  if (result == NoSolution)
    outcome.formFactor = widened(factors.back());
  const double f = outcome.formFactor;
  outcome.status = result == NoSolution       ? CompositionStatus::NoSolution
                   : result == NumericFailure ? CompositionStatus::NumericFailure
                   : f > f0                   ? CompositionStatus::Widened
                                              : CompositionStatus::Solved;
  return outcome;
}

CompositionOutcome optimizeComposition(Receipt& receipt, Interaction& interaction) {
  WaitCursor wait(interaction);
  const int n = receipt.entryCount();
  if (n == 0)
    return {};
  if (!receipt.norm()) {
    interaction.showMessage(cp1251("Для рецепта не выбран ГОСТ."), cp1251("Внимание!"),
                            Interaction::Exclamation);
    return {};
  }
  const std::string missing = missingGradingText(receipt);
  if (!missing.empty()) {
    interaction.showMessage(missing, cp1251("Внимание!"), Interaction::Exclamation);
    return {};
  }
  const CompositionOutcome outcome = optimizeComposition(compositionInput(receipt));
  switch (outcome.status) {
  case CompositionStatus::NoSolution:
    interaction.showMessage(cp1251("Система не имеет решений."), cp1251("Внимание!"),
                            Interaction::Exclamation);
    break;
  case CompositionStatus::NumericFailure:
    interaction.showMessage(cp1251("Произошла вычислительная ошибка."), cp1251("Ошибка!"),
                            Interaction::Error);
    break;
  case CompositionStatus::Widened:
    interaction.showWidened(cp1251(withFallbackNote("Невыполнимый формфактор.", outcome)),
                            cp1251("Внимание!"),
                            {outcome.formFactor, mixPassingWith(receipt, outcome.shares),
                             receipt.norm()->lower(), receipt.norm()->upper()});
    break;
  case CompositionStatus::Solved:
    if (outcome.fallback)
      interaction.showMessage(cp1251(withFallbackNote("", outcome)), cp1251("Внимание!"),
                              Interaction::Exclamation);
    break;
  }
  // Without a composition the solver's last basis means nothing: keep the user's shares.
  if (outcome.status == CompositionStatus::NoSolution ||
      outcome.status == CompositionStatus::NumericFailure)
    return outcome;
  for (int k = 0; k < n; ++k)
    receipt.setShare(k, outcome.shares[static_cast<std::size_t>(k)] * 100);
  receipt.recomputePrice();
  return outcome;
}
