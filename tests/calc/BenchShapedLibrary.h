#pragma once

#include "Storages.h"

#include <memory>

// Materials, norms and receipts in memory, the benchmark's own generator's
// (bench/BenchLibraries.h) at a size of the caller's: rising gradings, norms 5
// to 20 wide, receipts of ten entries whose first is material 0.
struct LibraryShape {
  int materials = 100000;
  int norms = 2000;
  int receipts = 20000;
  int entriesPerReceipt = 10;
};

struct BenchShapedLibrary {
  explicit BenchShapedLibrary(const LibraryShape& shape);
  // Receipts before the documents they name, as the libraries close.
  std::unique_ptr<NormStorage> norms;
  std::unique_ptr<MaterialStorage> materials;
  std::unique_ptr<ReceiptStorage> receipts;
  std::string sharedMaterial; // the first entry of every receipt
  ~BenchShapedLibrary();
};
