#include "ReceiptSeries.h"

#include "Material.h"
#include "Norm.h"
#include "Receipt.h"

namespace {

const SieveSet& seriesOf(const Receipt& receipt) {
  return receipt.norm() ? receipt.norm()->sieves() : defaultSieves();
}

CarriedGrading carried(const Material& material, const SieveSet& sieves) {
  return carryGrading(material.sieves(), material.measuredPassing(), sieves);
}

} // namespace

ReceiptGradings receiptGradings(const Receipt& receipt) {
  ReceiptGradings out;
  out.sieves = seriesOf(receipt);
  const int count = out.sieves.count();
  for (const MaterialEntry& entry : receipt.entries()) {
    out.materials.push_back(carried(*entry.material, out.sieves));
    out.interpolated |= out.materials.back().interpolated;
    out.missing |= out.materials.back().missing;
  }
  // Summed as the receipt sums its mix: sieve by sieve, entry by entry, scaled once.
  out.mix.count = count;
  for (int s = 0; s < count; ++s) {
    double sum = 0;
    for (std::size_t k = 0; k < out.materials.size(); ++k)
      sum += out.materials[k].grading[s] * receipt.entries()[k].share;
    out.mix.values[static_cast<std::size_t>(s)] = sum * 0.01;
  }
  if (receipt.norm()) {
    out.lower = sieveGrading(receipt.norm()->lowerBounds());
    out.upper = sieveGrading(receipt.norm()->upperBounds());
  } else {
    out.lower.count = out.upper.count = count;
    out.upper.values.fill(100);
  }
  return out;
}

std::string missingGradingText(const Receipt& receipt) {
  const SieveSet& sieves = seriesOf(receipt);
  for (const MaterialEntry& entry : receipt.entries()) {
    const Material& material = *entry.material;
    if (material.sieves() == sieves)
      continue;
    const int s = carried(material, sieves).firstMissing();
    if (s >= 0)
      return missingValueText(material.name(), sieves.size(s), material.sieves(),
                              material.measuredPassing());
  }
  return {};
}
