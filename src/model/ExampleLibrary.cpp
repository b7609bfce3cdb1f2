#include "ExampleLibrary.h"

#include "Cp1251.h"
#include "Libraries.h"
#include "DocumentState.h"
#include "Storages.h"

#include <utility>

namespace {

struct ExampleMaterial {
  const char* name;
  Grading passing; // finest sieve first
  double price;
  double trueDensity; // g/cm³
  double bulkDensity; // kg/m³
  bool powder;
  double share; // in the receipt, %
};

// Typical lab values of a granite crushed stone, screenings and a filler.
const ExampleMaterial Materials[] = {
    {"Пример: щебень гранитный фр. 5-20", {1, 1.5, 2, 2.5, 3, 4, 9, 48, 76, 96, 100}, 1450, 2.65,
     1380, false, 55},
    {"Пример: песок из отсевов дробления", {8, 12, 20, 32, 45, 62, 90, 100, 100, 100, 100}, 650,
     2.62, 1450, false, 37},
    {"Пример: минеральный порошок МП-1", {75, 85, 95, 100, 100, 100, 100, 100, 100, 100, 100},
     2200, 2.70, 1100, true, 8},
};

const Grading ExampleLower = {4, 6, 10, 14, 20, 28, 40, 62, 75, 90, 100};
const Grading ExampleUpper = {10, 12, 16, 20, 28, 38, 50, 100, 100, 100, 100};

std::string material(MaterialStorage& storage, const ExampleMaterial& m) {
  const std::string id = storage.create(cp1251(m.name));
  Material& material = *storage.lookupTyped(id);
  for (int i = 0; i < SieveCount; ++i)
    material.setPassing(i, m.passing[i]);
  material.setPrice(m.price);
  material.setMineralPowder(m.powder);
  material.setTrueDensity(m.trueDensity);
  material.setBulkDensity(m.bulkDensity);
  return id;
}

std::string norm(NormStorage& storage) {
  const std::string id =
      storage.create(cp1251("Пример: норма плотной смеси до 20 мм (границы примера)"));
  NormState state;
  state.lower = ExampleLower;
  state.upper = ExampleUpper;
  restoreState(*storage.lookupTyped(id), state);
  return id;
}

} // namespace

std::string addExampleLibrary(Libraries& libraries) {
  const std::string normId = norm(*libraries.norms());
  ReceiptStorage& receipts = *libraries.receipts();
  const std::string receiptId = receipts.create(cp1251("Пример: смесь до 20 мм на гранитном щебне"));
  Receipt& receipt = *receipts.lookupTyped(receiptId);
  receipt.setNorm(normId);
  for (const ExampleMaterial& m : Materials) {
    receipt.addMaterial(material(*libraries.materials(), m));
    receipt.setShare(receipt.entryCount() - 1, m.share);
  }
  receipt.setBitumen(5.2);
  return receiptId;
}
