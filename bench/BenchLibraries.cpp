#include "BenchLibraries.h"

#include "Cp1251.h"
#include "Libraries.h"
#include "Storages.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

void BenchLibraries::load(const Paths& paths) {
  materials.load(paths.materials);
  norms.load(paths.norms);
  receipts.load(paths.receipts);
}

std::string generateLibraries(const Paths& paths, const BenchLibrarySize& size) {
  BenchLibraries libraries;
  libraries.load(paths);
  const std::string shared =
      fillLibraries(libraries.materials, libraries.norms, libraries.receipts, size);
  libraries.materials.save();
  libraries.norms.save();
  libraries.receipts.save();
  return shared;
}

std::string fillLibraries(MaterialStorage& materials, NormStorage& norms, ReceiptStorage& receipts,
                          const BenchLibrarySize& size) {
  std::mt19937_64 random(20261221);
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };

  std::vector<std::string> materialIds;
  materialIds.reserve(size.materials);
  const std::string materialName = cp1251("Щебень гранитный фр. 5-20 № ");
  for (int m = 0; m < size.materials; ++m) {
    const std::string id = materials.create(materialName + std::to_string(m));
    Material& material = *materials.lookupTyped(id);
    // Rising from the finest sieve, so no value moves another while reading.
    double x = uniform(0, 5);
    for (int s = 0; s < SieveCount; ++s) {
      material.setPassing(s, x);
      x = std::min(100.0, x + uniform(0, 15));
    }
    material.setPrice(uniform(50, 3000));
    material.setMineralPowder(m % 7 == 0);
    material.setTrueDensity(uniform(2.5, 3.1));
    material.setBulkDensity(uniform(1200, 1800));
    material.setSpecificActivity(uniform(0, 400));
    materialIds.push_back(id);
  }

  std::vector<std::string> normIds;
  const std::string normName = cp1251("ГОСТ 9128-2009 тип Б, марка II, вариант ");
  const std::string requirement = cp1251("не менее 2,5 МПа при 20 °С");
  for (int n = 0; n < size.norms; ++n) {
    const std::string id = norms.create(normName + std::to_string(n));
    Norm& norm = *norms.lookupTyped(id);
    double low = uniform(0, 5);
    for (int s = 0; s < SieveCount; ++s) {
      norm.setLower(s, low);
      norm.setUpper(s, std::min(100.0, low + uniform(5, 20)));
      low = std::min(100.0, low + uniform(0, 10));
    }
    for (int r = 0; r < RequirementCount; r += 2)
      norm.setRequirement(r, requirement);
    normIds.push_back(id);
  }

  const std::string receiptName = cp1251("Смесь горячая мелкозернистая, рецепт ");
  for (int r = 0; r < size.receipts; ++r) {
    const std::string id = receipts.create(receiptName + std::to_string(r));
    Receipt& receipt = *receipts.lookupTyped(id);
    receipt.setNorm(normIds[r % size.norms]);
    receipt.setBitumen(uniform(4, 7));
    receipt.setSkipVolume(uniform(500, 5000));
    receipt.setFormFactor(uniform(0.5, 1));
    for (int e = 0; e < size.entriesPerReceipt; ++e) {
      const std::size_t m = e == 0 ? 0 : random() % size.materials;
      receipt.addMaterial(materialIds[m]);
      const double minShare = uniform(0, 20);
      receipt.setShare(e, uniform(0, 30));
      receipt.setMinShare(e, minShare);
      receipt.setMaxShare(e, uniform(minShare + 1, 100));
    }
    for (int t = 0; t < TestValueCount; ++t)
      receipt.setTestValue(t, uniform(0, 50));
  }

  return materialIds[0];
}

int runQuietly(const std::vector<std::string>& args, rusage& usage) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0)
    throw std::runtime_error("can't start " + args[0]);
  int status = 0;
  usage = {};
  ::wait4(child, &status, 0, &usage);
  return status;
}

void loadOnlyAndLeave(const std::string& folder) {
  Libraries libraries;
  const bool whole = libraries.load(folder).empty() && libraries.dataLosses().empty();
  std::_Exit(whole ? 0 : 1);
}
