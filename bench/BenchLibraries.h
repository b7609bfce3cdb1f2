#pragma once

#include "Storages.h"

#include <array>
#include <string>
#include <sys/resource.h>
#include <vector>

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

// Runs args[0] with args as its arguments, its output thrown away, and waits
// for it: answers its wait status, and the kernel's count of its time and
// peak memory through usage. Throws std::runtime_error when it cannot start.
int runQuietly(const std::vector<std::string>& args, rusage& usage);

// The model's load of the folder alone, as a process of its own makes it, then
// the process's end without the release of the documents: exit code 0 when
// all three libraries loaded whole.
[[noreturn]] void loadOnlyAndLeave(const std::string& folder);
