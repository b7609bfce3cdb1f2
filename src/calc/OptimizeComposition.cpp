#include "OptimizeComposition.h"

#include "Corridor.h"
#include "Cp1251.h"
#include "Interaction.h"
#include "Material.h"
#include "Norm.h"
#include "Receipt.h"
#include "SimplexSolver.h"

#include <tuple>
#include <vector>

namespace {

constexpr double WideningStep = 0.1;
constexpr double WideningLimit = 1.5;

} // namespace

void optimizeComposition(Receipt& receipt, Interaction& interaction) {
  WaitCursor wait(interaction);
  const int n = receipt.entryCount();
  if (n == 0)
    return;
  const Norm* norm = receipt.norm.get();
  if (!norm) {
    interaction.showMessage(cp1251("Для рецепта не выбран ГОСТ."), cp1251("Внимание!"),
                            Interaction::Exclamation);
    return;
  }

  const auto count = static_cast<std::size_t>(n);
  std::vector<double> passing(count * SieveCount), price(count), minShare(count), maxShare(count),
      shares(count);
  for (std::size_t k = 0; k < count; ++k) {
    const MaterialEntry& entry = receipt.entries()[k];
    const Material& material = *entry.material;
    for (int s = 0; s < SieveCount; ++s)
      passing[k * SieveCount + s] = material.passing[s] * 0.01;
    price[k] = material.pricePerTonne;
    minShare[k] = entry.minShare * 0.01;
    maxShare[k] = entry.maxShare * 0.01;
  }
  Grading normLower, normUpper;
  for (int s = 0; s < SieveCount; ++s) {
    const double a = norm->lower[s] * 0.01;
    const double b = norm->upper[s] * 0.01;
    normLower[s] = b < a ? b : a;
    normUpper[s] = b < a ? a : b;
  }

  const double f0 = receipt.formFactor;
  double f = f0;
  Grading lower, upper;
  SolveResult result;
  for (;;) {
    for (int s = 0; s < SieveCount; ++s)
      std::tie(lower[s], upper[s]) = corridor(f, normLower[s], normUpper[s], 1.0);
    result = solveComposition(static_cast<unsigned>(n), SieveCount, lower.data(), upper.data(),
                              passing.data(), shares.data(), price.data(), minShare.data(),
                              maxShare.data());
    if (result != NoSolution)
      break;
    // The factor grows by repeated addition, unrounded: 0.8, 0.9, 1.0, 1.1, 1.2000000000000002...
    f = f + WideningStep;
    if (f > WideningLimit)
      break;
  }

  if (result == NoSolution)
    interaction.showMessage(cp1251("Система не имеет решений."), cp1251("Внимание!"),
                            Interaction::Exclamation);
  else if (result == NumericFailure)
    interaction.showMessage(cp1251("Произошла вычислительная ошибка."), cp1251("Ошибка!"),
                            Interaction::Error);
  else if (f > f0)
    interaction.showMessage(cp1251("Невыполнимый формфактор."), cp1251("Внимание!"),
                            Interaction::Exclamation);

  // Without a composition the solver's last basis means nothing: keep the user's shares.
  if (result != Solved)
    return;
  for (int k = 0; k < n; ++k)
    receipt.setShare(k, shares[static_cast<std::size_t>(k)] * 100);
  receipt.recomputePrice();
}
