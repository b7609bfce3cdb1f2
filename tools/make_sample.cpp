// Writes a small Russian sample library (a few materials, a norm and a
// receipt) into a folder, for screenshots and for trying the program out.
// With --impossible a second receipt, of the gravel alone, cannot meet the
// norm: the analysis panel then has something to explain. Densities are in
// the units of their fields: true in g/cm³, bulk in kg/m³.
#include "Cp1251.h"
#include "Libraries.h"
#include "library/LibraryMessages.h"
#include "Storages.h"

#include <cstdio>
#include <exception>
#include <iterator>
#include <optional>
#include <string>

namespace {

// Sieves from the finest, 0.071 mm, to 40 mm.
using Sieve = std::array<double, SieveCount>;

// Adds one material and returns the id that storage gave it, which is how a receipt later refers
// to the material. The passing values run from the finest sieve to the coarsest, so for the 5-20
// gravel the first value, 1, belongs to 0.071 mm and the last, 100, to 40 mm. Only the mineral
// powder passes the final flag as true.
std::string material(MaterialStorage& storage, const char* name, const Sieve& passing, double price,
                     double trueDensity, double bulkDensity, bool powder = false) {
  const std::string id = storage.create(cp1251(name));
  auto& m = *storage.lookupTyped(id);
  for (int i = 0; i < SieveCount; ++i)
    m.setPassing(i, passing[i]);
  m.setPrice(price);
  m.setMineralPowder(powder);
  m.setTrueDensity(trueDensity);
  m.setBulkDensity(bulkDensity);
  return id;
}

const char* const Usage =
    "usage: korvell_sample [--impossible] <folder>\n"
    "Writes a small Russian sample library (materials, a norm, a receipt) into the folder.\n"
    "  --impossible  adds a receipt of the gravel alone, which cannot meet the norm\n";

// The folder named on the command line, or none when the line asks for the
// use or is not one: an option is never taken for a folder.
std::optional<std::string> folderArgument(int argc, char** argv, bool& impossible) {
  std::optional<std::string> folder;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--impossible" && !impossible)
      impossible = true;
    else if (argument.empty() || argument.front() == '-' || folder)
      return std::nullopt;
    else
      folder = argument;
  }
  return folder;
}

} // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
  }
  bool impossible = false;
  const std::optional<std::string> named = folderArgument(argc, argv, impossible);
  if (!named) {
    std::fputs(Usage, stderr);
    return 2;
  }
  const std::string folder = *named + "/";
  try {
    Libraries libraries;
    const QStringList errors = problemTexts(libraries.load(folder));
    if (!errors.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(errors.join('\n')));
      return 1;
    }
    MaterialStorage* materials = libraries.materials();
    NormStorage* norms = libraries.norms();
    ReceiptStorage* receipts = libraries.receipts();

    const std::string gravel =
        material(*materials, "Щебень гранитный фр. 5-20",
                 {1, 1.5, 2, 2.5, 3, 4, 9, 48, 76, 96, 100}, 1450, 2.65, 1380);
    material(*materials, "Щебень гранитный фр. 20-40", {0.5, 0.8, 1, 1.2, 1.5, 2, 3, 5, 12, 35, 98},
             1320, 2.64, 1360);
    const std::string screenings =
        material(*materials, "Песок из отсевов дробления",
                 {8, 12, 20, 32, 45, 62, 90, 100, 100, 100, 100}, 650, 2.62, 1450);
    material(*materials, "Песок природный", {2, 5, 18, 45, 70, 85, 96, 100, 100, 100, 100}, 480,
             2.60, 1500);
    const std::string powder =
        material(*materials, "Минеральный порошок МП-1",
                 {75, 85, 95, 100, 100, 100, 100, 100, 100, 100, 100}, 2200, 2.70, 1100, true);

    const std::string normId = norms->create(cp1251("ГОСТ 9128-2013, тип А, плотная"));
    auto& norm = *norms->lookupTyped(normId);
    const Sieve lower = {4, 6, 10, 14, 20, 28, 40, 62, 75, 90, 100};
    const Sieve upper = {10, 12, 16, 20, 28, 38, 50, 100, 100, 100, 100};
    for (int i = 0; i < SieveCount; ++i) {
      norm.setUpper(i, upper[i]);
      norm.setLower(i, lower[i]);
    }
    const char* requirements[] = {"2,5-5,0",       "не более 5,0",  "2,0-5,0",
                                  "не менее 1,0",  "не менее 2,5",  "не более 11,0",
                                  "не более 0,18", "не менее 0,90", "не менее 0,85"};
    for (int i = 0; i < static_cast<int>(std::size(requirements)); ++i)
      norm.setRequirement(i, cp1251(requirements[i]));

    const std::string receiptId = receipts->create(cp1251("Смесь А-20 на гранитном щебне"));
    auto& receipt = *receipts->lookupTyped(receiptId);
    receipt.setNorm(normId);
    const std::pair<const std::string*, double> shares[] = {
        {&gravel, 55}, {&screenings, 37}, {&powder, 8}};
    for (const auto& [id, share] : shares) {
      receipt.addMaterial(*id);
      receipt.setShare(receipt.entryCount() - 1, share);
    }
    receipt.setBitumen(5.2);
    const double tests[] = {118.4, 118.9, 68.2, 119.6, 3.1};
    for (int i = 0; i < TestValueCount; ++i)
      receipt.setTestValue(i, tests[i]);

    if (impossible) {
      // 1 % of gravel passes 0.071 mm where the norm asks 4 % at least, whatever the form factor.
      const std::string id = receipts->create(cp1251("Смесь на одном щебне фр. 5-20"));
      auto& alone = *receipts->lookupTyped(id);
      alone.setNorm(normId);
      alone.addMaterial(gravel);
      alone.setBitumen(5.2);
    }

    const QStringList saveErrors = problemTexts(libraries.saveAndClose());
    if (!saveErrors.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(saveErrors.join('\n')));
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "can't write the sample: %s\n", error.what());
    return 1;
  }
  return 0;
}
