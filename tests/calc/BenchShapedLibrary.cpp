#include "BenchShapedLibrary.h"

#include "Cp1251.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

BenchShapedLibrary::BenchShapedLibrary(const LibraryShape& shape)
    : norms(std::make_unique<NormStorage>()), materials(std::make_unique<MaterialStorage>()),
      receipts(std::make_unique<ReceiptStorage>()) {
  std::mt19937_64 random(20261221);
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  std::vector<std::string> materialIds;
  materialIds.reserve(static_cast<std::size_t>(shape.materials));
  const std::string materialName = cp1251("Щебень гранитный фр. 5-20 № ");
  for (int m = 0; m < shape.materials; ++m) {
    const std::string id = materials->create(materialName + std::to_string(m));
    Material& material = *materials->lookupTyped(id);
    double x = uniform(0, 5);
    for (int s = 0; s < SieveCount; ++s) {
      material.setPassing(s, x);
      x = std::min(100.0, x + uniform(0, 15));
    }
    material.setPrice(uniform(50, 3000));
    materialIds.push_back(id);
  }
  std::vector<std::string> normIds;
  const std::string normName = cp1251("ГОСТ 9128-2009 тип Б, вариант ");
  for (int n = 0; n < shape.norms; ++n) {
    const std::string id = norms->create(normName + std::to_string(n));
    Norm& norm = *norms->lookupTyped(id);
    double low = uniform(0, 5);
    for (int s = 0; s < SieveCount; ++s) {
      norm.setLower(s, low);
      norm.setUpper(s, std::min(100.0, low + uniform(5, 20)));
      low = std::min(100.0, low + uniform(0, 10));
    }
    normIds.push_back(id);
  }
  const std::string receiptName = cp1251("Смесь горячая мелкозернистая, рецепт ");
  for (int r = 0; r < shape.receipts; ++r) {
    const std::string id = receipts->create(receiptName + std::to_string(r));
    Receipt& receipt = *receipts->lookupTyped(id);
    receipt.setNorm(normIds[static_cast<std::size_t>(r % shape.norms)]);
    receipt.setBitumen(uniform(4, 7));
    receipt.setFormFactor(uniform(0.5, 1));
    for (int e = 0; e < shape.entriesPerReceipt; ++e) {
      const std::size_t m = e == 0 ? 0 : random() % static_cast<std::size_t>(shape.materials);
      receipt.addMaterial(materialIds[m]);
      const double minShare = uniform(0, 20);
      receipt.setShare(e, uniform(0, 30));
      receipt.setMinShare(e, minShare);
      receipt.setMaxShare(e, uniform(minShare + 1, 100));
    }
  }
  sharedMaterial = materialIds.front();
}

BenchShapedLibrary::~BenchShapedLibrary() {
  receipts.reset();
  materials.reset();
  norms.reset();
}
