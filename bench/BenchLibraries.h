#pragma once

#include "Storages.h"

#include <array>
#include <string>

// How large a generated library trio is.
struct BenchLibrarySize {
  int materials;
  int norms;
  int receipts;
  int entriesPerReceipt;
  // The size the benchmarks measure.
  static const BenchLibrarySize Full;
};
inline constexpr BenchLibrarySize BenchLibrarySize::Full{100000, 2000, 20000, 10};

struct Paths {
  std::string materials, norms, receipts;
};

// The three libraries as the program holds them: the receipts find their
// materials and norms in the two beside them, and go first when they close.
struct BenchLibraries {
  MaterialStorage materials;
  NormStorage norms;
  ReceiptStorage receipts{{&materials, &norms}};

  // Loads each from its path, materials, norms, receipts, as the program does.
  void load(const Paths& paths);
  // The three in that order, for a step each of them takes.
  std::array<Storage*, 3> all() { return {&materials, &norms, &receipts}; }
};

// Fills the three libraries with random but valid documents, the same ones on
// every run, and saves them. Material 0 is the first entry of every receipt:
// the recompute case changes it. Answers its id.
std::string generateLibraries(const Paths& paths,
                              const BenchLibrarySize& size = BenchLibrarySize::Full);

// The same documents put into storages the caller holds, saved or not as it
// chooses; answers material 0's id. The tests' in-memory libraries come from here.
std::string fillLibraries(MaterialStorage& materials, NormStorage& norms, ReceiptStorage& receipts,
                          const BenchLibrarySize& size = BenchLibrarySize::Full);
