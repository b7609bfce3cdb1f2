#pragma once

#include <string>

class MaterialStorage;
class NormStorage;
class ReceiptStorage;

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

// Fills the three libraries with random but valid documents, the same ones on
// every run, and saves them. Material 0 is the first entry of every receipt:
// the recompute case changes it. Answers its id.
std::string generateLibraries(const Paths& paths,
                              const BenchLibrarySize& size = BenchLibrarySize::Full);

// The same documents put into storages the caller holds, saved or not as it
// chooses; answers material 0's id. The tests' in-memory libraries come from here.
std::string fillLibraries(MaterialStorage& materials, NormStorage& norms, ReceiptStorage& receipts,
                          const BenchLibrarySize& size = BenchLibrarySize::Full);
